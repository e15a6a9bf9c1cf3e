// SPDX-License-Identifier: MIT
// Zoomed out in the real window, every mark shows: a dotted circle drawn at 100 % and seen at
// 51 % and 26 %, each screen pixel checked against the mean of the image pixels it covers,
// worked out from what the window showed at 100 %.

#include "support/boxreference.h"
#include "imageview/viewtransform.h"
#include "pixels.h"
#include "programfixture.h"

namespace {

constexpr int ImageW = 1920, ImageH = 1080;  // the image the program starts with
constexpr int WheelPercent = 20;             // the layout's wheel step

class ZoomedOut : public ProgramFixture {};

TEST_F(ZoomedOut, EveryStampOfADottedCircleShowsAndThePlainImageKeepsItsColour) {
  // Well inside the view, so every pixel the circle paints is one the window shows at 100 %.
  const QPoint Centre{500, 300}, Through{500, 120};
  Click(Centre);
  ASSERT_TRUE(Await([&](const QImage& Shot) { return WhiteNear(Shot, Centre); })) << "no dab under the click";
  const QImage Dab = Shot();
  KeyDown("alt");
  Click(Through);
  KeyUp("alt");
  const std::optional<QImage> Drawn = Await([&](const QImage& Shot) { return ViewOf(Shot) != ViewOf(Dab); });
  ASSERT_TRUE(Drawn) << "the Alt+click drew nothing";

  // The whole image as the program holds it: the view's part as shown, the rest untouched.
  std::vector<TIEPixel> Image(std::size_t(ImageW) * ImageH, ImageBlue);
  std::vector<QPoint> Marks;
  for (int Y = ViewArea.top(); Y <= ViewArea.bottom(); ++Y)
    for (int X = ViewArea.left(); X <= ViewArea.right(); ++X) {
      Image[std::size_t(Y) * ImageW + std::size_t(X)] = Drawn->pixel(X, Y);
      if (Drawn->pixel(X, Y) != ImageBlue) Marks.push_back({X, Y});
    }
  // Fifty-odd stamps of one to nine pixels each, and the centre's dab.
  ASSERT_GT(Marks.size(), 100u);
  const TBoxReference Means(ImageW, ImageH, Image);

  TIEViewTransform View;
  View.SetViewSize(ViewArea.width(), ViewArea.height());
  View.SetBitmapSize(ImageW, ImageH);
  struct TStep {
    double Zoom;
    int Notches;  // from 100 %
  };
  int Notches = 0;
  for (const TStep Step : {TStep{51, 3}, TStep{26, 6}}) {
    SCOPED_TRACE(Step.Zoom);
    for (; Notches < Step.Notches; ++Notches) {
      Wheel(Centre, 4, 1);
      View.ZoomSteps(-1, WheelPercent);
    }
    ASSERT_EQ(View.Zoom(), Step.Zoom);
    // The bitmap column and row each screen column and row shows, one past the view too.
    std::vector<int> Columns, Rows;
    for (int X = 0; X <= ViewArea.width(); ++X) Columns.push_back(View.XScr2Bmp(X));
    for (int Y = 0; Y <= ViewArea.height(); ++Y) Rows.push_back(View.YScr2Bmp(Y));
    const int Level = TBoxReference::LevelOf(View.Zoom());
    const auto CoverOf = [&](int X, int Y, TBoxReference::TCover& C) {
      return TBoxReference::Cover(Columns[std::size_t(X)], Columns[std::size_t(X) + 1], Rows[std::size_t(Y)],
                                  Rows[std::size_t(Y) + 1], ImageW, ImageH, Level, C);
    };
    QImage Expected(ViewArea.size(), QImage::Format_RGB32);
    for (int Y = 0; Y < Expected.height(); ++Y)
      for (int X = 0; X < Expected.width(); ++X) {
        TBoxReference::TCover C;
        Expected.setPixel(X, Y, CoverOf(X, Y, C) ? Means.Mean(C.Level, C.X0, C.X1, C.Y0, C.Y1) : Around);
      }
    // Pixel by pixel: a screenshot's padding byte need not match.
    const auto Matches = [&](const QImage& Shot) {
      for (int Y = 0; Y < Expected.height(); ++Y)
        for (int X = 0; X < Expected.width(); ++X)
          if (Shot.pixel(X, Y) != Expected.pixel(X, Y)) return false;
      return true;
    };
    const std::optional<QImage> Seen = Await(Matches);
    const QImage Shown = ViewOf(Seen ? *Seen : Shot());
    // Beside the test in the build tree (its working directory), to be looked at when it fails.
    Shown.save(QString("brisvane-zoomed-out-%1.png").arg(int(Step.Zoom)));
    int Wrong = 0;
    for (int Y = 0; Y < Shown.height(); ++Y)
      for (int X = 0; X < Shown.width(); ++X)
        if (Shown.pixel(X, Y) != Expected.pixel(X, Y) && ++Wrong <= 5)
          ADD_FAILURE() << "screen " << X << "," << Y << " shows " << std::hex << Shown.pixel(X, Y) << ", the mean is "
                        << Expected.pixel(X, Y) << std::dec;
    EXPECT_EQ(Wrong, 0);

    // Each mark in the screen pixel that covers it, and only there do plain pixels change.
    std::vector<int> Covering(std::size_t(ImageW) * ImageH, -1);
    for (int Y = 0; Y < Shown.height(); ++Y)
      for (int X = 0; X < Shown.width(); ++X) {
        TBoxReference::TCover C;
        if (!CoverOf(X, Y, C)) continue;
        const int S = 1 << C.Level;
        for (int BY = C.Y0 * S; BY < std::min(ImageH, C.Y1 * S); ++BY)
          for (int BX = C.X0 * S; BX < std::min(ImageW, C.X1 * S); ++BX)
            Covering[std::size_t(BY) * ImageW + std::size_t(BX)] = Y * Shown.width() + X;
      }
    std::vector<bool> Marked(std::size_t(Shown.width()) * std::size_t(Shown.height()), false);
    for (const QPoint& P : Marks) {
      const int At = Covering[std::size_t(P.y()) * ImageW + std::size_t(P.x())];
      ASSERT_GE(At, 0) << "no screen pixel covers the mark at " << P.x() << "," << P.y();
      Marked[std::size_t(At)] = true;
      EXPECT_NE(Shown.pixel(At % Shown.width(), At / Shown.width()), ImageBlue)
          << "the mark at " << P.x() << "," << P.y() << " does not show";
    }
    int Plain = 0;
    for (int Y = 0; Y < Shown.height(); ++Y)
      for (int X = 0; X < Shown.width(); ++X) {
        TBoxReference::TCover C;
        if (!CoverOf(X, Y, C) || Marked[std::size_t(Y) * std::size_t(Shown.width()) + X]) continue;
        ++Plain;
        EXPECT_EQ(Shown.pixel(X, Y), ImageBlue) << "plain image at " << X << "," << Y;
      }
    EXPECT_GT(Plain, 10000);
  }
}

}  // namespace
