#include "imageview/pyramid.h"

#include <algorithm>
#include <cstring>

namespace {

// The rounded-half-up mean of four pixels, per channel, two channels to a word: no lane can
// reach the next (4 x 255 + 2 < 2^16).
inline TIEPixel Mean4(TIEPixel A, TIEPixel B, TIEPixel C, TIEPixel D) {
  const std::uint32_t RB = (A & 0xFF00FFu) + (B & 0xFF00FFu) + (C & 0xFF00FFu) + (D & 0xFF00FFu) + 0x020002u;
  const std::uint32_t G = (A & 0xFF00u) + (B & 0xFF00u) + (C & 0xFF00u) + (D & 0xFF00u) + 0x0200u;
  return 0xFF000000u | (RB >> 2 & 0xFF00FFu) | (G >> 2 & 0xFF00u);
}

// Count texels of the level above from the rows R0 and R1 of the one below, which hold Children
// texels from the first child on. A missing right child counts as its left neighbour, a missing
// lower row as the upper (R1 == R0): the mean of two equal pairs is the mean of one.
void HalveRows(const TIEPixel* R0, const TIEPixel* R1, int Children, TIEPixel* Out, int Count) {
  const int Whole = std::min(Count, Children / 2);
  for (int I = 0; I < Whole; ++I) Out[I] = Mean4(R0[2 * I], R0[2 * I + 1], R1[2 * I], R1[2 * I + 1]);
  for (int I = Whole; I < Count; ++I) Out[I] = Mean4(R0[2 * I], R0[2 * I], R1[2 * I], R1[2 * I]);
}

}  // namespace

int TIEPyramid::LevelFor(double Zoom) {
  int Level = 0;
  // Doubling is exact, so the comparison is too.
  while (Level < MaxLevel && Zoom * double(2 << Level) <= 100) ++Level;
  return Level;
}

void TIEPyramid::Reset(int Width, int Height) {
  FWidth = std::max(0, Width);
  FHeight = std::max(0, Height);
  FCellsAcross = CeilShift(FWidth, MaxLevel);
  FCurrent.assign(std::size_t(FCellsAcross) * std::size_t(CeilShift(FHeight, MaxLevel)), 0);
  FLevels.clear();
  FLevels.shrink_to_fit();
}

std::size_t TIEPyramid::Bytes() const {
  std::size_t Sum = 0;
  for (const auto& Level : FLevels) Sum += Level.size() * sizeof(TIEPixel);
  return Sum;
}

void TIEPyramid::Allocate(int Level) {
  // New levels start stale everywhere: no cell counts them current yet.
  while (Levels() < Level) {
    const int L = Levels() + 1;
    FLevels.emplace_back(std::size_t(Width(L)) * std::size_t(Height(L)));
  }
}

template <typename F>
void TIEPyramid::ForEachCell(const TRect& Bmp, F&& Each) {
  const TRect Area = Bmp.Intersected({0, 0, FWidth, FHeight});
  if (Area.IsEmpty()) return;
  for (int CY = Area.Top >> MaxLevel; CY <= (Area.Bottom - 1) >> MaxLevel; ++CY)
    for (int CX = Area.Left >> MaxLevel; CX <= (Area.Right - 1) >> MaxLevel; ++CX) {
      const TRect CellRect(CX * Cell, CY * Cell, (CX + 1) * Cell, (CY + 1) * Cell);
      Each(FCurrent[std::size_t(CY) * std::size_t(FCellsAcross) + std::size_t(CX)], Area.Intersected(CellRect));
    }
}

void TIEPyramid::Changed(const TIEBitmap& Bitmap, const TIEStroke* Stroke, const TRect& Bmp) {
  if (FLevels.empty()) return;
  const long long Area = (long long)Bmp.Width() * Bmp.Height();
  if (Bmp.IsEmpty() || Area > EagerArea) {
    ForEachCell(Bmp, [](std::uint8_t& Current, const TRect&) { Current = 0; });
    return;
  }
  ForEachCell(Bmp, [&](std::uint8_t& Current, const TRect& Part) {
    for (int L = 1; L <= Current; ++L) Rebuild(Bitmap, Stroke, L, Part);
  });
}

void TIEPyramid::Prepare(const TIEBitmap& Bitmap, const TIEStroke* Stroke, int Level, const TRect& Bmp) {
  Level = std::min(Level, MaxLevel);
  if (Level <= 0) return;
  Allocate(Level);
  ForEachCell(Bmp, [&](std::uint8_t& Current, const TRect& Part) {
    if (Current >= Level) return;
    // The whole cell: the next change inside it is then carried up from current texels.
    const TRect Whole =
        TRect(Part.Left & -Cell, Part.Top & -Cell, (Part.Left & -Cell) + Cell, (Part.Top & -Cell) + Cell)
            .Intersected({0, 0, FWidth, FHeight});
    for (int L = Current + 1; L <= Level; ++L) Rebuild(Bitmap, Stroke, L, Whole);
    Current = std::uint8_t(Level);
  });
}

