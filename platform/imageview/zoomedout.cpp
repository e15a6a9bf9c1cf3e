// SPDX-License-Identifier: MIT
#include "imageview/zoomedout.h"

#include <algorithm>

#include "imageview/tuning.h"

void TIEBoxFilter::Render(const TIEViewTransform& View, TIEPyramid& Pyramid, const TIEBitmap& Bitmap,
                          const TIEStroke* Stroke, const TRect& Scr, TIEPixel* Rows, std::ptrdiff_t Stride,
                          TIEPixel Background) {
  if (Scr.IsEmpty()) return;
  const auto LineAt = [&](int J) {
    return reinterpret_cast<TIEPixel*>(reinterpret_cast<unsigned char*>(Rows) + J * Stride);
  };
  const int W = Bitmap.Width(), H = Bitmap.Height();
  // A pyramid of another size knows nothing of this bitmap.
  if (Pyramid.Width(0) != W || Pyramid.Height(0) != H) Pyramid.Reset(W, H);
  const int Level = std::min(TIEPyramid::LevelFor(View.Zoom()), TIEPyramid::MaxLevel);
  const int LevelW = Pyramid.Width(Level), LevelH = Pyramid.Height(Level);

  // Columns never go down, so the shown ones are one run from First; past the image's edge
  // the rest are too, and are not worked out.
  const auto Map = [](auto&& ScrToBmp, int From, int Count, int Size, std::vector<int>& At, int& First, int& Shown) {
    At.clear();
    for (int I = 0; I <= Count; ++I) {
      At.push_back(ScrToBmp(From + I));
      if (At.back() >= Size) break;
    }
    const int End = std::min(Count, int(At.size()) - (At.back() >= Size ? 1 : 0));
    First = 0;
    while (First < End && At[std::size_t(First)] < 0) ++First;
    Shown = End - First;
  };
  int First, Shown, Top, ShownRows;
  Map([&](int X) { return View.XScr2Bmp(X); }, Scr.Left, Scr.Width(), W, FColumnAt, First, Shown);
  Map([&](int Y) { return View.YScr2Bmp(Y); }, Scr.Top, Scr.Height(), H, FRowAt, Top, ShownRows);
  const int Bottom = Top + ShownRows;
  FSpans.resize(std::size_t(std::max(0, Shown)));
  for (int I = 0; I < Shown; ++I)
    FSpans[std::size_t(I)] =
        BoxSpan(FColumnAt[std::size_t(First + I)], FColumnAt[std::size_t(First + I + 1)], Level, LevelW);
  const int TX0 = Shown > 0 ? FSpans.front().Begin : 0;
  const int TX1 = Shown > 0 ? FSpans.back().End : 0;
  bool Slow = false;
  FGather.resize(FSpans.size());
  for (int I = 0; I < Shown; ++I) {
    const int Count = FSpans[std::size_t(I)].End - FSpans[std::size_t(I)].Begin;
    const std::uint32_t At = std::uint32_t(FSpans[std::size_t(I)].Begin - TX0);
    // One texel counts twice, so every column of a row has the same divisor.
    FGather[std::size_t(I)] = {At, Count == 2 ? At + 1 : At};
    Slow = Slow || Count > 2;
  }
  // Zoomed out by less than half, most columns cover two texels side by side, the next column
  // the next two: such runs, and runs of single texels, go through vector registers.
  FRuns.clear();
  for (std::size_t I = 0; I < FGather.size();) {
    const TPick P = FGather[I];
    const auto Kind = P.B == P.A + 1 ? TRun::Pairs : P.B == P.A ? TRun::Singles : TRun::Other;
    const std::uint32_t Step = Kind == TRun::Pairs ? 2 : 1;
    std::size_t End = I + 1;
    while (End < FGather.size() && FGather[End].A == FGather[End - 1].A + Step &&
           FGather[End].B - FGather[End].A == P.B - P.A)
      ++End;
    const auto Taken = End - I < (Level > 0 ? MinRunAbove : MinRun) ? TRun::Other : Kind;
    if (Taken == TRun::Other && !FRuns.empty() && FRuns.back().Kind == TRun::Other)
      FRuns.back().Count += std::uint32_t(End - I);
    else
      FRuns.push_back({std::uint32_t(I), std::uint32_t(End - I), Taken});
    I = End;
  }

  PlanBlocksAbove(Level, TX1 - TX0);

  LayLanes(Level, Slow, TX0, TX1);

  // The bitmap area under the rows shown brought up to date.
  if (Shown > 0 && ShownRows > 0) {
    const int BY0 = FRowAt[std::size_t(Top)] >> Level;
    const int BY1 = std::max(BY0 + 1, std::min(FRowAt[std::size_t(Bottom)] >> Level, LevelH));
    const auto Up = [Level](int T) { return int(std::min<long long>((long long)T << Level, 1LL << 30)); };
    Pyramid.Prepare(Bitmap, Stroke, Level, {Up(TX0), Up(BY0), Up(TX1), Up(BY1)});
  }

  const TRect Stroked = Stroke ? Stroke->Bounds() : TRect{};
  for (int J = 0; J < Scr.Height(); ++J) {
    TIEPixel* Line = LineAt(J);
    if (J < Top || J >= Bottom || Shown <= 0) {
      FKernels.Fill(Line, Scr.Width(), Background);
      continue;
    }
    FKernels.Fill(Line, First, Background);
    const auto [Y0, Y1] = BoxSpan(FRowAt[std::size_t(J)], FRowAt[std::size_t(J + 1)], Level, LevelH);
    if (Slow || Y1 - Y0 > 2) {
      BoxFilterRow(FTexels, Bitmap, Stroke, Pyramid, Level, Y0, Y1, FSpans.data(), FSpans.size(), Line + First);
      FKernels.Fill(Line + First + Shown, Scr.Width() - First - Shown, Background);
      continue;
    }
    const bool Two = Y1 - Y0 == 2;
    TIEPixel* Out = Line + First;
    if (!FGroups.empty() && (Y1 <= Stroked.Top || Y0 >= Stroked.Bottom)) {
      RenderTiles(Bitmap, Y0, Two, Y1, TX0, TX1, Out);
      FKernels.Fill(Line + First + Shown, Scr.Width() - First - Shown, Background);
      continue;
    }
    const TIEPixel* R0 = FTexels.Row(Bitmap, Stroke, Pyramid, Level, Y0, TX0, TX1, 0);
    const TIEPixel* R1 = Two ? FTexels.Row(Bitmap, Stroke, Pyramid, Level, Y0 + 1, TX0, TX1, 1) : nullptr;
    for (const TRun& Run : FRuns) {
      const std::size_t A = FGather[Run.Column].A;
      if (Run.Kind == TRun::Pairs)
        FKernels.MeanOfPairs(R0 + A, R1 ? R1 + A : nullptr, Run.Count, Out + Run.Column);
      else if (Run.Kind == TRun::Singles)
        FKernels.MeanOfSingles(R0 + A, R1 ? R1 + A : nullptr, Run.Count, Out + Run.Column);
      else if (const std::uint32_t At = FFirstBlock[std::size_t(&Run - FRuns.data())]; At != NoBlocks)
        FKernels.MeanOfBlocks(R0, R1, FBlocks.data() + At, Run.Count, Out + Run.Column);
      else
        FKernels.MeanOfPicks(R0, R1, FGather.data() + Run.Column, 0, Run.Count, Out + Run.Column);
    }
    FKernels.Fill(Line + First + Shown, Scr.Width() - First - Shown, Background);
  }
}

