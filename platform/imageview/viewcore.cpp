#include "imageview/viewcore.h"

#include <algorithm>

TIEViewCore::TIEViewCore()
    : Proc(new TImageEnProc([this] { return CurrentBitmap(); })),
      BrushTool(new TIEBrushToolInteraction(*this)),
      FProc(Proc),
      FBrushTool(BrushTool) {
  FLayers.push_back(std::make_unique<TIELayer>());
  TIEBitmap* Bitmap = FLayers[0]->Bitmap;
  Bitmap->OnChanged = [this, Bitmap](const TRect& Bmp) { BitmapChanged(*Bitmap, Bmp); };
}

TIEViewCore::~TIEViewCore() = default;

TIELayer* TIEViewCore::GetLayer(int Index) const {
  if (Index < 0 || Index >= LayersCount()) return nullptr;
  return FLayers[std::size_t(Index)].get();
}

TIEBitmap* TIEViewCore::CurrentBitmap() const {
  const TIELayer* Layer = GetLayer(LayersCurrent);
  return (Layer ? Layer : FLayers[0].get())->Bitmap;
}

void TIEViewCore::SetZoom(double Percent) {
  FTransform.SetZoom(Percent);
  DamageAll();
}

void TIEViewCore::ZoomSteps(int Steps, int Percent) {
  FTransform.ZoomSteps(Steps, Percent);
  DamageAll();
}

int TIEViewCore::XScr2Bmp(int X, bool) const { return FTransform.XScr2Bmp(X); }

int TIEViewCore::YScr2Bmp(int Y, bool) const { return FTransform.YScr2Bmp(Y); }

void TIEViewCore::SetViewSize(int Width, int Height) {
  FTransform.SetViewSize(Width, Height);
  DamageAll();
}

void TIEViewCore::BitmapChanged(const TIEBitmap& Bitmap, const TRect& Bmp) {
  if (&Bitmap == FLayers[0]->Bitmap &&
      (Bitmap.Width() != FTransform.BitmapWidth() || Bitmap.Height() != FTransform.BitmapHeight())) {
    FTransform.SetBitmapSize(Bitmap.Width(), Bitmap.Height());
    FPending.SetBounds(Bitmap.Width(), Bitmap.Height());
    DamageAll();
    return;
  }
  Damage(Bmp);
}

void TIEViewCore::Damage(const TRect& Bmp) {
  FPending.Add(Bmp);
  if (!Locked()) Flush();
}

void TIEViewCore::DamageAll() {
  FPendingAll = true;
  if (!Locked()) Flush();
}

void TIEViewCore::Flush() {
  const std::vector<TRect> Areas = FPending.Take();
  if (FPendingAll)
    Repaint({0, 0, FTransform.ViewWidth(), FTransform.ViewHeight()});
  else
    for (const TRect& Bmp : Areas) Repaint(FTransform.BmpToScr(Bmp));
  FPendingAll = false;
}

void TIEViewCore::UnlockUpdate() {
  FUpdateLocks = std::max(0, FUpdateLocks - 1);
  if (!Locked()) Flush();
}

void TIEViewCore::UnlockPaint() {
  FPaintLocks = std::max(0, FPaintLocks - 1);
  if (!Locked()) Flush();
}

void TIEViewCore::Update() {
  if (!Locked()) Flush();
}

void TIEViewCore::ComposeRow(int Y, int X0, int X1, TIEPixel* Out) const {
  const TIEBitmap* Bitmap = CurrentBitmap();
  Bitmap->ReadRow(Y, X0, X1, Out);
  BrushTool->Stroke().OverlayRow(Y, X0, X1, Out);
}