void TIEPyramid::Rebuild(const TIEBitmap& Bitmap, const TIEStroke* Stroke, int Level, const TRect& Bmp) {
  const int X0 = Bmp.Left >> Level, X1 = ((Bmp.Right - 1) >> Level) + 1;
  const int Y0 = Bmp.Top >> Level, Y1 = ((Bmp.Bottom - 1) >> Level) + 1;
  const int BelowW = Width(Level - 1), BelowH = Height(Level - 1);
  const int Children = std::min(BelowW, 2 * X1) - 2 * X0;
  TIEPixel* Out = FLevels[std::size_t(Level - 1)].data() + std::size_t(X0);
  const std::size_t Stride = std::size_t(Width(Level));
  for (int Y = Y0; Y < Y1; ++Y) {
    const int Upper = 2 * Y, Lower = std::min(2 * Y + 1, BelowH - 1);
    const TIEPixel *R0, *R1;
    if (Level == 1) {
      // The image as shown: the bitmap with the open stroke laid over it.
      FScratch.resize(2 * std::size_t(Children));
      for (int Half = 0; Half < 2; ++Half) {
        const int BmpY = Half ? Lower : Upper;
        TIEPixel* To = FScratch.data() + std::size_t(Half) * std::size_t(Children);
        Bitmap.ReadRow(BmpY, 2 * X0, 2 * X0 + Children, To);
        if (Stroke) Stroke->OverlayRow(BmpY, 2 * X0, 2 * X0 + Children, To);
      }
      R0 = FScratch.data();
      R1 = Lower == Upper ? R0 : R0 + Children;
    } else {
      R0 = Row(Level - 1, Upper) + 2 * X0;
      R1 = Row(Level - 1, Lower) + 2 * X0;
    }
    HalveRows(R0, R1, Children, Out + std::size_t(Y) * Stride, X1 - X0);
  }
}

const TIEPixel* TIEBoxFilter::TexelRow(const TIEBitmap& Bitmap, const TIEStroke* Stroke, const TIEPyramid& Pyramid,
                                       int Level, int Y, int X0, int X1) {
  if (Level > 0) return Pyramid.Row(Level, Y) + X0;
  FRow.resize(std::size_t(X1 - X0));
  Bitmap.ReadRow(Y, X0, X1, FRow.data());
  if (Stroke) Stroke->OverlayRow(Y, X0, X1, FRow.data());
  return FRow.data();
}

