// SPDX-License-Identifier: MIT
#include "imageview/damage.h"

#include <algorithm>

void TIEDamage::SetBounds(int Width, int Height) {
  FBounds = {0, 0, Width, Height};
  FCellsAcross = (Width + Cell - 1) / Cell;
  FCells.assign(std::size_t(FCellsAcross) * std::size_t((Height + Cell - 1) / Cell), TCellBox{});
  FExact.clear();
  FCoarse = false;
  FMarked = {};
}

void TIEDamage::Add(const TRect& Area) {
  const TRect Inside = Area.Intersected(FBounds);
  if (Inside.IsEmpty()) return;
  if (!FCoarse && !FExact.empty()) {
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
  if (!FCoarse && FExact.size() < ExactLimit) {
    FExact.push_back(Inside);
    return;
  }
  if (!FCoarse) {
    FCoarse = true;
    for (const TRect& R : FExact) Mark(R);
    FExact.clear();
  }
  Mark(Inside);
}

void TIEDamage::Mark(const TRect& Area) {
  for (int CY = Area.Top / Cell; CY <= (Area.Bottom - 1) / Cell; ++CY) {
    const int Top = std::max(Area.Top - CY * Cell, 0), Bottom = std::min(Area.Bottom - CY * Cell, Cell);
    for (int CX = Area.Left / Cell; CX <= (Area.Right - 1) / Cell; ++CX) {
      const int Left = std::max(Area.Left - CX * Cell, 0), Right = std::min(Area.Right - CX * Cell, Cell);
      TCellBox& Box = FCells[std::size_t(CY) * FCellsAcross + std::size_t(CX)];
      if (Box.Right == 0) {
        Box = {std::uint8_t(Left), std::uint8_t(Top), std::uint8_t(Right), std::uint8_t(Bottom)};
      } else {
        Box = {std::min(Box.Left, std::uint8_t(Left)), std::min(Box.Top, std::uint8_t(Top)),
               std::max(Box.Right, std::uint8_t(Right)), std::max(Box.Bottom, std::uint8_t(Bottom))};
      }
    }
  }
  FMarked = FMarked.United(Area);
}

std::vector<TRect> TIEDamage::Take() {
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
        Box = {};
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
  return Out;
}
