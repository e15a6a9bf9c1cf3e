// SPDX-License-Identifier: MIT
// The window as it first shows, before any input.
#include <map>

#include "pixels.h"
#include "programfixture.h"
// After Qt's headers, which Xlib's macros would break.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using Startup = ProgramFixture;

TEST_F(Startup, ShowsTheTopLeftOfTheImageAboveAOneLinePanel) {
  EXPECT_EQ(WindowTitle(), "Brisvane using Brushtool 1st Click  than Alt+Click draws Circle using brush tool.");
  EXPECT_EQ(Geometry.size(), QSize(1065, 625));
  ASSERT_EQ(Start.size(), QSize(1065, 625));
  EXPECT_EQ(CountOtherThan(Start, ViewArea, {ImageBlue}), 0) << "the view is not the plain image colour throughout";

  const int PanelPixels = PanelArea.width() * PanelArea.height();
  EXPECT_EQ(CountOtherThan(Start, PanelArea, {ImageBlue}), PanelPixels) << "the image runs into the panel";
  std::map<QRgb, int> Histogram;
  for (int Y = PanelArea.top(); Y <= PanelArea.bottom(); ++Y)
    for (int X = PanelArea.left(); X <= PanelArea.right(); ++X) ++Histogram[Start.pixel(X, Y)];
  const auto Face = std::max_element(Histogram.begin(), Histogram.end(),
                                     [](const auto& A, const auto& B) { return A.second < B.second; });
  EXPECT_GT(Face->second, PanelPixels * 8 / 10) << "the panel is not mostly one face colour";
  EXPECT_LE(std::abs(qRed(Face->first) - qGreen(Face->first)), 8);
  EXPECT_LE(std::abs(qGreen(Face->first) - qBlue(Face->first)), 8);
  EXPECT_GE(qGray(Face->first), 160) << "the panel face is not a light grey";

  // The caption: dark ink inside the panel's bevel, on one line, centred both ways.
  const QRect Inner = PanelArea.adjusted(3, 3, -3, -3);
  QRect Ink;
  int InkPixels = 0;
  for (int Y = Inner.top(); Y <= Inner.bottom(); ++Y)
    for (int X = Inner.left(); X <= Inner.right(); ++X)
      if (qGray(Start.pixel(X, Y)) < 100) {
        Ink |= QRect(X, Y, 1, 1);
        ++InkPixels;
      }
  ASSERT_GT(InkPixels, 300) << "no caption text in the panel";
  EXPECT_LE(Ink.height(), 16) << "the caption takes more than one line";
  EXPECT_GE(Ink.width(), 500) << "the caption is cut short";
  EXPECT_NEAR((Ink.left() + Ink.right()) / 2.0, (PanelArea.left() + PanelArea.right()) / 2.0, 6);
  EXPECT_NEAR((Ink.top() + Ink.bottom()) / 2.0, (PanelArea.top() + PanelArea.bottom()) / 2.0, 4);
}

TEST_F(Startup, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
  CloseWindow();
  const std::optional<int> Code = ExitCode();
  ASSERT_TRUE(Code) << "still running after its window was closed";
  EXPECT_EQ(*Code, 0);
}

// What a window manager and a task bar read off the window besides the UTF-8 title: the class
// that ties it to its desktop entry, and the older title property, also on one line.
TEST_F(Startup, WindowManagerReadsItsClassAndTheOlderTitleOnOneLine) {
  EXPECT_EQ(WindowProperty("WM_CLASS", "STRING"), QByteArray("brisvane\0Brisvane\0", 18));
  EXPECT_EQ(WindowProperty("WM_NAME"), "Brisvane using Brushtool 1st Click  than Alt+Click draws Circle using brush tool.");
}

// The icon a window manager and a task bar show for the window: each size it carries is the icon
// theme's drawing of that size, the one the desktop shows beside the menu entry.
TEST_F(Startup, WindowCarriesTheThemesIconAtFourSizes) {
  ::Display* X = XOpenDisplay(Display.toLatin1().constData());
  ASSERT_NE(X, nullptr);
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  XGetWindowProperty(X, WindowId.toULong(), XInternAtom(X, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL,
                     &Type, &Format, &Count, &After, &Data);
  // Width, height, then the rows in ARGB, one CARDINAL (a long here) a pixel; icon after icon.
  std::vector<unsigned long> Values;
  if (Data && Format == 32) Values.assign(reinterpret_cast<unsigned long*>(Data), reinterpret_cast<unsigned long*>(Data) + Count);
  if (Data) XFree(Data);
  XCloseDisplay(X);

  std::vector<int> Sizes;
  for (std::size_t At = 0; At + 2 <= Values.size();) {
    const int W = int(Values[At]), H = int(Values[At + 1]);
    ASSERT_EQ(W, H) << "an icon of " << W << " x " << H;
    ASSERT_LE(At + 2 + std::size_t(W) * std::size_t(H), Values.size()) << "the property ends inside an icon";
    QImage Carried(W, H, QImage::Format_ARGB32);
    for (int Y = 0; Y < H; ++Y)
      for (int Xp = 0; Xp < W; ++Xp) Carried.setPixel(Xp, Y, QRgb(Values[At + 2 + std::size_t(Y * W + Xp)]));
    const QImage Theme(QString(BRISVANE_ICON_THEME_DIR "/%1x%1/apps/" BRISVANE_APP_ID ".png").arg(W));
    ASSERT_FALSE(Theme.isNull()) << "the theme has no icon of " << W << " px";
    // Compared premultiplied: the window's copy went through a premultiplied pixmap.
    EXPECT_EQ(Carried.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              Theme.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << W << " px";
    Sizes.push_back(W);
    At += 2 + std::size_t(W) * std::size_t(H);
  }
  EXPECT_EQ(Sizes, (std::vector<int>{16, 32, 64, 128}));
}
