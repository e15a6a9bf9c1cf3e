// SPDX-License-Identifier: MIT
// The random runs' harness: user actions sent as real Qt events into the real form, and after
// each one the checks that hold between the form and a small reference model of it (the anchor
// pair, the zoom, the open stroke, the undo and redo entries, the pixels each action may change,
// where the view maps each pixel and what the window shows). A check that fails ends the run
// through rapidcheck, which shrinks it.
#pragma once

#include <rapidcheck.h>

#include <QBackingStore>
#include <QKeyEvent>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "imageview/dab.h"
#include "support/boxreference.h"
#include "support/dabreach.h"
#include "support/formfixture.h"
#include "support/referencecircle.h"
#include "support/residentmemory.h"
#include "support/useraction.h"
#include "support/viewmodel.h"

// What one test's runs have done so far, for the reports and the memory samples.
struct TCounters {
  long long Actions = 0;
  long long Runs = 0;
  long long NextReport = 0;
  long long ReportEvery = 0;
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();

  // Rate, and the peak and resident memory of the stretch since the last report.
  void Report() const {
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("actions %lld  runs %lld  %.0f actions/s  peak %lld MiB  resident %lld MiB\n", Actions, Runs,
                Actions / std::max(Seconds, 1e-9), StatusKiB("VmHWM:") / 1024, StatusKiB("VmRSS:") / 1024);
    std::fflush(stdout);
    // Starts the next stretch's peak from what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
  }
};

// Runs a call inside an event the view receives, before the view's own handling of it.
class TCallInside : public QObject {
 public:
  TCallInside(QWidget* View, std::function<void()> ACall) : Call(std::move(ACall)) {
    View->installEventFilter(this);
    QEvent Event(Kind);
    QCoreApplication::sendEvent(View, &Event);
    View->removeEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == Kind && Call) std::exchange(Call, nullptr)();
    return false;
  }

 private:
  static inline const QEvent::Type Kind = QEvent::Type(QEvent::registerEventType());
  std::function<void()> Call;
};

// The form, a reference model of it, and the checks that hold between them after every action.
class TModelRun {
 public:
  TModelRun(TForm5* AForm, TCounters& ACounters) : Form(AForm), Iv(AForm->Iv), Counters(ACounters), View(1920, 1080) {
    Bitmap = Iv->GetLayer(0)->Bitmap;
    W = Bitmap->Width();
    H = Bitmap->Height();
    Dabs = TDabReach(W, H);
    RC_ASSERT(W == 1920);
    RC_ASSERT(H == 1080);
    Image.assign(std::size_t(W) * H, PixelOf(StartBlue));
    Row.resize(std::size_t(W));
    ExpectWholeImage("start-up");
    ViewChanged("start-up");
  }
  void Run(const TAction& A) {
    Stamps.clear();
    const TViewModel Before = View;
    switch (A.Kind) {
      case TAction::Press:
      case TAction::DoubleClick:
        DoPress(A);
        break;
      case TAction::Move:
        DoMove(A);
        break;
      case TAction::Release:
        DoRelease(A);
        break;
      case TAction::Wheel:
        DoWheel(A.Value);
        break;
      case TAction::Resize:
        Form->resize(A.Value, A.Value2);
        break;
      case TAction::MoveWindow:
        Form->move(A.Value, A.Value2);
        break;
      case TAction::Key:
        DoKey(A);
        break;
      case TAction::Shape:
        DoShape(A);
        break;
    }
    // Paints what the action damaged, through the widget's own paint path.
    QCoreApplication::processEvents();
    ExpectState();
    if (A.Kind == TAction::Wheel || A.Kind == TAction::Resize || A.Kind == TAction::MoveWindow) {
      View.Resize(Device(Iv->width()), Device(Iv->height()));
      ViewChanged("after it", !(View == Before));
    }
    ++Counters.Actions;
    // Counted within the run, so that a shrunk run is checked at the same points.
    if (++Done % 64 == 0) {
      ExpectWholeImage("every 64 actions");
      ExpectScreenShowsImage();
    }
    if (Counters.ReportEvery > 0 && Counters.Actions >= Counters.NextReport) {
      Counters.NextReport += Counters.ReportEvery;
      Counters.Report();
    }
  }

  void Finish() {
    ExpectWholeImage("end of run");
    ExpectScreenShowsImage();
  }

