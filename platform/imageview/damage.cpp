// SPDX-License-Identifier: MIT
#include "imageview/damage.h"

#include <algorithm>
#include <limits>

void TIEDamage::SetBounds(int Width, int Height) {
  // The cells first: without their memory, the damage stays as it was.
  const int Across = (Width + Cell - 1) / Cell;
  FCells.assign(std::size_t(Across) * std::size_t((Height + Cell - 1) / Cell), EmptyBox);
  FBounds = {0, 0, Width, Height};
  FCellsAcross = Across;
  FExact.clear();
  FCoarse = false;
  FMarked = {};
}

void TIEDamage::Add(const TRect& Area) {
  const TRect Inside = Area.Intersected(FBounds);
  if (Inside.IsEmpty()) return;
  if (FCoarse) {
    Mark(Inside);
    return;
  }
  if (!FExact.empty()) {
    // Touching pieces, as the dabs of a drag are, repaint as one while they fit in a cell.
    TRect& Last = FExact.back();
    const TRect Both = Last.United(Inside);
    const bool Touch = Inside.Left <= Last.Right && Last.Left <= Inside.Right && Inside.Top <= Last.Bottom &&
                       Last.Top <= Inside.Bottom;
    if (Touch && Both.Width() <= Cell && Both.Height() <= Cell) {
      Last = Both;
      return;
    }
  }
  if (FExact.size() < ExactLimit) {
    FExact.push_back(Inside);
    return;
  }
  FCoarse = true;
  for (const TRect& R : FExact) Mark(R);
  FExact.clear();
  Mark(Inside);
}

inline void TIEDamage::Join(TCellBox& Box, unsigned Left, unsigned Top, unsigned Right, unsigned Bottom) {
  Box = {std::uint8_t(std::min<unsigned>(Box.Left, Left)), std::uint8_t(std::min<unsigned>(Box.Top, Top)),
         std::uint8_t(std::max<unsigned>(Box.Right, Right)), std::uint8_t(std::max<unsigned>(Box.Bottom, Bottom))};
}

void TIEDamage::JoinAcross(unsigned L, unsigned T, unsigned R, unsigned B) {
  TCellBox* const Cells = FCells.data();
  const std::size_t Across = unsigned(FCellsAcross);
  const unsigned CX0 = L / Cell, CX1 = R / Cell, CY0 = T / Cell, CY1 = B / Cell;
  for (unsigned CY = CY0; CY <= CY1; ++CY) {
    const unsigned Top = CY == CY0 ? T % Cell : 0, Bottom = CY == CY1 ? B % Cell + 1 : Cell;
    for (unsigned CX = CX0; CX <= CX1; ++CX)
      Join(Cells[CY * Across + CX], CX == CX0 ? L % Cell : 0, Top, CX == CX1 ? R % Cell + 1 : Cell, Bottom);
  }
}

void TIEDamage::Mark(const TRect& Area) {
  // Inside the bounds, so nothing is negative: cells by shifts. Every dab of a long stroke or
  // a dotted figure comes here, most of them inside one cell.
  const unsigned L = unsigned(Area.Left), T = unsigned(Area.Top), R = unsigned(Area.Right) - 1,
                 B = unsigned(Area.Bottom) - 1;
  const std::size_t Across = unsigned(FCellsAcross);
  if (L / Cell == R / Cell && T / Cell == B / Cell)
    Join(FCells[T / Cell * Across + L / Cell], L % Cell, T % Cell, R % Cell + 1, B % Cell + 1);
  else
    JoinAcross(L, T, R, B);
  FMarked = FMarked.United(Area);
}

void TIEDamage::AddRun(const TRect* Areas, std::size_t Count) {
  // A stamp of a dotted figure reports its one dab.
  if (Count == 1) return Add(Areas[0]);
  TRect Waiting;
  for (std::size_t I = 0; I < Count; ++I) {
    const TRect Both = Waiting.United(Areas[I]);
    if (Both.Width() > Cell || Both.Height() > Cell) {
      if (!Waiting.IsEmpty()) Add(Waiting);
      Waiting = Areas[I];
    } else {
      Waiting = Both;
    }
  }
  if (!Waiting.IsEmpty()) Add(Waiting);
}

std::vector<TRect> TIEDamage::Take(int Texel) {
  std::vector<TRect> Out;
  Out.swap(FExact);
  if (FCoarse) {
    for (int CY = FMarked.Top / Cell; CY <= (FMarked.Bottom - 1) / Cell; ++CY) {
      const std::size_t Row = std::size_t(CY) * FCellsAcross;
      bool Open = false;  // Out's last rectangle may grow into the next cell along the row
      long long Covered = 0;  // what changed inside it
      for (int CX = FMarked.Left / Cell; CX <= (FMarked.Right - 1) / Cell; ++CX) {
        TCellBox& Box = FCells[Row + std::size_t(CX)];
        if (Box.Right == 0) {
          Open = false;
          continue;
        }
        const TRect R(CX * Cell + Box.Left, CY * Cell + Box.Top, CX * Cell + Box.Right, CY * Cell + Box.Bottom);
        Box = EmptyBox;
        // Boxes edge to edge join into one run, as whole cells do, unless the run would then
        // repaint more that did not change than did.
        const auto Area = [](const TRect& A) { return (long long)A.Width() * A.Height(); };
        if (Open && Out.back().Right == R.Left) {
          const TRect Both = Out.back().United(R);
          Covered += Area(R);
          if (Area(Both) <= 2 * Covered) {
            Out.back() = Both;
            Open = R.Right == (CX + 1) * Cell;
            continue;
          }
        }
        Out.push_back(R);
        Covered = Area(R);
        Open = R.Right == (CX + 1) * Cell;
      }
    }
    FCoarse = false;
    FMarked = {};
  }
  if (Texel > 1)
    for (TRect& R : Out) R = Snap(R, Texel);
  return Out;
}

TRect TIEDamage::Snap(const TRect& Bmp, int Texel) {
  if (Bmp.IsEmpty() || Texel <= 1) return Bmp;
  // Saturated: an edge at the end of int stays there.
  const auto Down = [Texel](int V) { return int((long long)V & -(long long)Texel); };
  const auto Up = [Texel](int V) {
    return int(std::min<long long>(((long long)V + Texel - 1) & -(long long)Texel, std::numeric_limits<int>::max()));
  };
  return {Down(Bmp.Left), Down(Bmp.Top), Up(Bmp.Right), Up(Bmp.Bottom)};
}
