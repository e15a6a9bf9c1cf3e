// SPDX-License-Identifier: MIT
// The window on a high-DPI screen: run once with QT_SCALE_FACTOR=2 and once with 1.25.
// At 100 % zoom one bitmap pixel is one device pixel, and the program sees device pixels only.
#include <cmath>

#include "support/formfixture.h"

namespace {

class HighDpiTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    Ratio = Iv->devicePixelRatioF();
    Iv->BrushTool->BrushFill = iebfSolid;
    Iv->BrushTool->BrushSize = 1;
  }
  // A plain press and release at a logical position, fractions and all, as the window system sends.
  void ClickAt(QPointF Logical) {
    Send::Press(Iv, Logical);
    Send::Release(Iv, Logical);
  }
  qreal Ratio = 1;
};

struct Sizes {
  double Factor;
  TRect Client, View, Panel;
};
// 1.25 puts logical edges on half device pixels; they round up.
const Sizes Expected[] = {
    {2.0, {0, 0, 2130, 1250}, {0, 0, 2130, 1180}, {0, 1180, 2130, 1250}},
    {1.25, {0, 0, 1331, 781}, {0, 0, 1331, 738}, {0, 738, 1331, 781}},
};

const Sizes* ForThisScreen(qreal Ratio) {
  for (const Sizes& S : Expected)
    if (std::abs(S.Factor - Ratio) < 1e-9) return &S;
  return nullptr;
}

}  // namespace

TEST_F(HighDpiTest, WindowScalesAndTheViewShowsOneBitmapPixelPerDevicePixel) {
  const Sizes* S = ForThisScreen(Ratio);
  ASSERT_NE(S, nullptr) << "run with QT_SCALE_FACTOR=2 or 1.25, got " << Ratio;
  EXPECT_EQ(Form->ClientRect(), S->Client);
  EXPECT_EQ(Iv->BoundsRect(), S->View);
  EXPECT_EQ(Form->Panel1->BoundsRect(), S->Panel);
  EXPECT_EQ(Iv->XScr2Bmp(S->View.Right - 1, false), S->View.Right - 1);
  EXPECT_EQ(Iv->YScr2Bmp(S->View.Bottom - 1, false), S->View.Bottom - 1);
  EXPECT_EQ(Iv->VisibleBitmapRect(), TRect(0, 0, std::min(1920, S->View.Right), std::min(1080, S->View.Bottom)));

  const QImage Shot = Iv->grab().toImage();
  ASSERT_EQ(Shot.width(), S->View.Right);
  EXPECT_EQ(Shot.pixelColor(std::min(1919, S->View.Right - 1), std::min(1079, S->View.Bottom - 1)), QColor(5, 57, 89));
  if (S->View.Right > 1920) {
    EXPECT_EQ(Shot.pixelColor(1920, 10), QColor(37, 37, 37));
  }
}

TEST_F(HighDpiTest, ClickLandsOnTheBitmapPixelUnderIt) {
  // Device pixels as the window system reports them (whole device pixels, so fractional logical
  // positions), and whole logical positions, whose device pixel rounds half up.
  struct Row {
    QPointF Logical;
    TPoint Bitmap;
  };
  std::vector<Row> Rows;
  for (TPoint Device : {TPoint(401, 301), TPoint(1, 1), TPoint(1063, 587)})
    Rows.push_back({QPointF(Device.X / Ratio, Device.Y / Ratio), Device});
  for (int L : {1, 2, 3, 161}) {
    const int D = int(std::floor(L * Ratio + 0.5));
    Rows.push_back({QPointF(L, L), {D, D}});
  }
  for (const Row& R : Rows) {
    SCOPED_TRACE(testing::Message() << "logical " << R.Logical.x() << "," << R.Logical.y());
    ClickAt(R.Logical);
    EXPECT_EQ(Form->FLinePoint1, R.Bitmap);
    EXPECT_EQ(Iv->GetLayer(0)->Bitmap->Pixel(R.Bitmap.X, R.Bitmap.Y), TColor(0xFFFFFF));
    EXPECT_EQ(Iv->grab().toImage().pixelColor(R.Bitmap.X, R.Bitmap.Y), QColor(255, 255, 255));
  }
  if (std::abs(Ratio - 1.25) < 1e-9) {
    // Logical 2 lies on the edge between device pixels 2 and 3: it takes 3.
    ClickAt(QPointF(2, 2));
    EXPECT_EQ(Form->FLinePoint1, TPoint(3, 3));
  }
}