 private:
  static constexpr TIEPixel White = 0xFFFFFFFF;
  // Pixels as the entry holds them, by index, where they differ from the current image.
  using TDelta = std::unordered_map<std::size_t, TIEPixel>;

  static std::string Text(TPoint P) {
    std::ostringstream Out;
    Out << "(" << P.X << ", " << P.Y << ")";
    return Out.str();
  }

  // --- Sending the action ---

  QPointF Resolve(const TWhere& Where) const {
    switch (Where.Kind) {
      case TWhere::InView:
        return {Iv->width() * Where.A / 1000.0, Iv->height() * Where.B / 1000.0};
      case TWhere::Origin:
        return {double(Where.A), double(Where.B)};
      case TWhere::BitmapEdge: {
        const auto Near = [](int Code, int Size) {
          return Code < 5 ? Code - 2 : Code < 10 ? Size + Code - 7 : Size / 2;
        };
        const qreal Ratio = Iv->devicePixelRatioF();
        return {double(View.ScreenX(Near(Where.A, W)) / Ratio), double(View.ScreenY(Near(Where.B, H)) / Ratio)};
      }
      case TWhere::Far: {
        const auto Far = [](int Code) {
          return Code == 0 ? 0.0 : (Code < 0 ? -3.0 : 3.0) * std::pow(10.0, std::abs(Code) - 1);
        };
        return {Far(Where.A), Far(Where.B)};
      }
    }
    return {};
  }

  void SendMouse(QEvent::Type Type, QPointF At, Qt::MouseButton Button, Qt::MouseButtons Held,
                 Qt::KeyboardModifiers Keys) {
    Send::Mouse(Iv, Type, At, Button, Held, Keys);
  }

  // A logical position or size in device pixels: ⌊x·scale + ½⌋, held within ±2^30.
  int Device(qreal V) const {
    return int(std::clamp<long double>(std::floor((long double)V * Iv->devicePixelRatioF() + 0.5L), -(1 << 30), 1 << 30));
  }

  // The bitmap pixel under a logical position of the view, by the model's mapping. Where that is
  // a pixel edge within rounding, the view's own choice is taken if it is one of the two.
  TPoint BitmapPointAt(QPointF At) const {
    const int X = Device(At.x()), Y = Device(At.y());
    return {Pick(View.Column(X), Iv->XScr2Bmp(X, false), "column", X), Pick(View.Row(Y), Iv->YScr2Bmp(Y, false), "row", Y)};
  }

  static int Pick(std::pair<long long, long long> Model, int Program, const char* What, long long At) {
    const auto Saturated = [](long long V) { return SaturateToInt((long double)V); };
    if (Program == Saturated(Model.first) || Program == Saturated(Model.second)) return Program;
    RC_FAIL(std::string("the view maps device ") + What + " " + std::to_string(At) + " to bitmap " +
            std::to_string(Program) + ", the model to " + std::to_string(Model.first) +
            (Model.first == Model.second ? "" : " or " + std::to_string(Model.second)));
  }

  // --- The model ---

  static bool IsUnset(TPoint P) { return P.X == 0 && P.Y == 0; }

  void SaveUndo(bool ClearRedo) {
    Undo.emplace();
    if (ClearRedo) Redo.reset();
  }

  enum TDraw { Nothing, Line, Circle };

  void DoPress(const TAction& A) {
    const QPointF At = Resolve(A.Where);
    const TPoint P = BitmapPointAt(At);
    const bool Begins = A.Button == Qt::LeftButton && Dabs.ReachesBitmap(P);
    TDraw Draw = Nothing;
    TRect Shown;
    if (A.Button == Qt::LeftButton) Pending.reset();
    if (Begins) {
      Draw = BeginStroke(P, P, A.Keys, Shown);
    } else if (A.Button == Qt::LeftButton) {
      // Off the image the stroke waits for a drag that paints.
      Pending = P;
    }
    SendMouse(A.Kind == TAction::DoubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, At,
              Qt::MouseButton(A.Button), Qt::MouseButton(A.Button), Qt::KeyboardModifiers(A.Keys));
    Drew(Draw, Shown);
  }

