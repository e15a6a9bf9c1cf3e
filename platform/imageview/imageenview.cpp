#include "imageview/imageenview.h"

#include <QBackingStore>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

#include "vcl/forms.h"
#include "vcl/input.h"

namespace {
// The C library's wide fill picks the widest stores the processor has; pixels are 32 bits wide,
// as wchar_t is here.
static_assert(sizeof(wchar_t) == sizeof(TIEPixel));
void Fill(TIEPixel* Line, int Count, TIEPixel Pixel) {
  if (Count > 0) std::wmemset(reinterpret_cast<wchar_t*>(Line), static_cast<wchar_t>(Pixel), std::size_t(Count));
}

// A wheel notch in angleDelta units; finer wheels add up to one.
constexpr int Notch = 120;

// The view's pixels are opaque 0xFFRRGGBB words, valid as they are in any of these formats,
// premultiplied or not; the backing stores of xcb and Wayland are premultiplied ARGB32.
bool TakesOurPixels(QImage::Format Format) {
  return Format == QImage::Format_RGB32 || Format == QImage::Format_ARGB32 ||
         Format == QImage::Format_ARGB32_Premultiplied;
}
}  // namespace

TImageEnView::TImageEnView(QWidget* Parent) : TControl(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  FitViewSize();
}

void TImageEnView::setBackground(const QColor& Value) {
  FBackground = TColor::FromRGB(Value.red(), Value.green(), Value.blue());
  DamageAll();
}

void TImageEnView::FitViewSize() {
  const qreal Ratio = devicePixelRatioF();
  SetViewSize(ToDevice(width(), Ratio), ToDevice(height(), Ratio));
}

void TImageEnView::resizeEvent(QResizeEvent* Event) {
  TControl::resizeEvent(Event);
  FitViewSize();
}

void TImageEnView::changeEvent(QEvent* Event) {
  // Moving to a screen of another scale factor changes the device size.
  if (Event->type() == QEvent::ScreenChangeInternal)
    FitViewSize();
  TControl::changeEvent(Event);
}

void TImageEnView::Repaint(const TRect& Scr) {
  if (Scr.IsEmpty()) return;
  const qreal Ratio = devicePixelRatioF();
  const int L = int(std::floor(Scr.Left / Ratio));
  const int T = int(std::floor(Scr.Top / Ratio));
  const int R = int(std::ceil(Scr.Right / Ratio));
  const int B = int(std::ceil(Scr.Bottom / Ratio));
  update(QRect(L, T, R - L, B - T));
}

void TImageEnView::RenderTo(const TRect& Scr, QImage& Target) const { RenderTo(Scr, Target, {0, 0}); }

