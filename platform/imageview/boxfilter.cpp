// SPDX-License-Identifier: MIT
#include "imageview/boxfilter.h"

#include "imageview/tuning.h"

TIEPixel BoxMean(const TIEPixel* const* Rows, int Count, TIEBoxSpan Across) {
  std::uint32_t Sum[3] = {0, 0, 0};
  for (int Y = 0; Y < Count; ++Y)
    for (int X = Across.Begin; X < Across.End; ++X)
      for (int C = 0; C < 3; ++C) Sum[C] += Rows[Y][X] >> (16 - 8 * C) & 0xFF;
  const std::uint32_t N = std::uint32_t(Across.End - Across.Begin) * std::uint32_t(Count);
  TIEPixel Out = 0xFF000000u;
  for (int C = 0; C < 3; ++C) Out |= (Sum[C] + N / 2) / N << (16 - 8 * C);
  return Out;
}

namespace {
// The spans of the device pixels whose bitmap coordinate At[I] (one more than the pixels) lies
// in [0, Size); returns the first such pixel. Coordinates never go down along an axis.
int CoverAlong(const std::vector<int>& At, int Size, int Level, std::vector<TIEBoxSpan>& Spans) {
  Spans.clear();
  int First = 0;
  while (First + 1 < int(At.size()) && At[std::size_t(First)] < 0) ++First;
  const int LevelSize = int((static_cast<long long>(Size) + (1LL << Level) - 1) >> Level);
  for (int I = First; I + 1 < int(At.size()) && At[std::size_t(I)] < Size; ++I)
    Spans.push_back(BoxSpan(At[std::size_t(I)], At[std::size_t(I) + 1], Level, LevelSize));
  return First;
}
}  // namespace

void TIEBoxFilter::Render(const TIEViewTransform& View, const TIEShownImage& Image, TIEPyramid& Pyramid,
                          const TRect& Scr, const TIEDeviceRows& Out) {
  if (Scr.IsEmpty()) return;
  // A pyramid of another size knows nothing of this image.
  if (Pyramid.Width(0) != Image.Width() || Pyramid.Height(0) != Image.Height())
    Pyramid.Reset(Image.Width(), Image.Height());
  const int Level = TIEPyramid::LevelFor(View.Zoom());
  // The spans depend on nothing else, and a repaint of the view asks for them again unchanged.
  const std::array<double, 9> Key{View.Zoom(),       View.OriginX(),      View.OriginY(),        double(Scr.Left),
                                  double(Scr.Top),   double(Scr.Right),   double(Scr.Bottom),    double(Image.Width()),
                                  double(Image.Height())};
  if (Key != FPlanned) {
    // Kept only once all are worked out: any allocation on the way may fail.
    FPlanned = {};
    FAt.resize(std::size_t(Scr.Width()) + 1);
    for (std::size_t I = 0; I < FAt.size(); ++I) FAt[I] = View.XScr2Bmp(Scr.Left + int(I));
    FFirst = CoverAlong(FAt, Image.Width(), Level, FAcross);
    FAt.resize(std::size_t(Scr.Height()) + 1);
    for (std::size_t I = 0; I < FAt.size(); ++I) FAt[I] = View.YScr2Bmp(Scr.Top + int(I));
    FTop = CoverAlong(FAt, Image.Height(), Level, FDown);
    if (!FAcross.empty()) {
      FTX0 = FAcross.front().Begin;
      for (TIEBoxSpan& S : FAcross) S = {S.Begin - FTX0, S.End - FTX0};
      PlanRuns();
    }
    FPlanned = Key;
  }
  const int First = FFirst, Top = FTop, Shown = int(FAcross.size()), Bottom = Top + int(FDown.size());
  if (Shown > 0 && !FDown.empty()) {
    const auto Up = [Level](int T) { return int(std::min<long long>((long long)T << Level, 1LL << 30)); };
    Pyramid.Prepare(Image, Level,
                    {Up(FTX0), Up(FDown.front().Begin), Up(FTX0 + FAcross.back().End), Up(FDown.back().End)});
  }
  for (int J = 0; J < Scr.Height(); ++J) {
    TIEPixel* Line = Out.Row(J);
    if (J < Top || J >= Bottom || Shown == 0) {
      FLoops.Fill(Line, Scr.Width(), Out.Background);
      continue;
    }
    FLoops.Fill(Line, First, Out.Background);
    const TIEBoxSpan Rows = FDown[std::size_t(J - Top)];
    ReadTexels(Image, Pyramid, Level, Rows);
    MeansOfRow(Rows.End - Rows.Begin, Line + First);
    FLoops.Fill(Line + First + Shown, Scr.Width() - First - Shown, Out.Background);
  }
}

// The fast way to the same means: the columns in runs of one texel each or two each, each
// column's texels following the last one's (zoomed in, columns share texels); shorter runs cost
// more to set up than their columns picked one by one.
void TIEBoxFilter::PlanRuns() {
  FRuns.clear();
  FPicks.resize(FAcross.size());
  FWide = false;
  const auto Add = [&](const TIEBoxRun& Run) {
    TIEBoxRun* Last = FRuns.empty() ? nullptr : &FRuns.back();
    if (Run.Count < MinRun && Last && Last->Step == 0)
      Last->Count += Run.Count;
    else if (Run.Count < MinRun)
      FRuns.push_back({Run.Column, Run.Count, 0, std::uint32_t(Run.Column)});
    else
      FRuns.push_back(Run);
  };
  TIEBoxRun Run{0, 0, 0, 0};
  for (int I = 0; I < int(FAcross.size()); ++I) {
    const TIEBoxSpan S = FAcross[std::size_t(I)];
    const int Step = S.End - S.Begin;
    FWide = FWide || Step > 2;
    FPicks[std::size_t(I)] = {std::uint32_t(S.Begin), std::uint32_t(S.End - 1)};
    if (Run.Count > 0 && Run.Step == Step && S.Begin == int(Run.Texel) + Run.Count * Step) {
      ++Run.Count;
      continue;
    }
    if (Run.Count > 0) Add(Run);
    Run = {I, 1, Step, std::uint32_t(S.Begin)};
  }
  if (Run.Count > 0) Add(Run);
}

void TIEBoxFilter::ReadTexels(const TIEShownImage& Image, const TIEPyramid& Pyramid, int Level, TIEBoxSpan Rows) {
  const std::size_t Count = std::size_t(Rows.End - Rows.Begin);
  FRead.resize(Count);
  if (FBuffers.size() < Count) FBuffers.resize(Count);
  for (std::size_t K = 0; K < Count; ++K) {
    const int Y = Rows.Begin + int(K);
    if (Level > 0) {
      FRead[K] = Pyramid.Row(Level, Y) + FTX0;
      continue;
    }
    // The image itself: its rows as shown, the open stroke laid over them.
    FBuffers[K].resize(std::size_t(FAcross.back().End));
    Image.ReadRow(Y, FTX0, FTX0 + FAcross.back().End, FBuffers[K].data());
    FRead[K] = FBuffers[K].data();
  }
}

void TIEBoxFilter::MeansOfRow(int Rows, TIEPixel* Out) const {
  if (FWide || Rows > 2) {
    for (std::size_t I = 0; I < FAcross.size(); ++I) Out[I] = BoxMean(FRead.data(), Rows, FAcross[I]);
    return;
  }
  FLoops.MeanOfRuns({FRead.front(), FRead.back(), FPicks.data()}, FRuns.data(), int(FRuns.size()), Out);
}