  // The user's stroke begins with its first dab at Began, from an event at P with those keys.
  TDraw BeginStroke(TPoint Began, TPoint P, int Keys, TRect& Shown) {
    // Any open stroke is dropped unmerged; the stroke records an entry of the image as it is.
    Stroke = {TSegment{Began, Began}};
    ++StrokeSerial;
    Last = Began;
    Open = true;
    SaveUndo(true);
    const bool Ctrl = Keys & Qt::ControlModifier, Alt = Keys & Qt::AltModifier;
    Shown = VisibleRect();
    return MoveAnchors(P, Ctrl || Alt, Ctrl ? Line : Circle);
  }

  // The program's own call: the anchors move as a Ctrl or Alt press moves them, with no press
  // of the user's before it.
  void DoShape(const TAction& A) {
    const TPoint P = A.Value == 0 ? BitmapPointAt(Resolve(A.Where))
                                  : TPoint(FarCoordinate(A.Value), FarCoordinate(A.Value2));
    const TRect Shown = VisibleRect();
    const TDraw Draw = MoveAnchors(P, true, A.Button ? Circle : Line);
    // Called while the view handles an event, as the program's calls always are (the press's
    // notification): the view hands what changed to Qt as each of its events ends.
    TCallInside Call(Iv, [&] { Form->LinePoint(P, A.Button != 0); });
    Drew(Draw, Shown);
  }

  TDraw MoveAnchors(TPoint P, bool Modified, TDraw Shape) {
    if (!Modified) {
      Latest = P;
      Previous = {};
      return Nothing;
    }
    const bool P1Unset = IsUnset(Latest), P2Unset = IsUnset(Previous);
    if (P1Unset && P2Unset) {
      Latest = P;
      return Nothing;
    }
    if (P1Unset) return Nothing;
    Previous = Latest;
    Latest = P;
    return Shape;
  }

  void Drew(TDraw Draw, const TRect& Shown) {
    switch (Draw) {
      case Nothing:
        break;
      case Line:
        // The program's own stroke records its entry too, and ends the press's stroke.
        SaveUndo(true);
        Open = false;
        Changed(Dabs.SegmentSpans({Latest, Previous}), "Ctrl stroke");
        ExpectShowsAlong({Latest, Previous}, "Ctrl stroke");
        break;
      case Circle: {
        const long double DX = (long double)Latest.X - Previous.X, DY = (long double)Latest.Y - Previous.Y;
        // The distance is a double before it is truncated, as the program has it.
        const int Radius = SaturateToInt(std::trunc(double(std::sqrt(DX * DX + DY * DY))));
        // Where the stamps must be; that they are, and nowhere else, shows in the pixels below.
        Stamps = TCircleModel(Radius).Stamps(Previous, Shown);
        // One entry for the whole circle, recorded before it; redo is left alone.
        SaveUndo(false);
        // A circle that stamps nothing leaves the press's stroke open.
        if (!Stamps.empty()) Open = false;
        std::vector<TSpan> Spans;
        for (TPoint S : Stamps) Dabs.Box(S, Spans);
        Changed(Spans, "circle");
        for (TPoint S : Stamps) ExpectWhiteNear(S, 1, "circle stamp");
        break;
      }
    }
  }

  void DoMove(const TAction& A) {
    const QPointF At = Resolve(A.Where);
    const TPoint P = BitmapPointAt(At);
    const Qt::MouseButtons Held = Qt::MouseButtons(A.Button);
    if (Pending && (Held & Qt::LeftButton)) {
      // A drag from off the image begins its stroke at the first dab of the run that reaches the
      // bitmap, and the press's notification comes with this move; the run then paints on.
      std::optional<TPoint> Began;
      ForEachLineDab({*Pending, P}, 1, TIEDisc(3), TRect(0, 0, W, H), [&](int X, int Y) {
        if (!Began && Dabs.ReachesBitmap({X, Y})) Began = TPoint(X, Y);
      });
      if (!Began) {
        Pending = P;
        SendMouse(QEvent::MouseMove, At, Qt::NoButton, Held, Qt::KeyboardModifiers(A.Keys));
        return;
      }
      Pending.reset();
      TRect Shown;
      const TDraw Draw = BeginStroke(*Began, P, A.Keys, Shown);
      SendMouse(QEvent::MouseMove, At, Qt::NoButton, Held, Qt::KeyboardModifiers(A.Keys));
      Drew(Draw, Shown);
      if (Open) {
        Stroke.push_back({*Began, P});
        ++StrokeSerial;
        Last = P;
      }
      return;
    }
    if (Open && (Held & Qt::LeftButton)) {
      Stroke.push_back({Last, P});
      ++StrokeSerial;
      Last = P;
    }
    SendMouse(QEvent::MouseMove, At, Qt::NoButton, Held, Qt::KeyboardModifiers(A.Keys));
  }