void TImageEnView::RenderTo(const TRect& Scr, QImage& Target, TPoint At) const {
  const TIEViewTransform& View = Transform();
  const TIEBitmap* Bitmap = CurrentBitmap();
  const TIEPixel Around = PixelOf(FBackground);
  // Which bitmap column each device column shows, worked out once per paint.
  // Scratch kept from paint to paint: a drag repaints many small rectangles.
  thread_local std::vector<int> Column;
  int First = Scr.Width(), Last = -1;
  // At 100 % each device column is the next bitmap column, exactly, and rows compose straight
  // into the target: a drag repaints a few small rectangles per move, so no table is built.
  const bool Unit = View.Zoom() == 100;
  const int Column0 = View.XScr2Bmp(Scr.Left);
  if (Unit) {
    First = std::clamp(-(long long)Column0, 0LL, (long long)Scr.Width());
    Last = int(std::min<long long>(Scr.Width() - 1, (long long)Bitmap->Width() - 1 - Column0));
  } else {
    Column.resize(std::size_t(Scr.Width()));
    for (int I = 0; I < Scr.Width(); ++I) {
      // Columns never go down: past the image's right edge, all the rest are past it too.
      const bool Beyond = I > 0 && Column[std::size_t(I - 1)] >= Bitmap->Width();
      Column[std::size_t(I)] = Beyond ? Bitmap->Width() : View.XScr2Bmp(Scr.Left + I);
      if (Column[std::size_t(I)] >= 0 && Column[std::size_t(I)] < Bitmap->Width()) {
        First = std::min(First, I);
        Last = std::max(Last, I);
      }
    }
  }
  const bool OneToOne =
      Unit || (Last >= First && Column[std::size_t(Last)] - Column[std::size_t(First)] == Last - First);
  const auto ColumnAt = [&](int I) { return Unit ? Column0 + I : Column[std::size_t(I)]; };
  // The device columns that show each tile column, for picking pixels zoomed out.
  struct TSpan {
    int TileX, From, To;
  };
  thread_local std::vector<TSpan> Spans;
  Spans.clear();
  for (int I = First; I <= Last && !OneToOne; ++I) {
    const int TileX = Column[std::size_t(I)] / TileSize;
    if (Spans.empty() || Spans.back().TileX != TileX)
      Spans.push_back({TileX, I, I + 1});
    else
      Spans.back().To = I + 1;
  }
  thread_local std::vector<TIEPixel> Source;
  const int Row0 = View.YScr2Bmp(Scr.Top);
  const TRect Overlay = BrushTool->Stroke().Bounds();
  const TIEPixel* Previous = nullptr;
  int PreviousY = -1;
  bool Below = false;
  // Zoomed out: each span's tile in the band of 64 bitmap rows the last row lay in.
  thread_local std::vector<const TIEPixel*> Bases;
  int Band = -1;
  // The target is detached once here, not once a row as scanLine() would.
  uchar* const Bits = Target.bits();
  const qsizetype Stride = Target.bytesPerLine();
  for (int J = 0; J < Scr.Height(); ++J) {
    auto* Line = reinterpret_cast<TIEPixel*>(Bits + (At.Y + J) * Stride) + At.X;
    // Rows never go up either: once below the image, the rest are too.
    const int Y = Below ? Bitmap->Height() : Unit ? Row0 + J : View.YScr2Bmp(Scr.Top + J);
    Below = Y >= Bitmap->Height();
    if (Y < 0 || Y >= Bitmap->Height() || Last < First) {
      Fill(Line, Scr.Width(), Around);
      continue;
    }
    // Zoomed in, device rows that show the same bitmap row are copies of the first of them.
    if (Previous && Y == PreviousY) {
      std::memcpy(Line, Previous, std::size_t(Scr.Width()) * sizeof(TIEPixel));
      continue;
    }
    const int X0 = ColumnAt(First);
    const int X1 = ColumnAt(Last) + 1;
    Fill(Line, First, Around);
    if (OneToOne) {
      ComposeRow(Y, X0, X1, Line + First);
    } else if (Y < Overlay.Top || Y >= Overlay.Bottom) {
      // Zoomed out, a row shows only some of its pixels: pick them from the tiles, tile by tile,
      // and ask for the next row's tile rows meanwhile, which no prefetcher would guess.
      // The tiles are looked up once per band of 64 rows.
      if (Y / TileSize != Band) {
        Band = Y / TileSize;
        Bases.resize(Spans.size());
        for (std::size_t K = 0; K < Spans.size(); ++K) Bases[K] = Bitmap->TileRow(Spans[K].TileX, Band * TileSize);
      }
      const int NextY = J + 1 < Scr.Height() ? View.YScr2Bmp(Scr.Top + J + 1) : -1;
      const bool Prefetch = NextY > Y && NextY < Bitmap->Height();
      const bool NextInBand = NextY / TileSize == Band;
      const std::size_t RowAt = std::size_t(Y % TileSize) * TileSize;
      for (std::size_t K = 0; K < Spans.size(); ++K) {
        const TSpan& S = Spans[K];
        const TIEPixel* Tile = Bases[K] + RowAt;
        if (Prefetch) {
          const TIEPixel* Next = NextInBand ? Bases[K] + std::size_t(NextY % TileSize) * TileSize
                                            : Bitmap->TileRow(S.TileX, NextY);
          for (int P = 0; P < TileSize; P += 16) __builtin_prefetch(Next + P);
        }
        for (int I = S.From; I < S.To; ++I) Line[I] = Tile[unsigned(Column[std::size_t(I)]) % TileSize];
      }
    } else {
      Source.resize(std::size_t(X1 - X0));
      ComposeRow(Y, X0, X1, Source.data());
      for (int I = First; I <= Last; ++I) Line[I] = Source[std::size_t(Column[std::size_t(I)] - X0)];
    }
    Fill(Line + Last + 1, Scr.Width() - Last - 1, Around);
    Previous = Line;
    PreviousY = Y;
  }
}

