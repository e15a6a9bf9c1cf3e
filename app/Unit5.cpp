// SPDX-License-Identifier: MIT
#include "Unit5.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "circleskip.h"
#include "ui_Unit5.h"
#include "vcl/application.h"
#include "vcl/finally.h"
#include "winapi/winapi.h"

static const TStoredLayout<TForm5, Ui::Form5> Form5Layout;

TForm5* Form5 = nullptr;

namespace {
bool IsUnset(TPoint P) { return P.X == 0 && P.Y == 0; }
}  // namespace

double PointDistance(TPoint P1, TPoint P2) {
  // Anchors far outside the image (zoomed out) overflow a 32-bit sum of squares, and at the ends
  // of int even a signed 64-bit one: each square is exact unsigned, the sum in extended precision.
  const std::uint64_t DX = std::uint64_t(std::abs(std::int64_t(P1.X) - P2.X));
  const std::uint64_t DY = std::uint64_t(std::abs(std::int64_t(P1.Y) - P2.Y));
  const long double Sum = static_cast<long double>(DX * DX) + static_cast<long double>(DY * DY);
  return static_cast<double>(std::sqrt(Sum));
}

void TForm5::FormCreate(TObject*) {
  Iv->ShiftKeyLock = {};
  Iv->MouseInteractGeneral = {miBrushTool};
  Iv->BrushTool->BrushShape = iecsDefault;
  Iv->BrushTool->BrushSize = 3;
  Iv->BrushTool->BrushColor = 0xFFFFFF;
  Iv->BrushTool->BrushFill = iebfSpray;
  FLinePoint1 = TPoint(0, 0);
  FLinePoint2 = TPoint(0, 0);
  Iv->LayersCurrent = 0;
  Iv->GetLayer(0)->Bitmap->Allocate(1920, 1080, ie24RGB, -1, 255);
  Iv->GetLayer(0)->Bitmap->Fill(5847301.0);
  Iv->Update();
}

void TForm5::IvUserInteraction(TObject*, TIEUserInteractionEvent Event, int) {
  if (Event != ieiPaintStart) return;
  const auto ClickPoint = [this] {
    TPoint P = ScreenToClient(Mouse.CursorPos());
    P.X = Iv->XScr2Bmp(P.X, false);
    P.Y = Iv->YScr2Bmp(P.Y, false);
    return P;
  };
  if (GetKeyState(VK_CONTROL) < 0) {
    LinePoint(ClickPoint(), false);
  } else if (GetKeyState(VK_MENU) < 0) {
    LinePoint(ClickPoint(), true);
  } else {
    FLinePoint1 = ClickPoint();
    FLinePoint2 = TPoint(0, 0);
  }
}

void TForm5::LinePoint(TPoint newpoint, bool adrawcircle) {
  const bool p1unset = IsUnset(FLinePoint1);
  const bool p2unset = IsUnset(FLinePoint2);
  if (p1unset && p2unset) {
    FLinePoint1 = newpoint;
    return;
  }
  if (p1unset) return;
  FLinePoint2 = FLinePoint1;
  FLinePoint1 = newpoint;

  if (!adrawcircle) {
    Iv->BrushTool->StartPainting(FLinePoint1.X, FLinePoint1.Y);
    Iv->BrushTool->AddToPainting(FLinePoint2.X, FLinePoint2.Y);
    Iv->BrushTool->EndPainting();
    return;
  }

  const int Radius = SaturateToInt(std::trunc(PointDistance(FLinePoint1, FLinePoint2)));
  Iv->Proc->AutoUndo = false;
  const Finally AutoUndoBack([this] { Iv->Proc->AutoUndo = true; });
  Iv->Proc->SaveUndo(ieuImage, false);
  {
    Iv->LockUpdate();
    const Finally UpdateBack([this] { Iv->UnlockUpdate(); });
    Iv->LockPaint();
    const Finally PaintBack([this] { Iv->UnlockPaint(); });
    BresenhamCircle(FLinePoint2.X, FLinePoint2.Y, Radius, Iv->GetLayer(0)->Bitmap->Canvas,
                    Iv->BrushTool->BrushColor);
  }
  Iv->Update();
}

// The brush tool paints with its own colour, the one passed in, so the canvas and the colour go
// unused.
void TForm5::BresenhamCircle(int CenterX, int CenterY, int Radius, TCanvas*, TColor) {
  // Only bitmap pixels the view shows now take a stamp, whatever the zoom and scroll.
  const TRect Shown = Iv->VisibleBitmapRect();
  TIEBrushToolInteraction* const Brush = Iv->BrushTool;
  int StampCounter = 0;
  // A huge circle's points lie beyond int, where Shown, which lies in the bitmap, never reaches.
  const auto Stamp = [&](std::int64_t X, std::int64_t Y) {
    constexpr std::int64_t Lo = std::numeric_limits<int>::min(), Hi = std::numeric_limits<int>::max();
    if (X < Lo || X > Hi || Y < Lo || Y > Hi || !PtInRect(Shown, TPoint(int(X), int(Y)))) return;
    Brush->StartPainting(int(X), int(Y));
    Brush->EndPainting();
  };
  const auto PlotCirclePoints = [&](int cx, int cy, int a, int b) {
    if (++StampCounter < 3) return;
    StampCounter = 0;
    const std::int64_t X = cx, Y = cy;
    Stamp(X + a, Y + b);
    Stamp(X - a, Y + b);
    Stamp(X + a, Y - b);
    Stamp(X - a, Y - b);
    Stamp(X + b, Y + a);
    Stamp(X - b, Y + a);
    Stamp(X + b, Y - a);
    Stamp(X - b, Y - a);
  };

  // 64-bit: the decision value of a huge radius outgrows int.
  std::int64_t x = 0;
  std::int64_t y = Radius;
  std::int64_t d = 3 - 2 * std::int64_t(Radius);
  TCircleSkip Skip(CenterX, CenterY, Radius, Shown);
  while (y > x) {
    if (Skip.Jump(x, y, d, StampCounter)) continue;
    PlotCirclePoints(CenterX, CenterY, int(x), int(y));
    if (d < 0) {
      d = d + 4 * x + 6;
    } else {
      d = d + 4 * (x - y) + 10;
      y = y - 1;
    }
    x = x + 1;
  }
  if (y == x) PlotCirclePoints(CenterX, CenterY, int(x), int(y));
}
