// SPDX-License-Identifier: MIT
// Docking: controls aligned to their parent's edges and the client one taking the rest.
#include <gtest/gtest.h>

#include "vcl/controls.h"
#include "vcl/forms.h"

// Docks one control per alignment in a 400 by 300 parent, lays them out once, and checks each
// resulting rectangle.
TEST(AlignTest, DockedControlsKeepTheirDepthAndTheClientOneTakesTheRest) {
  TForm Parent;
  Parent.resize(400, 300);
  auto Make = [&](TAlign Align, QSize Size) {
    auto* C = new TControl(&Parent);
    C->resize(Size);
    C->setAlign(Align);
    return C;
  };
  TControl* Top = Make(alTop, {10, 20});
  TControl* Bottom = Make(alBottom, {10, 35});
  TControl* Left = Make(alLeft, {50, 10});
  TControl* Right = Make(alRight, {60, 10});
  TControl* Client = Make(alClient, {1, 1});
  TControl* Free = Make(alNone, {7, 8});
  // Moved off the origin so that a layout resetting its position would show.
  Free->move(3, 4);
  AlignControls(&Parent);
  EXPECT_EQ(Top->geometry(), QRect(0, 0, 400, 20));
  EXPECT_EQ(Bottom->geometry(), QRect(0, 265, 400, 35));
  // Top and bottom take the full width first, leaving the sides 300 - 20 - 35 = 245 in height.
  EXPECT_EQ(Left->geometry(), QRect(0, 20, 50, 245));
  EXPECT_EQ(Right->geometry(), QRect(340, 20, 60, 245));
  // Width left between the sides: 400 - 50 - 60 = 290.
  EXPECT_EQ(Client->geometry(), QRect(50, 20, 290, 245));
  EXPECT_EQ(Free->geometry(), QRect(3, 4, 7, 8));
}
