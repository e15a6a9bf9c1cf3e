// Every pointer position the X server reported reaches the brush, also those that queued up.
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
  const std::optional<QImage> Drawn = Await([&](const QImage& I) { return !FirstBare(I, Painted); });
  ASSERT_TRUE(Drawn) << "the drag onto the image left it bare from the edge at " << Edge;
  EXPECT_EQ(FarFrom(WhitePixels(*Drawn), Painted, 2.0), std::vector<QPoint>{});

  Click({950, 300});
  Key("ctrl+z");
  // The one undo level still holds the stroke: the click on the grey pushed none of its own.
  EXPECT_TRUE(Await([&](const QImage& I) { return ViewOf(I) == ViewOf(*Before); }))
      << "Ctrl+Z after a click on the grey did not take the stroke back";
}
