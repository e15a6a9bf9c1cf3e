// SPDX-License-Identifier: MIT
// Every user action, sent as Qt events into the real form, with each allocation of the pixel core
// failing in turn: only that one, or that one and every one after it. Once memory is back the
// image is as it was or as the action leaves it with memory to spare, undo and redo give back
// exact images, the window shows the image, and the next action works.
#include <QBackingStore>
#include <QElapsedTimer>
#include <cstring>
#include <optional>
#include <sstream>

#include "support/boxreference.h"
#include "support/formfixture.h"
#include "support/shortage.h"

namespace {

constexpr std::uint64_t Seed = 2027;
using TImage = std::vector<TIEPixel>;

struct TCase;

class OutOfMemoryTest : public FormFixture, public ::testing::WithParamInterface<TCase> {
 public:
  // For the table's rows.
  using FormFixture::Click;
  using FormFixture::Drag;
  using FormFixture::Keys;
  void Wheel(int Delta) {
    FormFixture::Wheel(Delta);
    QCoreApplication::processEvents();
  }

 protected:
  TIEBitmap& Bitmap() const { return *Iv->GetLayer(0)->Bitmap; }

  TImage Image() const {
    const TIEBitmap& B = Bitmap();
    TImage Out(std::size_t(B.Width()) * std::size_t(B.Height()));
    for (int Y = 0; Y < B.Height(); ++Y)
      B.ReadRow(Y, 0, B.Width(), Out.data() + std::size_t(Y) * std::size_t(B.Width()));
    return Out;
  }

  // A fresh form whose spray draws the same dots every time.
  void Fresh() {
    Restart();
    Iv->BrushTool->SprayGenerator.Seed(Seed);
  }

  // Where the window's pixels differ from the image alone (no stroke may be open), worked out the
  // plain way from the view's mapping (zoomed out, Reference holds the means); empty when they do not.
  std::string ScreenFault(const TBoxReference* Reference) const {
    if (Iv->BrushTool->Painting()) return "a stroke is still open";
    QBackingStore* Store = Form->backingStore();
    QPaintDevice* Device = Store ? Store->paintDevice() : nullptr;
    if (!Device || Device->devType() != QInternal::Image) return "the window cannot be read back";
    const QImage& Window = *static_cast<QImage*>(Device);
    const QPoint At = Iv->mapTo(Form, QPoint(0, 0));
    const TIEViewTransform& T = Iv->Transform();
    const TIEPixel Around = PixelOf(Iv->Background());
    TImage Row(std::size_t(Bitmap().Width()));
    for (int Y = 0; Y < T.ViewHeight(); ++Y) {
      const auto* Shown = reinterpret_cast<const TIEPixel*>(Window.constScanLine(At.y() + Y)) + At.x();
      const int BY = T.YScr2Bmp(Y);
      if (!Reference && BY >= 0 && BY < Bitmap().Height()) Bitmap().ReadRow(BY, 0, Bitmap().Width(), Row.data());
      for (int X = 0; X < T.ViewWidth(); ++X) {
        TIEPixel Want = Around;
        if (Reference) {
          Want = Reference->Screen(T, X, Y, Around);
        } else if (const int BX = T.XScr2Bmp(X);
                   BX >= 0 && BX < Bitmap().Width() && BY >= 0 && BY < Bitmap().Height()) {
          Want = Row[std::size_t(BX)];
        }
        if ((Shown[X] | 0xFF000000u) != Want) {
          std::ostringstream Out;
          Out << "the window shows " << std::hex << Shown[X] << " at (" << std::dec << X << ", " << Y << "), the image "
              << std::hex << Want;
          return Out.str();
        }
      }
    }
    return {};
  }

  // Runs the event loop until the window shows the image: what waits for a frame is painted, and
  // what a paint found no memory for is painted again after the view's pause. The fault if it
  // never does.
  std::string Settle() {
    // Zoomed out, each screen pixel is the mean of the texels it covers, worked out once.
    std::optional<TBoxReference> Reference;
    if (Iv->Transform().Zoom() < 100) Reference.emplace(Bitmap(), nullptr);
    QElapsedTimer Clock;
    Clock.start();
    std::string Fault;
    do {
      QCoreApplication::processEvents();
      if (!Iv->FramePending() && (Fault = ScreenFault(Reference ? &*Reference : nullptr)).empty()) return {};
      QTest::qWait(5);
    } while (Clock.elapsed() < 3000);
    return Fault.empty() ? "a frame never came" : Fault;
  }

  // What an undo and then a redo give.
  std::pair<TImage, TImage> UndoRedo() {
    Keys(Qt::Key_Z, Qt::ControlModifier);
    TImage Undone = Image();
    Keys(Qt::Key_Y, Qt::ControlModifier);
    return {std::move(Undone), Image()};
  }
};

struct TCase {
  const char* Name;  // a test name's part
  void (*Before)(OutOfMemoryTest&);  // with memory to spare
  void (*Act)(OutOfMemoryTest&);
};
void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.Name; }