void TIEBoxFilter::PlanBlocksAbove(int Level, int Length) {
  FFirstBlock.assign(FRuns.size(), NoBlocks);
  FBlocks.clear();
  // At level 0 the rows clear of the stroke go through the lanes, and those under it keep the gathers.
  if (Level == 0) return;
  for (std::size_t R = 0; R < FRuns.size(); ++R) {
    const TRun& Run = FRuns[R];
    const auto First = std::uint32_t(FBlocks.size());
    if (Run.Kind == TRun::Other &&
        PlanBlocks(FGather.data() + Run.Column, Run.Count, std::uint32_t(Length), FBlocks))
      FFirstBlock[R] = First;
  }
}

void TIEBoxFilter::LayLanes(int Level, bool Slow, int X0, int X1) {
  FGroups.clear();
  FSeamsUsed.clear();
  const int Shown = int(FGather.size());
  if (Level != 0 || Slow || Shown < 8) return;
  // Within a few percent of 100 %, nearly every pixel is one texel, and the row loops take such
  // rows faster, whole.
  const auto Pairs = std::count_if(FGather.begin(), FGather.end(), [](TPick P) { return P.B != P.A; });
  if (Pairs * FewPairs < Shown) return;
  const int Tile0 = X0 / TileSize;
  const int Tiles = (X1 - 1) / TileSize - Tile0 + 1;
  FUpper.assign(2 * std::size_t(Tiles), nullptr);
  FLower.assign(FUpper.size(), nullptr);
  FSeams.resize(std::size_t(Tiles) * SeamStride);
  FBases.assign(FUpper.size(), nullptr);
  // The bitmap may have other tiles since the last repaint.
  FBand = -1;
  FSeamed.assign(std::size_t(Tiles), false);
  for (int Start = 0; Start < Shown; Start += 8) {
    TIELaneGroup G{};
    // The last eight end at the last column, over some already written: they get the same values.
    G.Column = std::uint32_t(std::min(Start, Shown - 8));
    for (int K = 0; K < 4; ++K) {
      const TPick First = FGather[G.Column + std::uint32_t(2 * K)], Second = FGather[G.Column + std::uint32_t(2 * K + 1)];
      const int A0 = X0 + int(First.A), B0 = X0 + int(First.B), A1 = X0 + int(Second.A), B1 = X0 + int(Second.B);
      const int Tile = A0 / TileSize;
      if (B1 / TileSize == Tile) {
        const int From = Tile * TileSize;
        SetLane(G, K, std::uint16_t(Tile - Tile0), TileSize, A0 - From, B0 - From, A1 - From, B1 - From);
        continue;
      }
      // Across a tile edge: from the seam, which starts four texels before it.
      const int Seam = Tile - Tile0, From = (Tile + 1) * TileSize - SeamTexels / 2;
      SetLane(G, K, std::uint16_t(Tiles + Seam), SeamTexels, A0 - From, B0 - From, A1 - From, B1 - From);
      if (!FSeamed[std::size_t(Seam)]) FSeamsUsed.push_back(std::uint32_t(Seam));
      FSeamed[std::size_t(Seam)] = true;
    }
    FGroups.push_back(G);
  }
}

