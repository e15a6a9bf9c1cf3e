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
