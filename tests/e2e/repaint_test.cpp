// SPDX-License-Identifier: MIT
// At fractional scale factors a logical repaint rectangle covers device pixels only in part: what
// the window shows after many small repaints must be what a full repaint shows.
#include <QThread>
#include <cmath>

#include "pixels.h"
#include "programfixture.h"

class RepaintAtScale : public ProgramFixture, public ::testing::WithParamInterface<double> {
 protected:
  RepaintAtScale() {
    ScreenSize = QSize(2000, 1200);
    ProgramEnvironment << "QT_SCALE_FACTOR=" + QString::number(GetParam());
  }

  void ResizeWindow(QSize Size) {
    Xdo({"windowsize", WindowId, QString::number(Size.width()), QString::number(Size.height())});
  }
};

TEST_P(RepaintAtScale, StrokesClicksShapesAndUndoShowWhatAFullRepaintShows) {
  // Odd device positions and lengths, so rectangles fall between logical pixels.
  // Undo and redo first, since they may repaint all they touch; the strokes, clicks and shapes after them are
  // left as their own small repaints drew them. Odd device positions, so rectangles fall between logical pixels.
  Click({151, 471});
  Key("ctrl+z");
  Key("ctrl+y");
  const Path Drag{{101, 93}, {263, 131}, {207, 297}, {433, 311}, {441, 127}};
  Press(Drag[0]);
  for (std::size_t I = 1; I < Drag.size(); ++I) MoveTo(Drag[I]);
  Release();
  // Clicked again and again, a dab is painted whole, out to the edges of its rectangle: at every
  // residue of the scale's period one of them falls across a logical pixel's boundary.
  for (int A = 0; A < 5; ++A)
    for (int B = 0; B < 5; ++B) {
      MoveTo({500 + 20 * A + A, 420 + 20 * B + B});
      Xdo({"click", "--repeat", "12", "--delay", "1", "1"});
    }
  KeyDown("ctrl");
  Click({611, 389});
  Click({713, 157});
  KeyUp("ctrl");
  KeyDown("alt");
  Click({757, 233});
  KeyUp("alt");

  const std::optional<QImage> Incremental = Await([](const QImage&) { return true; });
  ASSERT_TRUE(Incremental);
  ASSERT_GT(WhitePixels(*Incremental, QRect(0, 0, 900, 520)).size(), 200u) << "nothing was drawn";


  // A new size gives the window a new backing store, painted whole; the old size comes back.
  const QSize Size = Geometry.size();
  ResizeWindow(Size + QSize(37, 29));
  ASSERT_TRUE(Await([&](const QImage& I) { return I.size() == Size + QSize(37, 29); })) << "the window kept its size";
  ResizeWindow(Size);
  const std::optional<QImage> Full = Await([&](const QImage& I) { return I.size() == Size; });
  ASSERT_TRUE(Full) << "the window did not come back to its size";

  // The view, less a margin at its right and bottom, where the size round trip may move an edge.
  const QRect Compared(0, 0, Size.width() - 4, Size.height() - int(std::ceil(35 * GetParam())) - 4);
  int Stale = 0;
  QPoint First(-1, -1);
  for (int Y = Compared.top(); Y <= Compared.bottom(); ++Y)
    for (int X = Compared.left(); X <= Compared.right(); ++X)
      if (Incremental->pixel(X, Y) != Full->pixel(X, Y) && Stale++ == 0) First = {X, Y};
  EXPECT_EQ(Stale, 0) << "pixels differ from a full repaint, the first at " << testing::PrintToString(First);
}

INSTANTIATE_TEST_SUITE_P(Scales, RepaintAtScale, ::testing::Values(1.25, 1.5), ScaleName);