  void DoRelease(const TAction& A) {
    const QPointF At = Resolve(A.Where);
    SendMouse(QEvent::MouseButtonRelease, At, Qt::MouseButton(A.Button), Qt::NoButton, Qt::KeyboardModifiers(A.Keys));
    if (A.Button == Qt::LeftButton) Pending.reset();
    if (A.Button == Qt::LeftButton && Open) {
      Open = false;
      std::vector<TSpan> Spans;
      for (const TSegment& S : Stroke) {
        const std::vector<TSpan> More = Dabs.SegmentSpans(S);
        Spans.insert(Spans.end(), More.begin(), More.end());
      }
      std::vector<std::size_t> Merged = Changed(Spans, "release");
      // What the window showed of the stroke, if nothing was added since, is what it leaves.
      if (ShownStrokeFor == StrokeSerial) {
        std::sort(Merged.begin(), Merged.end());
        Merged.erase(std::unique(Merged.begin(), Merged.end()), Merged.end());
        if (Merged != ShownStroke)
          RC_FAIL("the release left " + std::to_string(Merged.size()) + " pixels changed, the open stroke showed " +
                  std::to_string(ShownStroke.size()));
      }
      for (const TSegment& S : Stroke) ExpectShowsAlong(S, "released stroke");
    }
  }

  void DoWheel(int Delta) {
    WheelRest += Delta;
    const long long Notches = WheelRest / 120;
    WheelRest -= Notches * 120;
    View.Notches(Notches);
    Send::Wheel(Iv, Delta);
  }

  void DoKey(const TAction& A) {
    QKeyEvent Probe(QEvent::KeyPress, A.Value, Qt::KeyboardModifiers(A.Keys));
    const bool IsUndo = Probe.matches(QKeySequence::Undo);
    const bool IsRedo =
        !IsUndo && (Probe.matches(QKeySequence::Redo) || (A.Keys == Qt::ControlModifier && A.Value == Qt::Key_Y));
    Send::Key(Iv, A.Value, Qt::KeyboardModifiers(A.Keys));
    if (!IsUndo && !IsRedo) return;
    // The open stroke is dropped, not merged onto the other image, and a waiting one with it.
    Open = false;
    Pending.reset();
    std::optional<TDelta>& From = IsUndo ? Undo : Redo;
    std::optional<TDelta>& To = IsUndo ? Redo : Undo;
    if (!From) return;
    TDelta Back;
    for (const auto& [Index, Pixel] : *From) {
      Back[Index] = Image[Index];
      Image[Index] = Pixel;
    }
    From.reset();
    To = std::move(Back);
    ++ImageVersion;
    // Exact image back: every pixel, not only those the entry held.
    ExpectWholeImage(IsUndo ? "undo" : "redo");
  }

  // --- Pixels ---

  // The action may have changed these pixels, and only to the brush's white: take them into the
  // model, and into the undo and redo entries as they were before.
  // Returns the pixels that changed.
  std::vector<std::size_t> Changed(const std::vector<TSpan>& Spans, const char* What) {
    std::vector<std::size_t> Out;
    for (const TSpan& S : Spans) {
      Bitmap->ReadRow(S.Y, S.X0, S.X1, Row.data());
      const std::size_t Base = std::size_t(S.Y) * W;
      for (int X = S.X0; X < S.X1; ++X) {
        const TIEPixel Now = Row[std::size_t(X - S.X0)];
        TIEPixel& Was = Image[Base + std::size_t(X)];
        if (Now == Was) continue;
        if (Now != White) RC_FAIL(std::string(What) + " left a pixel neither white nor as it was at " + Text({X, S.Y}));
        for (std::optional<TDelta>* Entry : {&Undo, &Redo})
          if (*Entry) (*Entry)->try_emplace(Base + std::size_t(X), Was);
        Was = Now;
        Out.push_back(Base + std::size_t(X));
        ++ImageVersion;
      }
    }
    return Out;
  }

