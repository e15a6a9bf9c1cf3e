// SPDX-License-Identifier: MIT
// Clicks as the user makes them: an Alt+click circle and a Ctrl+click straight stroke, each from
// the press event into the view to its repaint done; and Ctrl+Z / Ctrl+Y after a circle.
#include <QBackingStore>
#include <QPainter>
#include <QWindow>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "figures.h"
#include "rig.h"
#include "support/coretest.h"
#include "support/referencecircle.h"
#include "support/stampspray.h"

namespace bench {
namespace {

// Two anchors 1000 device pixels apart in the start-up view: each Alt+click on one draws the
// circle of radius 1000 centred on the other.
constexpr TPoint CircleA{30, 300}, CircleB{1030, 300};
// 500 pixels apart: each Ctrl+click on one draws the straight stroke back to the other.
constexpr TPoint LineA{200, 250}, LineB{700, 250};

// Clicks on two anchors in turn, after the first two set them.
class TClicks {
 public:
  TClicks(TProgram& Program, TPoint A, TPoint B, Qt::KeyboardModifier Keys)
      : FProgram(Program), FA(A), FB(B), FKeys(Keys) {
    Click(Program.View(), A, Keys);
    Click(Program.View(), B, Keys);
    Program.Mark();
  }
  double operator()() {
    const TPoint At = FOnA ? FA : FB;
    FOnA = !FOnA;
    return Timed([&] { Click(FProgram.View(), At, FKeys); });
  }

 private:
  TProgram& FProgram;
  TPoint FA, FB;
  Qt::KeyboardModifier FKeys;
  bool FOnA = true;
};

std::vector<TPoint> CircleStamps();

// The stamps the program's circle makes, drawn the straightforward way, with their repaint.
class TPeerStamps {
 public:
  TPeerStamps() : FPeer(ProgramViewSize()), FStamps(CircleStamps()) {}
  double operator()() {
    return Timed([&] {
      for (const TPoint& P : FStamps) FPeer.Stamp(P);
      PaintPending();
    });
  }
  std::size_t Count() const { return FStamps.size(); }

 private:
  TPeer FPeer;
  std::vector<TPoint> FStamps;
};

// The stamps of one Alt+click circle from the start-up state, centred on CircleA through CircleB,
// walked step by step as the form's circle must stamp them.
std::vector<TPoint> CircleStamps() {
  static const std::vector<TPoint> Stamps = [] {
    TProgram Program;
    const TImageEnView* View = Program.View();
    const TPoint Centre(View->XScr2Bmp(CircleA.X, false), View->YScr2Bmp(CircleA.Y, false));
    const TPoint Through(View->XScr2Bmp(CircleB.X, false), View->YScr2Bmp(CircleB.Y, false));
    return ReferenceStamps(Centre.X, Centre.Y, int(PointDistance(Centre, Through)), View->VisibleBitmapRect());
  }();
  return Stamps;
}

// The least work a figure needs, on a flat image (one array, rows end to end) shown 1:1 from its
// corner, as the start-up view shows it: its pixels set, and the rectangles they changed written
// by row copies into a bare window's backing store, which is then flushed to the screen. No
// widget and no paint event: what any program must do to put those pixels on this platform.
class TFlat {
  TBareWindow FBare{ProgramWindowSize()};

 public:
  TFlat() {
    const QSize Size = ProgramWindowSize();
    Paint(QRegion(0, 0, Size.width(), Size.height()));
  }

 protected:
  void Show(const TRect& R) {
    FDirty += QRect(R.Left, R.Top, R.Width(), R.Height()).intersected(QRect(0, 0, ImageWidth, ImageHeight));
  }
  void Paint() {
    Paint(FDirty);
    FDirty = QRegion();
  }

 private:
  void Paint(const QRegion& Region) {
    FBare.Store.beginPaint(Region);
    auto* Image = dynamic_cast<QImage*>(FBare.Store.paintDevice());
    if (Image && Image->depth() == 32)
      for (const QRect& Area : Region) {
        const QRect R = Area.intersected(Image->rect()).intersected(QRect(0, 0, ImageWidth, ImageHeight));
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
          std::memcpy(Image->bits() + Y * Image->bytesPerLine() + R.left() * 4,
                      FImage.data() + std::size_t(Y) * ImageWidth + R.left(), std::size_t(R.width()) * 4);
      }
    FBare.Store.endPaint();
    FBare.Store.flush(Region);
  }

 protected:
  std::vector<std::uint32_t> FImage = std::vector<std::uint32_t>(std::size_t(ImageWidth) * ImageHeight, 0xFF053959);

 private:
  QRegion FDirty;
};

// The circle's floor: each stamp's pixels set in the image, as the program's brush sets them
// (tests/support/stampspray.h; a test holds the program's circle to them), and each stamp's
// rectangle shown.
class TStampFloor : public TFlat {
 public:
  double operator()() {
    return Timed([&] {
      for (const TPoint& P : FStamps) Show(SprayStamp(FImage, ImageWidth, ImageHeight, P, FRandom));
      Paint();
    });
  }

