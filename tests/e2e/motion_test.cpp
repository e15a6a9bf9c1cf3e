// SPDX-License-Identifier: MIT
// Every pointer position the X server reported reaches the brush, also those that queued up.
#include <algorithm>

#include "pixels.h"
#include "programfixture.h"

using Motion = ProgramFixture;

TEST_F(Motion, AZigZagQueuedWhileTheProgramIsBusyPaintsEveryCorner) {
  Path ZigZag{{100, 300}};
  for (int K = 1; K <= 12; ++K) ZigZag.emplace_back(100 + 40 * K, K % 2 ? 220 : 300);
  Press(ZigZag[0]);
  ASSERT_TRUE(Await([&](const QImage& I) { return WhiteNear(I, ZigZag[0], 1); })) << "no paint under the press";
  // Stopped, the program reads all twelve moves and the release at once when it goes on.
  Freeze();
  QStringList Moves;
  for (std::size_t I = 1; I < ZigZag.size(); ++I)
    Moves << "mousemove" << QString::number(Geometry.x() + ZigZag[I].x()) << QString::number(Geometry.y() + ZigZag[I].y());
  Xdo(Moves << "mouseup" << "1");
  Thaw();
  const std::optional<QImage> Shot = Await([&](const QImage& I) { return !FirstBare(I, ZigZag); }, 4000);
  ASSERT_TRUE(Shot) << "bare at " << testing::PrintToString(FirstBare(Shot ? *Shot : this->Shot(), ZigZag).value_or(QPoint()));
  EXPECT_EQ(FarFrom(WhitePixels(*Shot), ZigZag, 3.0), std::vector<QPoint>{});
}

TEST_F(Motion, ADragFromTheGreyPaintsFromTheImagesEdgeAndAClickOnTheGreyRecordsNothing) {
  // Four notches away: 41 %, the image ends at column 787 and grey lies beyond it.
  Wheel({500, 300}, 4, 4);
  const auto Zoomed = [](const QImage& I) { return I.pixel(900, 200) == Around && I.pixel(700, 200) == ImageBlue; };
  const std::optional<QImage> Before = Await(Zoomed);
  ASSERT_TRUE(Before) << "the wheel did not zoom out to show grey beside the image";
  int Edge = 0;
  while (Before->pixel(Edge + 1, 200) == ImageBlue) ++Edge;

  Press({900, 200});
  MoveTo({300, 200});
  Release();
  const Path Painted{{Edge, 200}, {300, 200}};
  // Zoomed out a screen pixel shows one of the spray's pixels, or their mean with the blue:
  // paint is what is lighter than image and grey. Only one screen row in three or so shows the
  // stroke's middle row, of which each pixel is painted with odds of about one half: a stretch
  // of 24 columns shows some paint but once in a billion times.
  const auto Paint = [](const QImage& I, const QRect& Area) {
    std::vector<QPoint> Light;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
      for (int X = Area.left(); X <= Area.right(); ++X)
        if (qGray(I.pixel(X, Y)) > 70) Light.emplace_back(X, Y);
    return Light;
  };
  const auto Covered = [&](const QImage& I) {
    for (int X = 300; X <= Edge; X += 24)
      if (Paint(I, QRect(std::min(X, Edge - 23), 198, 24, 5)).empty()) return false;
    return true;
  };
  const std::optional<QImage> Drawn = Await(Covered);
  ASSERT_TRUE(Drawn) << "the drag onto the image left it bare from the edge at " << Edge;
  EXPECT_EQ(FarFrom(Paint(*Drawn, ViewArea), Painted, 2.0), std::vector<QPoint>{});

  Click({950, 300});
  Key("ctrl+z");
  // The one undo level still holds the stroke: the click on the grey pushed none of its own.
  EXPECT_TRUE(Await([&](const QImage& I) { return ViewOf(I) == ViewOf(*Before); }))
      << "Ctrl+Z after a click on the grey did not take the stroke back";
}