// Across a tile's corner (64 pixels), past the 32 runs a stroke keeps before it takes tiles.
const std::vector<TPoint> Stroke = {{58, 100}, {66, 104}, {76, 120}, {90, 134}, {104, 140}};

void Nothing(OutOfMemoryTest&) {}
void Dot(OutOfMemoryTest& T) { T.Click({300, 200}); }

const TCase Cases[] = {
    {"Click", Nothing, Dot},
    {"Drag", Nothing, [](OutOfMemoryTest& T) { T.Drag(Stroke); }},
    {"DragZoomedOut", [](OutOfMemoryTest& T) { T.Wheel(120); }, [](OutOfMemoryTest& T) { T.Drag(Stroke); }},
    {"CtrlClick", [](OutOfMemoryTest& T) { T.Click({200, 150}); },
     [](OutOfMemoryTest& T) { T.Click({420, 330}, Qt::ControlModifier); }},
    {"AltClick", [](OutOfMemoryTest& T) { T.Click({300, 250}); },
     [](OutOfMemoryTest& T) { T.Click({370, 250}, Qt::AltModifier); }},
    {"WheelTurn", Dot, [](OutOfMemoryTest& T) { T.Wheel(120); }},
    {"CtrlZ", Dot, [](OutOfMemoryTest& T) { T.Keys(Qt::Key_Z, Qt::ControlModifier); }},
    {"CtrlY",
     [](OutOfMemoryTest& T) {
       Dot(T);
       T.Keys(Qt::Key_Z, Qt::ControlModifier);
     },
     [](OutOfMemoryTest& T) { T.Keys(Qt::Key_Y, Qt::ControlModifier); }},
};

// The next action, away from the others: a click whose dab must land whole.
constexpr TPoint NextClick{600, 400};

}  // namespace

TEST_P(OutOfMemoryTest, WithEachAllocationFailingLeavesTheImageWholeAndTheViewWorking) {
  const TCase& C = GetParam();
  // With memory to spare: what the action does, what undo and redo give after it and after
  // nothing, and the pixels the next click paints.
  Fresh();
  C.Before(*this);
  const TImage Before = Image();
  const auto Unchanged = UndoRedo();
  Fresh();
  C.Before(*this);
  long long Allocations = 0;
  {
    TShortage Counting;
    C.Act(*this);
    QCoreApplication::processEvents();
    Allocations = Counting.Count();
  }
  ASSERT_EQ(Settle(), "");
  const TImage After = Image();
  const double Zoom = Iv->Zoom();
  const auto Applied = UndoRedo();
  const TImage Base = Image();
  Iv->BrushTool->SprayGenerator.Seed(Seed);
  Click(NextClick);
  std::vector<std::pair<std::size_t, TIEPixel>> Dab;
  const TImage Clicked = Image();
  for (std::size_t I = 0; I < Clicked.size(); ++I)
    if (Clicked[I] != Base[I]) Dab.emplace_back(I, Clicked[I]);
  ASSERT_FALSE(Dab.empty());
  ASSERT_GT(Allocations, 0) << "the action allocates nothing in the core: its row tests nothing";

  for (const TShortage::TMode Mode : {TShortage::Only, TShortage::FromOn})
    for (long long N = 1; N <= Allocations; ++N) {
      const std::string Trial = (Mode == TShortage::Only ? "only allocation " : "allocation ") + std::to_string(N) +
                                (Mode == TShortage::Only ? "" : " on") + " failing, of " + std::to_string(Allocations);
      SCOPED_TRACE(Trial);
      Fresh();
      C.Before(*this);
      {
        TShortage Short(N, Mode);
        C.Act(*this);
        QCoreApplication::processEvents();
        ASSERT_GT(Short.Failed(), 0);
      }
      ASSERT_EQ(Settle(), "") << "the window does not show the image once memory is back";
      const TImage Now = Image();
      const bool Done = Now == After;
      ASSERT_TRUE(Done || Now == Before) << "the image is neither as it was nor as the action leaves it";
      if (Done) {
        ASSERT_EQ(Iv->Zoom(), Zoom);
      }
      const auto Back = UndoRedo();
      // A stroke that was dropped may leave an undo level that changes nothing.
      const TImage& Had = Done ? After : Before;
      ASSERT_TRUE(Back == (Done ? Applied : Unchanged) || (!Done && Back.first == Had && Back.second == Had))
          << "undo and redo after the action do not give back the images they should";
      const TImage Ready = Image();
      Iv->BrushTool->SprayGenerator.Seed(Seed);
      Click(NextClick);
      TImage Want = Ready;
      for (const auto& [I, P] : Dab) Want[I] = P;
      ASSERT_TRUE(Image() == Want) << "the next click does not paint its dab";
      ASSERT_EQ(Settle(), "") << "after the next click";
    }
}

INSTANTIATE_TEST_SUITE_P(Action, OutOfMemoryTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });
