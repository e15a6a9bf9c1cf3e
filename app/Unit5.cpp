#include "Unit5.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ui_Unit5.h"
#include "vcl/application.h"
#include "vcl/finally.h"
#include "winapi/winapi.h"

static const TStoredLayout<TForm5, Ui::Form5> Form5Layout;

TForm5* Form5 = nullptr;

namespace {
bool IsUnset(TPoint P) { return P.X == 0 && P.Y == 0; }

__extension__ using TWide = __int128;  // squares of int distances, doubled, need 64 bits and a sign

// The octant walk's decision value at (x, y): 2(x + 1)^2 + y^2 + (y - 1)^2 - 2r^2.
TWide Decision(std::int64_t Radius, std::int64_t x, std::int64_t y) {
  return 2 * TWide(x + 1) * (x + 1) + TWide(y) * y + TWide(y - 1) * (y - 1) - 2 * TWide(Radius) * Radius;
}

struct TOctantStep {
  std::int64_t x, y, d;
};

// Where the walk stands after x steps, without walking them. The walk keeps y the largest value
// whose decision value one step back is negative; that holds while the arc is flatter than the
// diagonal, so callers use it only well before the octant's end.
TOctantStep OctantStepAt(std::int64_t Radius, std::int64_t x) {
  const long double Guess = std::sqrt(std::max<long double>(0, (long double)Radius * Radius - (long double)x * x));
  std::int64_t y = std::int64_t(Guess) + 2;
  while (y > 0 && Decision(Radius, x - 1, y) >= 0) --y;
  while (Decision(Radius, x - 1, y + 1) < 0) ++y;
  return {x, y, std::int64_t(Decision(Radius, x, y))};
}

// A little before the walk meets the diagonal, where a jump is still exact.
std::int64_t OctantEndLessMargin(std::int64_t Radius) { return std::int64_t(Radius / std::sqrt(2.0L)) - 8; }

// No coordinate of the eight points moves by more than one per step, so none can enter the
// visible rectangle sooner than its distance from it.
std::int64_t StepsUntilVisible(int cx, int cy, std::int64_t a, std::int64_t b, const TRect& Shown) {
  if (Shown.IsEmpty()) return std::numeric_limits<std::int64_t>::max() / 4;
  const auto Gap = [](std::int64_t V, int Lo, int Hi) -> std::int64_t {
    return V < Lo ? Lo - V : (V >= Hi ? V - Hi + 1 : 0);
  };
  std::int64_t Nearest = std::numeric_limits<std::int64_t>::max();
  for (std::int64_t SX : {-1, 1})
    for (std::int64_t SY : {-1, 1}) {
      Nearest = std::min(Nearest, std::max(Gap(cx + SX * a, Shown.Left, Shown.Right),
                                           Gap(cy + SY * b, Shown.Top, Shown.Bottom)));
      Nearest = std::min(Nearest, std::max(Gap(cx + SX * b, Shown.Left, Shown.Right),
                                           Gap(cy + SY * a, Shown.Top, Shown.Bottom)));
    }
  return Nearest;
}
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

void TForm5::BresenhamCircle(int CenterX, int CenterY, int Radius, TCanvas*, TColor) {
  // Only bitmap pixels the view shows now take a stamp, whatever the zoom and scroll.
  const TRect Shown = Iv->VisibleBitmapRect();
  int StampCounter = 0;
  const auto PlotCirclePoints = [&](int cx, int cy, int a, int b) {
    StampCounter = (StampCounter + 1) % 3;
    if (StampCounter != 0) return;
    // Wide sums: a huge circle's points lie beyond int, and beyond int is never shown.
    const long long X = cx, Y = cy;
    const auto At = [](long long PX, long long PY) {
      return TPoint(SaturateToInt((long double)PX), SaturateToInt((long double)PY));
    };
    const TPoint Points[] = {At(X + a, Y + b), At(X - a, Y + b), At(X + a, Y - b), At(X - a, Y - b),
                             At(X + b, Y + a), At(X - b, Y + a), At(X + b, Y - a), At(X - b, Y - a)};
    for (const TPoint& P : Points) {
      if (PtInRect(Shown, P)) {
        Iv->BrushTool->StartPainting(P.X, P.Y);
        Iv->BrushTool->EndPainting();
      }
    }
  };

  // 64-bit: the decision value of a huge radius outgrows int.
  std::int64_t x = 0;
  std::int64_t y = Radius;
  std::int64_t d = 3 - 2 * std::int64_t(Radius);
  while (y > x) {
    // A circle far larger than the view would walk billions of steps that stamp nothing: go
    // straight to where a point could next be visible.
    const std::int64_t Target =
        std::min(x + StepsUntilVisible(CenterX, CenterY, x, y, Shown), OctantEndLessMargin(Radius));
    if (Target > x + 64) {
      const TOctantStep To = OctantStepAt(Radius, Target);
      if (To.y > To.x + 4) {
        StampCounter = int((StampCounter + (Target - x)) % 3);
        x = To.x;
        y = To.y;
        d = To.d;
        continue;
      }
    }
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