  // Every dab puts down at least one pixel of its 3 x 3 square inside the bitmap.
  void ExpectWhiteNear(TPoint P, int Reach, const char* What) {
    for (long long Y = std::max(0LL, (long long)P.Y - Reach); Y <= std::min<long long>(H - 1, (long long)P.Y + Reach);
         ++Y)
      for (long long X = std::max(0LL, (long long)P.X - Reach); X <= std::min<long long>(W - 1, (long long)P.X + Reach);
           ++X)
        if (Image[std::size_t(Y) * W + std::size_t(X)] == White) return;
    RC_FAIL(std::string(What) + " left no dab near " + Text(P));
  }

  // A run's dabs sit one pixel apart along its longer axis, each within half a pixel of the
  // segment: wherever the segment crosses the bitmap, some dab shows within two pixels of it.
  void ExpectShowsAlong(const TSegment& S, const char* What) {
    const long double DX = (long double)S.To.X - S.From.X, DY = (long double)S.To.Y - S.From.Y;
    const long double Steps = std::max(std::abs(DX), std::abs(DY));
    // The part of the segment at least a pixel inside the bitmap, as a range of steps.
    long double T0 = 0, T1 = 1;
    const auto Keep = [&](long double From, long double D, long double Lo, long double Hi) {
      if (D == 0) {
        if (From < Lo || From > Hi) T1 = -1;
        return;
      }
      long double A = (Lo - From) / D, B = (Hi - From) / D;
      if (A > B) std::swap(A, B);
      T0 = std::max(T0, A);
      T1 = std::min(T1, B);
    };
    Keep(S.From.X, DX, 1, W - 2);
    Keep(S.From.Y, DY, 1, H - 2);
    if (T0 > T1) return;
    for (long double I = std::ceil(T0 * Steps); I <= std::floor(T1 * Steps); ++I) {
      const long double T = Steps == 0 ? 0 : I / Steps;
      const TPoint P(int(std::lround(S.From.X + T * DX)), int(std::lround(S.From.Y + T * DY)));
      ExpectWhiteNear(P, 2, What);
    }
  }

  void ExpectWholeImage(const char* When) {
    RC_ASSERT(Bitmap->Width() == W);
    RC_ASSERT(Bitmap->Height() == H);
    for (int Y = 0; Y < H; ++Y) {
      Bitmap->ReadRow(Y, 0, W, Row.data());
      if (std::memcmp(Row.data(), &Image[std::size_t(Y) * W], std::size_t(W) * sizeof(TIEPixel)) == 0) continue;
      for (int X = 0; X < W; ++X)
        if (Row[std::size_t(X)] != Image[std::size_t(Y) * W + std::size_t(X)])
          RC_FAIL(std::string("pixel changed where no action may change it, found at ") + When + ": " + Text({X, Y}));
    }
  }

  // The image as the window must show it: with the open stroke laid over it. The stroke's
  // pixels are the brush tool's, random spray; they must be white and lie where the stroke's runs
  // may paint.
  const TIEPixel* ShownImage() {
    if (!Open) return Image.data();
    Composed = Image;
    const TRect Bounds = Iv->BrushTool->Stroke().Bounds().Intersected({0, 0, W, H});
    std::vector<TSpan> May;
    for (const TSegment& S : Stroke) {
      const std::vector<TSpan> More = Dabs.SegmentSpans(S);
      May.insert(May.end(), More.begin(), More.end());
    }
    ShownStroke.clear();
    ShownStrokeFor = StrokeSerial;
    for (int Y = Bounds.Top; Y < Bounds.Bottom; ++Y) {
      TIEPixel* Out = &Composed[std::size_t(Y) * W];
      Iv->BrushTool->Stroke().OverlayRow(Y, Bounds.Left, Bounds.Right, Out + Bounds.Left);
      const TIEPixel* Under = &Image[std::size_t(Y) * W];
      for (int X = Bounds.Left; X < Bounds.Right; ++X) {
        if (Out[X] == Under[X]) continue;
        const bool Allowed = std::any_of(May.begin(), May.end(),
                                         [&](const TSpan& S) { return S.Y == Y && X >= S.X0 && X < S.X1; });
        if (Out[X] != White || !Allowed) RC_FAIL("the open stroke shows a pixel it may not paint at " + Text({X, Y}));
        ShownStroke.push_back(std::size_t(Y) * W + std::size_t(X));
      }
    }
    return Composed.data();
  }