void TIEBoxFilter::Render(const TIEViewTransform& View, TIEPyramid& Pyramid, const TIEBitmap& Bitmap,
                          const TIEStroke* Stroke, const TRect& Scr, TIEPixel* Rows, std::ptrdiff_t Stride,
                          TIEPixel Background) {
  if (Scr.IsEmpty()) return;
  const auto LineAt = [&](int J) {
    return reinterpret_cast<TIEPixel*>(reinterpret_cast<unsigned char*>(Rows) + J * Stride);
  };
  const int W = Bitmap.Width(), H = Bitmap.Height();
  const int Level = std::min(TIEPyramid::LevelFor(View.Zoom()), TIEPyramid::MaxLevel);
  const int LevelW = Pyramid.Width(Level), LevelH = Pyramid.Height(Level);

  // Columns never go down, so the shown ones are one run, First..Last.
  FColumnAt.resize(std::size_t(Scr.Width()) + 1);
  for (int I = 0; I <= Scr.Width(); ++I) FColumnAt[std::size_t(I)] = View.XScr2Bmp(Scr.Left + I);
  int First = 0;
  while (First < Scr.Width() && FColumnAt[std::size_t(First)] < 0) ++First;
  int Last = First - 1;
  while (Last + 1 < Scr.Width() && FColumnAt[std::size_t(Last + 1)] < W) ++Last;
  const auto Covers = [Level](int From, int Next, int Size) {
    const int Begin = From >> Level;
    return std::pair{Begin, std::max(Begin + 1, std::min(Next >> Level, Size))};
  };
  const int Shown = Last - First + 1;
  FBegin.resize(std::size_t(std::max(0, Shown)));
  FEnd.resize(FBegin.size());
  for (int I = 0; I < Shown; ++I) {
    const auto [Begin, End] = Covers(FColumnAt[std::size_t(First + I)], FColumnAt[std::size_t(First + I + 1)], LevelW);
    FBegin[std::size_t(I)] = Begin;
    FEnd[std::size_t(I)] = End;
  }
  const int TX0 = Shown > 0 ? FBegin.front() : 0;
  const int TX1 = Shown > 0 ? FEnd.back() : 0;
  bool Slow = false;
  FColumns.resize(FBegin.size());
  const std::uint32_t Zero = std::uint32_t(TX1 - TX0);
  for (int I = 0; I < Shown; ++I) {
    const int Count = FEnd[std::size_t(I)] - FBegin[std::size_t(I)];
    const std::uint32_t At = std::uint32_t(FBegin[std::size_t(I)] - TX0);
    FColumns[std::size_t(I)] = {At, Count == 2 ? At + 1 : Zero, Count == 2 ? 1u : 0u};
    Slow = Slow || Count > 2;
  }

  // The rows shown, and the bitmap area under them brought up to date.
  int Top = 0;
  while (Top < Scr.Height() && View.YScr2Bmp(Scr.Top + Top) < 0) ++Top;
  int Bottom = Top;
  while (Bottom < Scr.Height() && View.YScr2Bmp(Scr.Top + Bottom) < H) ++Bottom;
  if (Shown > 0 && Bottom > Top) {
    const int BY0 = View.YScr2Bmp(Scr.Top + Top) >> Level;
    const int BY1 = std::max(BY0 + 1, std::min(View.YScr2Bmp(Scr.Top + Bottom) >> Level, LevelH));
    const auto Up = [Level](int T) { return int(std::min<long long>((long long)T << Level, 1LL << 30)); };
    Pyramid.Prepare(Bitmap, Stroke, Level, {Up(TX0), Up(BY0), Up(TX1), Up(BY1)});
  }

  FSums.resize(4 * (std::size_t(TX1 - TX0) + 1));
  std::fill(FSums.end() - 4, FSums.end(), 0);
  for (int J = 0; J < Scr.Height(); ++J) {
    TIEPixel* Line = LineAt(J);
    if (J < Top || J >= Bottom || Shown <= 0) {
      std::fill_n(Line, Scr.Width(), Background);
      continue;
    }
    std::fill_n(Line, First, Background);
    const auto [Y0, Y1] = Covers(View.YScr2Bmp(Scr.Top + J), View.YScr2Bmp(Scr.Top + J + 1), LevelH);
    if (Slow || Y1 - Y0 > 2) {
      RenderRowSlowly(Bitmap, Stroke, Pyramid, Level, Y0, Y1, Line + First);
    } else {
      // Down the texel rows, four channels a texel side by side, which the compiler widens in
      // vector registers; then across, a column's one or two sums at a time.
      const std::size_t Bytes = 4 * std::size_t(TX1 - TX0);
      std::uint16_t* Sums = FSums.data();
      const auto* R0 = reinterpret_cast<const std::uint8_t*>(TexelRow(Bitmap, Stroke, Pyramid, Level, Y0, TX0, TX1));
      for (std::size_t K = 0; K < Bytes; ++K) Sums[K] = R0[K];
      if (Y1 - Y0 == 2) {
        const auto* R1 =
            reinterpret_cast<const std::uint8_t*>(TexelRow(Bitmap, Stroke, Pyramid, Level, Y0 + 1, TX0, TX1));
        for (std::size_t K = 0; K < Bytes; ++K) Sums[K] = std::uint16_t(Sums[K] + R1[K]);
      }
      const std::uint32_t Down = std::uint32_t(Y1 - Y0 - 1);
      TIEPixel* Out = Line + First;
      for (int I = 0; I < Shown; ++I) {
        const TColumn& C = FColumns[std::size_t(I)];
        std::uint64_t A, B;
        std::memcpy(&A, Sums + 4 * std::size_t(C.First), sizeof A);
        std::memcpy(&B, Sums + 4 * std::size_t(C.Second), sizeof B);
        const std::uint32_t Shift = C.Shift + Down;
        // Half the divisor in every lane rounds half up; each lane's sum stays below 2^10.
        const std::uint64_t Half = ((1ull << Shift) >> 1) * 0x0001000100010001ull;
        const std::uint64_t S = (A + B + Half) >> Shift & 0x00FF00FF00FF00FFull;
        Out[I] = 0xFF000000u | TIEPixel(S & 0xFF) | TIEPixel(S >> 8 & 0xFF00) | TIEPixel(S >> 16 & 0xFF0000);
      }
    }
    std::fill_n(Line + First + Shown, Scr.Width() - First - Shown, Background);
  }
}

void TIEBoxFilter::RenderRowSlowly(const TIEBitmap& Bitmap, const TIEStroke* Stroke, const TIEPyramid& Pyramid,
                                   int Level, int Y0, int Y1, TIEPixel* Line) {
  const std::size_t Shown = FBegin.size();
  const int TX0 = FBegin.front(), TX1 = FEnd.back();
  FWideSums.assign(3 * Shown, 0);
  for (int Y = Y0; Y < Y1; ++Y) {
    const TIEPixel* Row = TexelRow(Bitmap, Stroke, Pyramid, Level, Y, TX0, TX1);
    for (std::size_t I = 0; I < Shown; ++I)
      for (int X = FBegin[I]; X < FEnd[I]; ++X) {
        const TIEPixel P = Row[X - TX0];
        FWideSums[3 * I] += P >> 16 & 0xFF;
        FWideSums[3 * I + 1] += P >> 8 & 0xFF;
        FWideSums[3 * I + 2] += P & 0xFF;
      }
  }
  for (std::size_t I = 0; I < Shown; ++I) {
    const std::uint32_t N = std::uint32_t(FEnd[I] - FBegin[I]) * std::uint32_t(Y1 - Y0);
    const auto Mean = [&](int Channel) { return (FWideSums[3 * I + std::size_t(Channel)] + N / 2) / N; };
    Line[I] = 0xFF000000u | Mean(0) << 16 | Mean(1) << 8 | Mean(2);
  }
}
