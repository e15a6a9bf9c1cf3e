// Random runs of user actions, sent as real Qt events into the real form and checked after every
// action against a small reference model: the anchor pair, the zoom, the open stroke, the undo and
// redo entries, and the pixels each action may change. Failing runs shrink to a short case.
//
// BRISVANE_ACTIONS sets how many actions to run (about; whole runs); RC_PARAMS is rapidcheck's own
// (seed=..., max_size=... for run length). BRISVANE_REPORT_EVERY prints rate and memory.
#include <rapidcheck.h>

#include <QKeyEvent>
#include <QScreen>
#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "support/formfixture.h"
#include "support/referencecircle.h"

namespace {

constexpr TIEPixel White = 0xFFFFFFFF;

// Where an action happens, resolved against the form as it is at that moment, so that a shrunk
// run still aims at the same kind of place.
struct TWhere {
  enum TKind { InView, Origin, BitmapEdge, Far } Kind = InView;
  int A = 0;
  int B = 0;
};

struct TAction {
  // A double click's second press comes as a double-click event, which a widget takes as a press.
  enum TKind { Press, DoubleClick, Move, Release, Wheel, Resize, MoveWindow, Key } Kind = Press;
  TWhere Where;
  int Keys = 0;                 // Qt::KeyboardModifiers
  int Button = Qt::LeftButton;  // the button of a press or release; Move: the buttons held
  int Value = 0;                // wheel delta, width, window x, key code
  int Value2 = 0;               // height, window y
};

const char* KeysName(int Keys) {
  switch (Keys) {
    case Qt::NoModifier:
      return "plain";
    case Qt::ControlModifier:
      return "Ctrl";
    case Qt::AltModifier:
      return "Alt";
    case Qt::ControlModifier | Qt::AltModifier:
      return "Ctrl+Alt";
    case Qt::ShiftModifier:
      return "Shift";
    case Qt::ControlModifier | Qt::ShiftModifier:
      return "Ctrl+Shift";
    case Qt::AltModifier | Qt::ShiftModifier:
      return "Alt+Shift";
    default:
      return "?";
  }
}

std::ostream& operator<<(std::ostream& Out, const TWhere& W) {
  static const char* const Names[] = {"InView", "Origin", "BitmapEdge", "Far"};
  return Out << Names[W.Kind] << "(" << W.A << ", " << W.B << ")";
}

std::ostream& operator<<(std::ostream& Out, const TAction& A) {
  switch (A.Kind) {
    case TAction::Press:
      return Out << "Press(" << A.Button << ", " << KeysName(A.Keys) << ", " << A.Where << ")";
    case TAction::DoubleClick:
      return Out << "DoubleClick(" << A.Button << ", " << KeysName(A.Keys) << ", " << A.Where << ")";
    case TAction::Move:
      return Out << "Move(held " << A.Button << ", " << KeysName(A.Keys) << ", " << A.Where << ")";
    case TAction::Release:
      return Out << "Release(" << A.Button << ", " << KeysName(A.Keys) << ", " << A.Where << ")";
    case TAction::Wheel:
      return Out << "Wheel(" << A.Value << ")";
    case TAction::Resize:
      return Out << "Resize(" << A.Value << ", " << A.Value2 << ")";
    case TAction::MoveWindow:
      return Out << "MoveWindow(" << A.Value << ", " << A.Value2 << ")";
    case TAction::Key:
      return Out << "Key(" << KeysName(A.Keys) << "+" << QKeySequence(A.Value).toString().toStdString() << ")";
  }
  return Out;
}

void showValue(const TAction& A, std::ostream& Out) { Out << A; }

namespace gen = rc::gen;

rc::Gen<int> GenKeys() {
  return gen::weightedElement<int>({{6, Qt::NoModifier},
                                    {5, Qt::ControlModifier},
                                    {5, Qt::AltModifier},
                                    {2, Qt::ControlModifier | Qt::AltModifier},
                                    {1, Qt::ShiftModifier},
                                    {1, Qt::ControlModifier | Qt::ShiftModifier},
                                    {1, Qt::AltModifier | Qt::ShiftModifier}});
}

rc::Gen<TWhere> GenWhere() {
  const auto Make = [](TWhere::TKind Kind) { return [Kind](int A, int B) { return TWhere{Kind, A, B}; }; };
  return gen::weightedOneOf<TWhere>({
      // Permille of the view's size, a little beyond it on every side.
      {10, gen::apply(Make(TWhere::InView), gen::inRange(-50, 1051), gen::inRange(-50, 1051))},
      // Logical pixels about the view's top-left corner.
      {2, gen::apply(Make(TWhere::Origin), gen::inRange(-3, 4), gen::inRange(-3, 4))},
      // Near a bitmap edge: 0..4 about the left or top one, 5..9 about the right or bottom one, 10 the middle.
      {3, gen::apply(Make(TWhere::BitmapEdge), gen::inRange(0, 11), gen::inRange(0, 11))},
      // ±3·10^(|A|-1) logical pixels: up to far beyond the range of int.
      {2, gen::apply(Make(TWhere::Far), gen::inRange(-10, 11), gen::inRange(-10, 11))},
  });
}

rc::Gen<TAction> GenAction() {
  const auto Mouse = [](TAction::TKind Kind) {
    return [Kind](TWhere W, int Keys, int Button) {
      TAction A;
      A.Kind = Kind;
      A.Where = W;
      A.Keys = Keys;
      A.Button = Button;
      return A;
    };
  };
  const auto Sized = [](TAction::TKind Kind) {
    return [Kind](int V, int V2) {
      TAction A;
      A.Kind = Kind;
      A.Value = V;
      A.Value2 = V2;
      return A;
    };
  };
  const auto Button = gen::weightedElement<int>({{12, Qt::LeftButton}, {1, Qt::RightButton}, {1, Qt::MiddleButton}});
  const auto Wheel = gen::weightedOneOf<int>({
      {6, gen::map(gen::inRange(-6, 7), [](int N) { return N * 120; })},
      {2, gen::inRange(-119, 120)},                                             // fine wheels add up to a notch
      {2, gen::map(gen::inRange(-2000, 2001), [](int N) { return N * 120; })},  // far past either bound
      {1, gen::element(std::numeric_limits<int>::max(), std::numeric_limits<int>::min())},
  });
  const auto KeyCode = gen::weightedElement<int>({{8, Qt::Key_Z},
                                                  {6, Qt::Key_Y},
                                                  {1, Qt::Key_Backspace},
                                                  {1, Qt::Key_A},
                                                  {1, Qt::Key_Escape},
                                                  {1, Qt::Key_Delete},
                                                  {1, Qt::Key_Space},
                                                  {1, Qt::Key_Control},
                                                  {1, Qt::Key_Alt}});
  return gen::weightedOneOf<TAction>({
      {24, gen::apply(Mouse(TAction::Press), GenWhere(), GenKeys(), Button)},
      {3, gen::apply(Mouse(TAction::DoubleClick), GenWhere(), GenKeys(), Button)},
      {24, gen::apply(Mouse(TAction::Move), GenWhere(), GenKeys(),
                      gen::weightedElement<int>({{6, Qt::LeftButton}, {1, Qt::NoButton}}))},
      {18, gen::apply(Mouse(TAction::Release), GenWhere(), GenKeys(), Button)},
      {8, gen::apply([Sized](int Delta) { return Sized(TAction::Wheel)(Delta, 0); }, Wheel)},
      {2, gen::weightedOneOf<TAction>({
              {2, gen::apply(Sized(TAction::Resize), gen::inRange(1, 9), gen::inRange(1, 40))},
              {3, gen::apply(Sized(TAction::Resize), gen::inRange(100, 1700), gen::inRange(36, 1100))},
              {1, gen::apply(Sized(TAction::Resize), gen::inRange(1700, 4001), gen::inRange(1000, 2501))},
          })},
      {1, gen::apply(Sized(TAction::MoveWindow), gen::inRange(-500, 3000), gen::inRange(-500, 2000))},
      {12, gen::apply(
               [](int Code, int Keys) {
                 TAction A;
                 A.Kind = TAction::Key;
                 A.Value = Code;
                 A.Keys = Keys;
                 return A;
               },
               KeyCode,
               gen::weightedElement<int>({{8, Qt::ControlModifier},
                                          {2, Qt::ControlModifier | Qt::ShiftModifier},
                                          {1, Qt::NoModifier},
                                          {1, Qt::AltModifier},
                                          {1, Qt::AltModifier | Qt::ShiftModifier},
                                          {1, Qt::ControlModifier | Qt::AltModifier}}))},
  });
}

// Pixels as the entry holds them, by index, where they differ from the current image.
using TDelta = std::unordered_map<std::size_t, TIEPixel>;

struct TSegment {
  TPoint From, To;
};

struct TSpan {
  int Y, X0, X1;  // [X0, X1) of row Y, inside the bitmap
};

std::string Text(TPoint P) {
  std::ostringstream Out;
  Out << "(" << P.X << ", " << P.Y << ")";
  return Out.str();
}

struct TCounters {
  long long Actions = 0;
  long long Runs = 0;
  long long NextReport = 0;
  long long ReportEvery = 0;
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};

long long StatusKiB(const char* Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind(Field, 0) == 0) return std::atoll(Line.c_str() + std::strlen(Field) + 1);
  return -1;
}

