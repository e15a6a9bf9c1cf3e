// SPDX-License-Identifier: MIT
// Paint lands on the device pixel under the pointer at every scale factor.
#include <QRect>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "pixels.h"
#include "programfixture.h"

namespace {

// A size-3 dab covers the 3 x 3 pixels around its centre; repeated spray dabs at one point fill it.
constexpr int Repeats = 20;

// The white pixels' bounding box within Reach of P.
QRect WhiteBox(const QImage& Shot, QPoint P, int Reach = 3) {
  QRect Box;
  for (const QPoint& W : WhitePixels(Shot, QRect(P.x() - Reach, P.y() - Reach, 2 * Reach + 1, 2 * Reach + 1)))
    Box = Box.united(QRect(W, QSize(1, 1)));
  return Box;
}

QRect DabAround(QPoint P) { return QRect(P - QPoint(1, 1), QSize(3, 3)); }

// A path of horizontal and vertical segments, widened by one pixel: where its dabs may paint.
bool NearAxisPath(QPoint P, const Path& Along) {
  for (std::size_t I = 0; I + 1 < Along.size(); ++I) {
    const QRect Span = QRect(Along[I], Along[I + 1]).normalized().adjusted(-1, -1, 1, 1);
    if (Span.contains(P)) return true;
  }
  return false;
}

std::string Describe(const QRect& R) {
  std::ostringstream Out;
  Out << R.x() << ',' << R.y() << ' ' << R.width() << 'x' << R.height();
  return Out.str();
}

}  // namespace

class AtScale : public ProgramFixture, public ::testing::WithParamInterface<double> {
 protected:
  AtScale() {
    ScreenSize = QSize(2400, 1400);
    ProgramEnvironment << "QT_SCALE_FACTOR=" + QString::number(GetParam());
  }
  // Device positions repeat their rounding to logical ones every this many pixels.
  int Period() const {
    int P = 1;
    while (P < 100 && std::abs(P / GetParam() - std::round(P / GetParam())) > 1e-9) ++P;
    return P;
  }
};

TEST_P(AtScale, ClicksPaintAroundTheDevicePixelUnderThePointerAtEveryResidue) {
  const int N = Period();
  std::vector<QPoint> Table;
  for (int A = 0; A < N; ++A)
    for (int B = 0; B < N; ++B) Table.emplace_back(N * (20 + 8 * A) + A, N * (20 + 8 * B) + B);
  for (const QPoint& P : Table) {
    MoveTo(P);
    Xdo({"click", "--repeat", QString::number(Repeats), "--delay", "1", "1"});
  }
  const std::optional<QImage> Shot = Await([&](const QImage& I) {
    return std::all_of(Table.begin(), Table.end(), [&](QPoint P) { return WhiteBox(I, P).isValid(); });
  });
  ASSERT_TRUE(Shot) << "some clicks painted nothing near the pointer";
  for (const QPoint& P : Table)
    EXPECT_EQ(Describe(WhiteBox(*Shot, P)), Describe(DabAround(P)))
        << "click at device (" << P.x() << ", " << P.y() << "), residues " << P.x() % N << ", " << P.y() % N;
}

TEST_P(AtScale, DragAndCtrlClickLinePaintWithinAPixelOfWhereThePointerWent) {
  // Corners at every residue of the scale, so a rounding to logical pixels anywhere shows.
  const int N = Period();
  Path Drag{{N * 20, N * 20 + 1}};
  for (int K = 1; K <= N + 1; ++K) {
    const QPoint Last = Drag.back();
    Drag.push_back(K % 2 ? Last + QPoint(N * 12 + K, 0) : Last + QPoint(0, N * 6 + K));
  }
  Press(Drag[0]);
  ASSERT_TRUE(Await([&](const QImage& I) { return WhiteBox(I, Drag[0]).isValid(); })) << "no paint under the press";
  for (std::size_t I = 1; I < Drag.size(); ++I) MoveTo(Drag[I]);
  Release();
  // Vertical lines from plain clicks to Ctrl+clicks, whose far ends the cursor position places:
  // the Ctrl+clicks repeated there stamp the end over the presses' own dabs. One per residue.
  std::vector<Path> Lines;
  for (int K = 0; K < N; ++K) {
    const QPoint From(Drag.back().x() + 40 + (N * 10 + 1) * K, N * 20 + 2), To(From.x(), From.y() + N * 15 + K);
    Lines.push_back({From, To});
    Click(From);
    KeyDown("ctrl");
    MoveTo(To);
    Xdo({"click", "--repeat", QString::number(Repeats), "--delay", "1", "1"});
    KeyUp("ctrl");
  }
  const std::optional<QImage> Shot = Await([&](const QImage& I) {
    // No gap: white within two pixels of each point (spray leaves some pixels bare); that it lies
    // within one of the path is checked below.
    const auto Covered = [&](const Path& Along) {
      const std::vector<QPoint> Samples = SamplesAlong(Along, 2);
      return std::all_of(Samples.begin(), Samples.end(), [&](QPoint P) { return WhiteNear(I, P, 2); });
    };
    return Covered(Drag) && std::all_of(Lines.begin(), Lines.end(), Covered);
  });
  ASSERT_TRUE(Shot) << "the drag or the line left a gap";
  std::vector<QPoint> Astray;
  // Above the panel, whose bevel has white in it.
  for (const QPoint& W : WhitePixels(*Shot, QRect(0, 0, Shot->width(), Shot->height() - int(std::ceil(35 * GetParam())))))
    if (!NearAxisPath(W, Drag) && std::none_of(Lines.begin(), Lines.end(), [&](const Path& L) { return NearAxisPath(W, L); }))
      Astray.push_back(W);
  EXPECT_EQ(Astray, std::vector<QPoint>{}) << "paint more than a pixel from the pointer's path";
  for (const Path& L : Lines) {
    const QPoint To = L.back();
    EXPECT_EQ(Describe(WhiteBox(*Shot, To).intersected(QRect(0, To.y() - 1, Shot->width(), 5))),
              Describe(QRect(To.x() - 1, To.y() - 1, 3, 3)))
        << "the line's end or the Ctrl+click's dabs miss the pointer's pixel at device (" << To.x() << ", " << To.y() << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, AtScale, ::testing::Values(2.0, 1.5, 1.25), ScaleName);
