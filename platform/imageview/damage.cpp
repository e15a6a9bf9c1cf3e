// SPDX-License-Identifier: MIT
#include "imageview/damage.h"

void TIEDamage::SetBounds(int Width, int Height) {
  FBounds = {0, 0, Width, Height};
  FCellsAcross = (Width + Cell - 1) / Cell;
  FCells.assign(std::size_t(FCellsAcross) * std::size_t((Height + Cell - 1) / Cell), 0);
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
  for (int CY = Area.Top / Cell; CY <= (Area.Bottom - 1) / Cell; ++CY)
    for (int CX = Area.Left / Cell; CX <= (Area.Right - 1) / Cell; ++CX)
      FCells[std::size_t(CY) * FCellsAcross + std::size_t(CX)] = 1;
  FMarked = FMarked.United(Area);
}

std::vector<TRect> TIEDamage::Take() {
  std::vector<TRect> Out;
  Out.swap(FExact);
  if (FCoarse) {
    for (int CY = FMarked.Top / Cell; CY <= (FMarked.Bottom - 1) / Cell; ++CY) {
      const std::size_t Row = std::size_t(CY) * FCellsAcross;
      for (int CX = FMarked.Left / Cell; CX <= (FMarked.Right - 1) / Cell; ++CX) {
        if (!FCells[Row + std::size_t(CX)]) continue;
        const int Start = CX;
        while (CX <= (FMarked.Right - 1) / Cell && FCells[Row + std::size_t(CX)]) FCells[Row + std::size_t(CX++)] = 0;
        Out.push_back(TRect(Start * Cell, CY * Cell, CX * Cell, (CY + 1) * Cell).Intersected(FBounds));
      }
    }
    FCoarse = false;
    FMarked = {};
  }
  return Out;
}