void TImageEnView::paintEvent(QPaintEvent* Event) {
  const qreal Ratio = devicePixelRatioF();
  const TRect View = ClientRect();
  // Painting into the window's backing store, rows compose straight into it; any other device
  // (grab(), render() into an image or through a painter that may transform) gets each rectangle
  // through an image of its own.
  QPoint Offset;
  QPaintDevice* Device = redirected(&Offset);
  QBackingStore* Window = backingStore();
  QImage* Store = Device && Window && Device == Window->paintDevice() && Device->devType() == QInternal::Image
                      ? static_cast<QImage*>(Device)
                      : nullptr;
  const TPoint StoreAt(int(std::lround(-Offset.x() * Ratio)), int(std::lround(-Offset.y() * Ratio)));
  if (Store && (!TakesOurPixels(Store->format()) || Store->devicePixelRatio() != Ratio ||
                StoreAt.X != -Offset.x() * Ratio || StoreAt.Y != -Offset.y() * Ratio))
    Store = nullptr;
  // Made only for a rectangle that cannot go straight into the store.
  std::optional<QPainter> Painter;
  for (const QRect& Area : Event->region()) {
    // The device pixels under this logical rectangle, each drawn 1:1.
    const TRect Scr = TRect(int(std::floor(Area.left() * Ratio)), int(std::floor(Area.top() * Ratio)),
                            int(std::ceil((Area.right() + 1) * Ratio)), int(std::ceil((Area.bottom() + 1) * Ratio)))
                          .Intersected(View);
    if (Scr.IsEmpty()) continue;
    const TPoint To(StoreAt.X + Scr.Left, StoreAt.Y + Scr.Top);
    if (Store && TRect(0, 0, Store->width(), Store->height()).Contains(To.X, To.Y) &&
        To.X + Scr.Width() <= Store->width() && To.Y + Scr.Height() <= Store->height()) {
      RenderTo(Scr, *Store, To);
      ++FPaintCounts.Direct;
      continue;
    }
    ++FPaintCounts.ThroughImage;
    if (!Painter) Painter.emplace(this);
    QImage Tile(Scr.Width(), Scr.Height(), QImage::Format_RGB32);
    RenderTo(Scr, Tile);
    Tile.setDevicePixelRatio(Ratio);
    Painter->drawImage(QPointF(Scr.Left / Ratio, Scr.Top / Ratio), Tile);
  }
}

TPoint TImageEnView::BitmapPointOf(const QPointF& Logical) const {
  const qreal Ratio = devicePixelRatioF();
  return {XScr2Bmp(ToDevice(Logical.x(), Ratio), false), YScr2Bmp(ToDevice(Logical.y(), Ratio), false)};
}

void TImageEnView::mousePressEvent(QMouseEvent* Event) {
  setFocus(Qt::MouseFocusReason);
  if (Event->button() != Qt::LeftButton || !MouseInteractGeneral.Contains(miBrushTool)) return;
  const TPoint At = BitmapPointOf(Event->position());
  if (!BrushTool->BeginUserStroke(At.X, At.Y)) return;
  FUserStroke = BrushTool->StrokeId();
  emit OnUserInteraction(this, ieiPaintStart, 0);
}

void TImageEnView::mouseMoveEvent(QMouseEvent* Event) {
  if (!FUserStroke || !(Event->buttons() & Qt::LeftButton)) return;
  if (BrushTool->StrokeId() != FUserStroke) {
    // The program ended or replaced the stroke inside the press: the rest of the drag is not ours.
    FUserStroke = 0;
    return;
  }
  const TPoint At = BitmapPointOf(Event->position());
  BrushTool->AddToPainting(At.X, At.Y);
  emit OnUserInteraction(this, ieiPainting, 0);
}

void TImageEnView::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || !FUserStroke) return;
  const bool Ours = BrushTool->StrokeId() == FUserStroke;
  FUserStroke = 0;
  if (!Ours) return;
  BrushTool->EndPainting();
  emit OnUserInteraction(this, ieiPaintEnd, 0);
}

void TImageEnView::wheelEvent(QWheelEvent* Event) {
  Event->accept();
  FWheelDelta += Event->angleDelta().y();
  const long long Notches = FWheelDelta / Notch;
  if (Notches == 0) return;
  FWheelDelta -= Notches * Notch;
  // Rolling away from the user (positive delta) zooms out.
  ZoomSteps(int(std::clamp(-Notches, -1000000LL, 1000000LL)), MouseWheelParams.Value);
}

void TImageEnView::UndoOrRedo(bool Redo) {
  // A stroke still open under the mouse is dropped rather than merged onto the other image.
  BrushTool->CancelPainting();
  FUserStroke = 0;
  if (Redo)
    Proc->Redo();
  else
    Proc->Undo();
}

void TImageEnView::keyPressEvent(QKeyEvent* Event) {
  const bool CtrlOnly = Event->modifiers() == Qt::ControlModifier;
  if (Event->matches(QKeySequence::Undo)) {
    UndoOrRedo(false);
  } else if (Event->matches(QKeySequence::Redo) || (CtrlOnly && Event->key() == Qt::Key_Y)) {
    // Ctrl+Y is bound by hand: a Linux desktop's standard redo key is Ctrl+Shift+Z only.
    UndoOrRedo(true);
  } else {
    TControl::keyPressEvent(Event);
    return;
  }
  Event->accept();
}