 private:
  TIESprayGenerator FRandom{1};
  std::vector<TPoint> FStamps = CircleStamps();
};

// Undo's floor: the tiles the circle touched copied back from the kept ones, and shown.
class TTileFloor : public TFlat {
 public:
  TTileFloor() {
    for (const TPoint& P : CircleStamps())
      for (int Y = P.Y - 1; Y <= P.Y + 1; ++Y)
        for (int X = P.X - 1; X <= P.X + 1; ++X)
          if (X >= 0 && Y >= 0 && X < ImageWidth && Y < ImageHeight) {
            const TRect Tile(X / TileSize * TileSize, Y / TileSize * TileSize, X / TileSize * TileSize + TileSize,
                             Y / TileSize * TileSize + TileSize);
            if (std::find(FTiles.begin(), FTiles.end(), Tile) == FTiles.end()) FTiles.push_back(Tile);
          }
  }
  double operator()() {
    return Timed([&] {
      for (const TRect& T0 : FTiles) {
        const TRect T = T0.Intersected(TRect(0, 0, ImageWidth, ImageHeight));
        for (int Y = T.Top; Y < T.Bottom; ++Y)
          std::memcpy(FImage.data() + std::size_t(Y) * ImageWidth + T.Left,
                      FKept.data() + std::size_t(Y) * ImageWidth + T.Left, std::size_t(T.Width()) * sizeof(FImage[0]));
        Show(T);
      }
      Paint();
    });
  }
  std::size_t Count() const { return FTiles.size(); }

 private:
  std::vector<TRect> FTiles;
  std::vector<std::uint32_t> FKept = FImage;
};

void Circle(benchmark::State& State) {
  TProgram Program;
  TClicks Ours(Program, CircleA, CircleB, Qt::AltModifier);
  TPeerStamps Peer;
  TStampFloor Floor;
  RunPaired(State, std::ref(Ours), std::ref(Peer), std::ref(Floor));
  Program.CheckPainted(State);
  State.SetLabel(std::to_string(Peer.Count()) + " stamps");
}

// The large image on the ours side, the program's own size on the peer side.
void LargeImage(benchmark::State& State, TPoint A, TPoint B, Qt::KeyboardModifier Keys) {
  TProgram Large(7680, 4320), Small;
  TClicks OnLarge(Large, A, B, Keys), OnSmall(Small, A, B, Keys);
  RunPaired(State, std::ref(OnLarge), std::ref(OnSmall));
  Large.CheckPainted(State);
  Small.CheckPainted(State);
}

// Ctrl+Z or Ctrl+Y with its repaint; the other key follows, untimed.
class TUndoKey {
 public:
  TUndoKey(TProgram& Program, bool Redo) : FProgram(Program), FRedo(Redo) {}
  double operator()() {
    const double Seconds = Timed([&] { Key(FProgram.View(), FRedo ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier); });
    Key(FProgram.View(), FRedo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
    return Seconds;
  }

 private:
  TProgram& FProgram;
  bool FRedo;
};

void UndoRedo(benchmark::State& State, bool Redo) {
  TProgram Program;
  Program.MakeTilesDistinct();
  Click(Program.View(), CircleA, Qt::AltModifier);
  Click(Program.View(), CircleB, Qt::AltModifier);
  if (Redo) Key(Program.View(), Qt::Key_Z, Qt::ControlModifier);
  Program.Mark();
  TUndoKey Ours(Program, Redo);
  TTileFloor Floor;
  RunPaired(State, std::ref(Ours), {}, std::ref(Floor));
  Program.CheckPainted(State);
  State.SetLabel(std::to_string(Floor.Count()) + " tiles");
}

}  // namespace

void RegisterClickBenchmarks() {
  using benchmark::RegisterBenchmark;
  Figure("F1", "1 Alt+click circle r=1000, start-up state");
  Row(RegisterBenchmark("F1/paired", Circle));
  // The peer column holds the same click on the 1920 x 1080 image: ours/peer is the size ratio.
  Figure("F2a", "2 circle click, 7680x4320 (peer: 1920x1080)");
  Row(RegisterBenchmark("F2a/paired", LargeImage, CircleA, CircleB, Qt::AltModifier));
  Figure("F2b", "2 Ctrl+click 500 px, 7680x4320 (peer: 1920x1080)");
  Row(RegisterBenchmark("F2b/paired", LargeImage, LineA, LineB, Qt::ControlModifier));
  Figure("F6a", "6 Ctrl+Z after a circle");
  Row(RegisterBenchmark("F6a/paired", UndoRedo, false));
  Figure("F6b", "6 Ctrl+Y after a circle");
  Row(RegisterBenchmark("F6b/paired", UndoRedo, true));
}

}  // namespace bench