void TIEBoxFilter::RenderTiles(const TIEBitmap& Bitmap, int Y, bool Two, int Ahead, int X0, int X1, TIEPixel* Out) {
  const std::size_t Tiles = FUpper.size() / 2;
  const int Tile0 = X0 / TileSize;
  // The tiles of this row of tiles and of the next, found once for all their rows.
  if (Y / TileSize != FBand) {
    FBand = Y / TileSize;
    for (int Band = 0; Band < 2; ++Band) {
      const int Top = (FBand + Band) * TileSize;
      for (std::size_t T = 0; T < Tiles; ++T)
        FBases[std::size_t(Band) * Tiles + T] = Top < Bitmap.Height() ? Bitmap.TileRow(Tile0 + int(T), Top) : nullptr;
    }
  }
  // Row R of the image in tile column T, R at most a row of tiles below Y's.
  const auto RowOf = [&](std::size_t T, int R) {
    const int In = R - FBand * TileSize;
    return FBases[(In >= TileSize ? Tiles : 0) + T] + std::size_t(In % TileSize) * TileSize;
  };
  // Lower rows TileSize texels past the upper ones unless the pixel's rows lie in two tiles.
  const bool Listed = Two && (Y + 1) % TileSize == 0;
  for (std::size_t T = 0; T < Tiles; ++T) {
    FUpper[T] = RowOf(T, Y);
    if (Listed) FLower[T] = RowOf(T, Y + 1);
  }
  // The tiles lie apart in memory, and no prefetcher follows thirty streams at once: each
  // tile's part of the rows Ahead is asked for meanwhile, into the second-level cache: the
  // first holds too few lines of tiles this far apart, and they pushed each other out. A row
  // of a tile need not start a cache line: its last texel's line is asked for too.
  if (Ahead < Bitmap.Height()) {
    const int Next0 = Ahead, Next1 = std::min(Ahead + 1, Bitmap.Height() - 1);
    for (std::size_t T = 0; T < Tiles; ++T) {
      const int TileX = Tile0 + int(T);
      const int From = std::max(X0, TileX * TileSize) % TileSize;
      const int To = std::min(X1 - TileX * TileSize, TileSize);
      const TIEPixel* P0 = RowOf(T, Next0);
      const TIEPixel* P1 = RowOf(T, Next1);
      for (int K = From; K < To; K += 16) {
        __builtin_prefetch(P0 + K, 0, 2);
        __builtin_prefetch(P1 + K, 0, 2);
      }
      __builtin_prefetch(P0 + To - 1, 0, 2);
      __builtin_prefetch(P1 + To - 1, 0, 2);
    }
  }
  constexpr int Side = SeamTexels / 2;
  for (const std::uint32_t S : FSeamsUsed) {
    TIEPixel* Upper = FSeams.data() + std::size_t(S) * SeamStride;
    std::copy_n(FUpper[S] + TileSize - Side, Side, Upper);
    std::copy_n(FUpper[S + 1], Side, Upper + Side);
    FUpper[Tiles + S] = Upper;
    if (!Two) continue;
    const TIEPixel* Left = Listed ? FLower[S] : FUpper[S] + TileSize;
    const TIEPixel* Right = Listed ? FLower[S + 1] : FUpper[S + 1] + TileSize;
    std::copy_n(Left + TileSize - Side, Side, Upper + TileSize);
    std::copy_n(Right, Side, Upper + TileSize + Side);
    FLower[Tiles + S] = Upper + TileSize;
  }
  FKernels.MeanOfLanes(FGroups.data(), FGroups.size(), FUpper.data(), !Two ? FUpper.data() : Listed ? FLower.data() : nullptr,
              Out);
}