  // What the window shows now, read back from its backing store, not painted anew: every repaint
  // the actions needed has happened. Each device pixel must show the image as the model maps it,
  // or the background beside the image (see boxreference.h).
  void ExpectScreenShowsImage() {
    if (View.ViewW() <= 0 || View.ViewH() <= 0) return;
    // Moves and wheel turns are shown with the next frame: the window is read once it is.
    QElapsedTimer Waited;
    Waited.start();
    while (Iv->FramePending() && Waited.elapsed() < 5000) QTest::qWait(1);
    if (Iv->FramePending()) RC_FAIL("a frame never came");
    QCoreApplication::processEvents();
    // The store itself, in device pixels at any scale: a grab of the window comes back in logical ones.
    QBackingStore* Store = Form->backingStore();
    QPaintDevice* Device = Store ? Store->paintDevice() : nullptr;
    if (!Device || Device->devType() != QInternal::Image) RC_FAIL("the window could not be read back");
    const QImage& Whole = *static_cast<QImage*>(Device);
    const qreal Ratio = Iv->devicePixelRatioF();
    const QPoint At = Iv->mapTo(Form, QPoint(0, 0));
    const QImage Shown = Whole.copy(int(std::lround(At.x() * Ratio)), int(std::lround(At.y() * Ratio)), View.ViewW(), View.ViewH());
    if (Shown.width() != View.ViewW() || Shown.height() != View.ViewH() || Whole.width() < View.ViewW() ||
        Whole.height() < View.ViewH())
      RC_FAIL("the window could not be read back: " + Text({Whole.width(), Whole.height()}) + " for a view of " +
              Text({View.ViewW(), View.ViewH()}));
    const TIEPixel Around = PixelOf(Iv->Background());
    const int Width = View.ViewW();
    const TIEPixel* Source = ShownImage();
    const auto Rows0 = [Source, this](int Y) { return Source + std::size_t(Y) * W; };
    // The zoomed-out levels are kept while the image stays as it was; an open stroke changes it.
    std::optional<TBoxReference> Fresh;
    if (Open) {
      Fresh.emplace(W, H, Rows0);
    } else if (!Kept || KeptFor != ImageVersion) {
      Kept.emplace(W, H, Rows0);
      KeptFor = ImageVersion;
    }
    TBoxReference& Screen = Open ? *Fresh : *Kept;
    std::vector<TIEPixel> Nearest(static_cast<std::size_t>(Width)), Mean(static_cast<std::size_t>(Width));
    // Device rows that show the same bitmap row (or none) expect the same pixels.
    long long NearestFor = std::numeric_limits<long long>::min();
    for (int Y = 0; Y < Shown.height(); ++Y) {
      const int BY = Rows[std::size_t(Y)];
      const long long Key = BY >= 0 && BY < H ? BY : -1LL << 40;
      if (Key != NearestFor) {
        Screen.ScreenRow(100, Columns, BY, BY, Around, Nearest.data());
        NearestFor = Key;
      }
      const auto* Line = reinterpret_cast<const QRgb*>(Shown.constScanLine(Y));
      const std::size_t Bytes = std::size_t(Width) * sizeof(TIEPixel);
      // Zoomed out, only the mean: the view filters below 100 %.
      const std::vector<TIEPixel>* Want = &Nearest;
      if (View.Zoom() < 100) {
        Screen.ScreenRow(double(View.Zoom()), Columns, BY, Rows[std::size_t(Y) + 1], Around, Mean.data());
        Want = &Mean;
      }
      if (std::memcmp(Line, Want->data(), Bytes) == 0) continue;
      for (int X = 0; X < Width; ++X)
        if (Line[X] != (*Want)[std::size_t(X)])
          RC_FAIL("the window shows a stale pixel at " + Text({X, Y}) + ", bitmap " +
                  Text({Columns[std::size_t(X)], BY}) + (View.Zoom() < 100 ? ", zoomed out" : ""));
    }
  }

  // --- The view's mapping ---