void Report(const TCounters& C) {
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - C.Start).count();
  std::printf("actions %lld  runs %lld  %.0f actions/s  VmHWM %lld MiB  VmRSS %lld MiB\n", C.Actions, C.Runs,
              C.Actions / std::max(Seconds, 1e-9), StatusKiB("VmHWM:") / 1024, StatusKiB("VmRSS:") / 1024);
  std::fflush(stdout);
}

// The form, a reference model of it, and the checks that hold between them after every action.
class TModelRun {
 public:
  TModelRun(TForm5* AForm, TCounters& ACounters) : Form(AForm), Iv(AForm->Iv), Counters(ACounters) {
    Bitmap = Iv->GetLayer(0)->Bitmap;
    W = Bitmap->Width();
    H = Bitmap->Height();
    RC_ASSERT(W == 1920);
    RC_ASSERT(H == 1080);
    Image.assign(std::size_t(W) * H, PixelOf(StartBlue));
    Row.resize(std::size_t(W));
    Iv->BrushTool->OnStartPainting = [this](int X, int Y) { Stamps.push_back({X, Y}); };
    ExpectWholeImage("start-up");
  }
  ~TModelRun() { Iv->BrushTool->OnStartPainting = nullptr; }

  void Run(const TAction& A) {
    Stamps.clear();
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
    }
    if (A.Kind != TAction::Press && A.Kind != TAction::DoubleClick) RequireStamps({});
    // Paints what the action damaged, through the widget's own paint path.
    QCoreApplication::processEvents();
    ExpectState();
    ++Counters.Actions;
    // Counted within the run, so that a shrunk run is checked at the same points.
    if (++Done % 64 == 0) {
      ExpectWholeImage("every 64 actions");
      ExpectScreenShowsImage();
    }
    if (Counters.ReportEvery > 0 && Counters.Actions >= Counters.NextReport) {
      Counters.NextReport += Counters.ReportEvery;
      Report(Counters);
    }
  }

  void Finish() {
    ExpectWholeImage("end of run");
    ExpectScreenShowsImage();
  }

 private:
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
        return {Iv->Transform().XBmp2Scr(Near(Where.A, W)) / Ratio, Iv->Transform().YBmp2Scr(Near(Where.B, H)) / Ratio};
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

  // The bitmap pixel under a logical position of the view: device pixel ⌊x·scale + ½⌋, held
  // within ±2^30, then the view's mapping.
  TPoint BitmapPointAt(QPointF At) const {
    const qreal Ratio = Iv->devicePixelRatioF();
    const auto Device = [Ratio](qreal V) {
      return int(std::clamp<long double>(std::floor((long double)V * Ratio + 0.5L), -(1 << 30), 1 << 30));
    };
    return {Iv->XScr2Bmp(Device(At.x()), false), Iv->YScr2Bmp(Device(At.y()), false)};
  }

  // --- The model ---

  static bool IsUnset(TPoint P) { return P.X == 0 && P.Y == 0; }

  // The brush is round, size 3: that covers the whole 3 x 3 square about its centre.
  bool DabReachesBitmap(TPoint P) const { return P.X >= -1 && P.X <= W && P.Y >= -1 && P.Y <= H; }

  void SaveUndo(bool ClearRedo) {
    Undo.emplace();
    if (ClearRedo) Redo.reset();
  }

  void DoPress(const TAction& A) {
    const QPointF At = Resolve(A.Where);
    const TPoint P = BitmapPointAt(At);
    const bool Begins = A.Button == Qt::LeftButton && DabReachesBitmap(P);
    enum { Nothing, Line, Circle } Draw = Nothing;
    TRect Shown;
    if (Begins) {
      // Any open stroke is dropped unmerged; the press records an entry of the image as it is.
      Stroke = {TSegment{P, P}};
      Last = P;
      Open = true;
      SaveUndo(true);
      const bool Ctrl = A.Keys & Qt::ControlModifier, Alt = A.Keys & Qt::AltModifier;
      if (Ctrl || Alt) {
        const bool P1Unset = IsUnset(Latest), P2Unset = IsUnset(Previous);
        if (P1Unset && P2Unset) {
          Latest = P;
        } else if (!P1Unset) {
          Previous = Latest;
          Latest = P;
          Draw = Ctrl ? Line : Circle;
        }
      } else {
        Latest = P;
        Previous = {};
      }
      Shown = Iv->VisibleBitmapRect();
    }
    SendMouse(A.Kind == TAction::DoubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, At,
              Qt::MouseButton(A.Button), Qt::MouseButton(A.Button), Qt::KeyboardModifiers(A.Keys));
    switch (Draw) {
      case Nothing:
        RequireStamps({});
        break;
      case Line:
        // The program's own stroke records its entry too, and ends the press's stroke.
        RequireStamps({Latest});
        SaveUndo(true);
        Open = false;
        Changed(SegmentSpans({Latest, Previous}), "Ctrl stroke");
        ExpectShowsAlong({Latest, Previous}, "Ctrl stroke");
        break;
      case Circle: {
        const long double DX = (long double)Latest.X - Previous.X, DY = (long double)Latest.Y - Previous.Y;
        // The distance is a double before it is truncated, as the program has it.
        const int Radius = SaturateToInt(std::trunc(double(std::sqrt(DX * DX + DY * DY))));
        ExpectCircleStamps(Previous, Radius, Shown);
        // One entry for the whole circle, recorded before it; redo is left alone.
        SaveUndo(false);
        // A circle that stamps nothing leaves the press's stroke open.
        if (!Stamps.empty()) Open = false;
        std::vector<TSpan> Spans;
        for (TPoint S : Stamps) Box(S, Spans);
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
    if (Open && (Held & Qt::LeftButton)) {
      Stroke.push_back({Last, P});
      Last = P;
    }
    SendMouse(QEvent::MouseMove, At, Qt::NoButton, Held, Qt::KeyboardModifiers(A.Keys));
  }

  void DoRelease(const TAction& A) {
    const QPointF At = Resolve(A.Where);
    SendMouse(QEvent::MouseButtonRelease, At, Qt::MouseButton(A.Button), Qt::NoButton, Qt::KeyboardModifiers(A.Keys));
    if (A.Button == Qt::LeftButton && Open) {
      Open = false;
      std::vector<TSpan> Spans;
      for (const TSegment& S : Stroke) {
        const std::vector<TSpan> More = SegmentSpans(S);
        Spans.insert(Spans.end(), More.begin(), More.end());
      }
      Changed(Spans, "release");
      for (const TSegment& S : Stroke) ExpectShowsAlong(S, "released stroke");
    }
  }

  void DoWheel(int Delta) {
    WheelRest += Delta;
    const long long Notches = WheelRest / 120;
    WheelRest -= Notches * 120;
    // Each notch is 20 % of the current zoom, rounded, at least one point, within 1 % .. 10000 %.
    for (long long I = 0; I < std::min<long long>(std::abs(Notches), 1000000); ++I) {
      const double Step = std::max(1.0, std::round(Zoom * 20 / 100));
      Zoom = std::clamp(Notches > 0 ? Zoom - Step : Zoom + Step, 1.0, 10000.0);
      if (Zoom == 1 || Zoom == 10000) break;
    }
    Send::Wheel(Iv, Delta);
  }

  void DoKey(const TAction& A) {
    QKeyEvent Probe(QEvent::KeyPress, A.Value, Qt::KeyboardModifiers(A.Keys));
    const bool IsUndo = Probe.matches(QKeySequence::Undo);
    const bool IsRedo =
        !IsUndo && (Probe.matches(QKeySequence::Redo) || (A.Keys == Qt::ControlModifier && A.Value == Qt::Key_Y));
    Send::Key(Iv, A.Value, Qt::KeyboardModifiers(A.Keys));
    if (!IsUndo && !IsRedo) return;
    // The open stroke is dropped, not merged onto the other image.
    Open = false;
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
    // Exact image back: every pixel, not only those the entry held.
    ExpectWholeImage(IsUndo ? "undo" : "redo");
  }

  // --- Pixels ---

  void Clip(int Y, long double X0, long double X1, std::vector<TSpan>& Out) const {
    if (Y < 0 || Y >= H) return;
    const int L = int(std::max<long double>(0, std::ceil(X0)));
    const int R = int(std::min<long double>(W, std::floor(X1) + 1));
    if (L < R) Out.push_back({Y, L, R});
  }

  void Box(TPoint P, std::vector<TSpan>& Out) const {
    for (long long Y = (long long)P.Y - 1; Y <= (long long)P.Y + 1; ++Y)
      if (Y >= 0 && Y < H) Clip(int(Y), (long double)P.X - 1, (long double)P.X + 1, Out);
  }

  // What a straight run of 3 x 3 dabs may cover: dab centres lie within half a pixel of the segment
  // on each axis, so a covered pixel lies within 1.5 of some point of it on both axes at once.
  std::vector<TSpan> SegmentSpans(const TSegment& S) const {
    std::vector<TSpan> Out;
    const long double FX = S.From.X, FY = S.From.Y, DX = (long double)S.To.X - S.From.X,
                      DY = (long double)S.To.Y - S.From.Y;
    const long double Reach = 1.5L + 1e-9L;
    const long double Top = std::max<long double>(0, std::min(FY, FY + DY) - 2);
    const long double Bottom = std::min<long double>(H - 1, std::max(FY, FY + DY) + 2);
    for (long double Y = std::ceil(Top); Y <= Bottom; ++Y) {
      long double T0 = 0, T1 = 1;
      if (DY == 0) {
        if (std::abs(Y - FY) > Reach) continue;
      } else {
        T0 = (Y - Reach - FY) / DY;
        T1 = (Y + Reach - FY) / DY;
        if (T0 > T1) std::swap(T0, T1);
        T0 = std::max<long double>(T0, 0);
        T1 = std::min<long double>(T1, 1);
        if (T0 > T1) continue;
      }
      const long double XA = FX + T0 * DX, XB = FX + T1 * DX;
      Clip(int(Y), std::min(XA, XB) - Reach, std::max(XA, XB) + Reach, Out);
    }
    return Out;
  }

  // The action may have changed these pixels, and only to the brush's white: take them into the
  // model, and into the undo and redo entries as they were before.
  void Changed(const std::vector<TSpan>& Spans, const char* What) {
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
      }
    }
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

  // What the window shows now, read back from its backing store, not painted anew: every repaint
  // the actions needed has happened. An open stroke lies over the image, so it waits for the next.
  void ExpectScreenShowsImage() {
    if (Open || Iv->devicePixelRatioF() != 1 || Iv->width() <= 0 || Iv->height() <= 0) return;
    const QImage Shown = Form->screen()->grabWindow(Form->winId(), 0, 0, Iv->width(), Iv->height()).toImage();
    if (Shown.width() != Iv->width() || Shown.height() != Iv->height()) RC_FAIL("the window could not be read back");
    std::vector<int> Column(std::size_t(Shown.width()));
    for (int X = 0; X < Shown.width(); ++X) Column[std::size_t(X)] = Iv->XScr2Bmp(X, false);
    const TIEPixel Around = PixelOf(Iv->Background());
    for (int Y = 0; Y < Shown.height(); ++Y) {
      const int BY = Iv->YScr2Bmp(Y, false);
      const auto* Line = reinterpret_cast<const QRgb*>(Shown.constScanLine(Y));
      for (int X = 0; X < Shown.width(); ++X) {
        const int BX = Column[std::size_t(X)];
        const bool Inside = BX >= 0 && BX < W && BY >= 0 && BY < H;
        const TIEPixel Expected = Inside ? Image[std::size_t(BY) * W + std::size_t(BX)] : Around;
        if (Line[X] != Expected)
          RC_FAIL("the window shows a stale pixel at " + Text({X, Y}) + ", bitmap " + Text({BX, BY}));
      }
    }
  }

  // --- Stamps ---

  void RequireStamps(const std::vector<TPoint>& Expected) {
    if (Stamps == Expected) return;
    std::string Got;
    for (TPoint P : Stamps) Got += Text(P) + " ";
    std::string Want;
    for (TPoint P : Expected) Want += Text(P) + " ";
    RC_FAIL("program stamps [" + Got + "], expected [" + Want + "]");
  }

  // The dotted circle stamps every third step of the octant walk, mirrored eightfold, where the
  // view shows the bitmap. Walked step by step for radii the test can afford; past that each
  // stamp must at least lie on the circle and in view.
  void ExpectCircleStamps(TPoint C, int Radius, const TRect& Shown) {
    if (Radius <= 1 << 17) {
      RequireStamps(ReferenceStamps(C.X, C.Y, Radius, Shown));
      return;
    }
    for (TPoint P : Stamps) {
      const long double DX = (long double)P.X - C.X, DY = (long double)P.Y - C.Y;
      if (!Shown.Contains(P.X, P.Y) || std::abs(std::sqrt(DX * DX + DY * DY) - Radius) > 1)
        RC_FAIL("circle stamp off the circle or out of view: " + Text(P));
    }
  }

  void ExpectState() {
    if (Form->FLinePoint1 != Latest || Form->FLinePoint2 != Previous)
      RC_FAIL("anchors " + Text(Form->FLinePoint1) + " " + Text(Form->FLinePoint2) + ", model " + Text(Latest) + " " +
              Text(Previous));
    RC_ASSERT(Iv->Proc->AutoUndo);
    RC_ASSERT(Iv->Zoom() == Zoom);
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

  TPoint Latest, Previous;  // the anchor pair
  double Zoom = 100;
  long long WheelRest = 0;  // wheel delta short of a notch
  bool Open = false;        // the user's stroke, not yet merged
  std::vector<TSegment> Stroke;
  TPoint Last;
  std::vector<TIEPixel> Image;  // what the bitmap must hold
  std::optional<TDelta> Undo, Redo;

  std::vector<TPoint> Stamps;  // the program's StartPainting calls during this action
  std::vector<TIEPixel> Row;
};

long long EnvNumber(const char* Name, long long Default) {
  const QByteArray Value = qgetenv(Name);
  return Value.isEmpty() ? Default : Value.toLongLong();
}

class RandomActionsTest : public FormFixture {};

}  // namespace

TEST_F(RandomActionsTest, EveryActionKeepsTheModelsPromises) {
  const long long Target = EnvNumber("BRISVANE_ACTIONS", 2000);
  TCounters Counters;
  Counters.ReportEvery = EnvNumber("BRISVANE_REPORT_EVERY", 0);
  Counters.NextReport = Counters.ReportEvery;
  if (qEnvironmentVariableIsEmpty("RC_PARAMS")) {
    // A fixed seed by default, so the suite repeats; runs of up to 400 actions, about 100 on average.
    const long long Runs = std::max(1LL, (Target + 99) / 100);
    qputenv("RC_PARAMS", QByteArray("seed=20261221 max_size=400 max_success=") + QByteArray::number(Runs));
  }
  const bool Passed = rc::check("random user actions against the model", [&] {
    const auto Actions = *gen::container<std::vector<TAction>>(GenAction());
    const auto SpraySeed = *gen::arbitrary<std::uint32_t>();
    Restart();
    Iv->BrushTool->SprayGenerator.Seed(SpraySeed);
    TModelRun Model(Form, Counters);
    for (const TAction& A : Actions) Model.Run(A);
    Model.Finish();
    ++Counters.Runs;
  });
  EXPECT_TRUE(Passed);
  Report(Counters);
}
