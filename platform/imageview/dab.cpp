// SPDX-License-Identifier: MIT
#include "imageview/dab.h"

#include <algorithm>

TIEDisc::TIEDisc(int ASize) : Size(std::clamp(ASize, 1, 4096)), Lo(-(Size / 2)), Hi((Size - 1) / 2), FLast{} {
  if (Size <= KeptRows)
    for (int Row = 0; Row < Size; ++Row) FLast[Row] = std::uint8_t(LastOf(Size, Lo + Row));
}

namespace {

// Rows gathered for the sink, handed over when full and at the end.
class TBatch {
 public:
  explicit TBatch(const TIEDabSink& Sink) : FSink(Sink) {}
  TBatch(const TBatch&) = delete;
  TBatch& operator=(const TBatch&) = delete;
  ~TBatch() {
    if (FCount) FSink.Take(FSink.Context, FRows, FCount);
  }
  // A row with no pixel is written and not kept: whether a spray's row kept any is random, and a
  // branch on it would guess wrong half the time.
  void Add(int Y, long long X0, std::uint64_t Bits) {
    if (FCount == TIEDabSink::BatchRows) {
      FSink.Take(FSink.Context, FRows, FCount);
      FCount = 0;
    }
    FRows[FCount] = {Y, int(X0), Bits};
    FCount += Bits != 0;
  }

 private:
  const TIEDabSink& FSink;
  TIEDabRow FRows[TIEDabSink::BatchRows];
  int FCount = 0;
};

// The pixels [Left, Right) of a row; empty when Left >= Right.
struct TRowRun {
  long long Left, Right;
};

// The pixels of row PY that the disc at At covers inside Box.
TRowRun RunOf(const TIEDisc& Disc, TPoint At, const TRect& Box, int PY) {
  int First, Last;
  Disc.RowRun(PY - At.Y, First, Last);
  return {std::max<long long>(Box.Left, (long long)At.X + First),
          std::min<long long>(Box.Right, (long long)At.X + Last + 1)};
}

// Bits [From, To) of a word, 0 <= From < To <= 64.
std::uint64_t Span(int From, int To) {
  return (To - From == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << (To - From)) - 1) << From;
}

// Bits [From, To) of a word where draws First + 1, First + 2, ... of Random, one a bit in turn,
// fall below Below. The draws are independent of one another and the loop has no branch, so
// long rows become a vector loop where the processor multiplies 64-bit lanes (K is 64 bits wide
// for the shifts to be).
std::uint64_t Kept(const TIESprayGenerator& Random, std::uint64_t First, std::uint64_t From, std::uint64_t To,
                   std::uint64_t Below) {
  std::uint64_t Bits = 0;
  for (std::uint64_t K = From; K < To; ++K)
    Bits |= std::uint64_t((Random.Peek(First + (K - From) + 1) >> 11) < Below) << K;
  return Bits;
}

}  // namespace

void PaintDabRows(TPoint At, const TIEDabTip& Tip, TIESprayGenerator& Random, const TRect& Clip,
                  const TIEDabSink& Sink) {
  const TIEDisc& Disc = Tip.Disc;
  const TRect Box = Disc.BoxAt(At.X, At.Y).Intersected(Clip);
  if (Box.IsEmpty()) return;
  const bool Spray = Tip.Fill == iebfSpray;
  const std::uint64_t Below = Spray ? SprayDrawsBelow(Tip.Density) : 0;
  TBatch Batch(Sink);
  std::uint64_t Inside = 0;  // and so the draws made
  bool Painted = false;
  for (int PY = Box.Top; PY < Box.Bottom; ++PY) {
    const auto [Left, Right] = RunOf(Disc, At, Box, PY);
    if (Left >= Right) continue;
    // Left >= Box.Left: the words from the box's left are a shift apart.
    for (long long X0 = Box.Left + ((Left - Box.Left) & ~63LL); X0 < Right; X0 += 64) {
      const int From = int(std::max(Left, X0) - X0), To = int(std::min(Right, X0 + 64) - X0);
      const std::uint64_t Bits =
          Spray ? Kept(Random, Inside, std::uint64_t(From), std::uint64_t(To), Below) : Span(From, To);
      Inside += std::uint64_t(To - From);
      Batch.Add(PY, X0, Bits);
      Painted |= Bits != 0;
    }
  }
  if (!Spray) return;
  Random.Skip(Inside);
  if (Painted || Inside == 0) return;
  // Sparse spray missed every pixel: put down one of them so the dab always shows.
  std::uint64_t Pick = Random.Below(Inside);
  for (int PY = Box.Top;; ++PY) {
    const auto [Left, Right] = RunOf(Disc, At, Box, PY);
    const std::uint64_t Count = Left < Right ? std::uint64_t(Right - Left) : 0;
    if (Pick < Count) {
      const long long Lone = Left + (long long)Pick;
      const long long X0 = Box.Left + ((Lone - Box.Left) & ~63LL);
      Batch.Add(PY, X0, std::uint64_t(1) << (Lone - X0));
      return;
    }
    Pick -= Count;
  }
}