  // The bitmap pixels the view shows, as the view reports them, once they match the model.
  TRect VisibleRect() const {
    const TRect Program = Iv->VisibleBitmapRect();
    const std::vector<TRect> Model = View.VisibleRects();
    if (std::find(Model.begin(), Model.end(), Program) != Model.end()) return Program;
    std::ostringstream Out;
    Out << "the view shows bitmap rectangle (" << Program.Left << ", " << Program.Top << ", " << Program.Right << ", "
        << Program.Bottom << "), the model (" << Model.front().Left << ", " << Model.front().Top << ", "
        << Model.front().Right << ", " << Model.front().Bottom << ")";
    RC_FAIL(Out.str());
  }

  // The zoom, the scroll or the view's size may have changed: the view's every device column
  // and row, a few beyond them, its visible rectangle and (where the model says the view moved)
  // the window must match the model.
  void ViewChanged(const char* When, bool ReadWindow = true) {
    View.Resize(Device(Iv->width()), Device(Iv->height()));
    if (Iv->Zoom() != View.Zoom())
      RC_FAIL(std::string("zoom ") + std::to_string(Iv->Zoom()) + " %, the model " + std::to_string(View.Zoom()) +
              " % (" + When + ")");
    for (long long X : {-(1LL << 30), -7LL, -1LL, (long long)View.ViewW(), View.ViewW() + 5LL, 1LL << 30})
      Pick(View.Column(X), Iv->XScr2Bmp(int(X), false), "column", X);
    for (long long Y : {-(1LL << 30), -7LL, -1LL, (long long)View.ViewH(), View.ViewH() + 5LL, 1LL << 30})
      Pick(View.Row(Y), Iv->YScr2Bmp(int(Y), false), "row", Y);
    // One more each: zoomed out, a device pixel reaches to where the next one starts.
    Columns.resize(std::size_t(View.ViewW()) + 1);
    for (int X = 0; X <= View.ViewW(); ++X)
      Columns[std::size_t(X)] = Pick(View.Column(X), Iv->XScr2Bmp(X, false), "column", X);
    Rows.resize(std::size_t(View.ViewH()) + 1);
    for (int Y = 0; Y <= View.ViewH(); ++Y) Rows[std::size_t(Y)] = Pick(View.Row(Y), Iv->YScr2Bmp(Y, false), "row", Y);
    VisibleRect();
    if (ReadWindow) ExpectScreenShowsImage();
  }

  void ExpectState() {
    if (Form->FLinePoint1 != Latest || Form->FLinePoint2 != Previous)
      RC_FAIL("anchors " + Text(Form->FLinePoint1) + " " + Text(Form->FLinePoint2) + ", model " + Text(Latest) + " " +
              Text(Previous));
    RC_ASSERT(Iv->Proc->AutoUndo);
    RC_ASSERT(Iv->Zoom() == View.Zoom());
    RC_ASSERT(Iv->Proc->CanUndo() == Undo.has_value());
    RC_ASSERT(Iv->Proc->CanRedo() == Redo.has_value());
    RC_ASSERT(Iv->BrushTool->Painting() == Open);
  }

  TForm5* Form;
  TImageEnView* Iv;
  TCounters& Counters;
  long long Done = 0;  // actions in this run
  TIEBitmap* Bitmap = nullptr;
  int W = 0, H = 0;
  TDabReach Dabs;

  TPoint Latest, Previous;  // the anchor pair
  TViewModel View;
  // The bitmap column and row of each device column and row, the model's (the view's where the
  // model allows either of two).
  std::vector<int> Columns, Rows;
  long long WheelRest = 0;  // wheel delta short of a notch
  bool Open = false;        // the user's stroke, not yet merged
  std::optional<TPoint> Pending;  // a press off the image whose drag has painted nothing yet
  std::vector<TSegment> Stroke;
  TPoint Last;
  std::vector<TIEPixel> Image;  // what the bitmap must hold
  std::optional<TDelta> Undo, Redo;

  std::vector<TPoint> Stamps;  // the stamps this action's circle must make
  std::vector<TIEPixel> Composed;  // the image with the open stroke over it
  long long ImageVersion = 0;      // counts the model image's changes
  std::optional<TBoxReference> Kept;  // its zoomed-out levels, as of KeptFor
  long long KeptFor = -1;
  long long StrokeSerial = 0;      // counts the open stroke's changes
  // The pixels the window last showed the open stroke changing, in order, and when.
  std::vector<std::size_t> ShownStroke;
  long long ShownStrokeFor = -1;
  std::vector<TIEPixel> Row;
};
