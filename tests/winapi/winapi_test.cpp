// SPDX-License-Identifier: MIT
// The system calls the program makes, as the program reads them.
#include <gtest/gtest.h>

#include "support/coretest.h"
#include "winapi/winapi.h"

TEST(WinApiTest, PtInRectTakesLeftAndTopOnly) {
  const TRect R(10, 20, 30, 40);
  struct Row {
    TPoint P;
    bool Inside;
  };
  for (Row Q : {Row{{10, 20}, true}, Row{{29, 39}, true}, Row{{30, 25}, false}, Row{{15, 40}, false},
                Row{{9, 25}, false}, Row{{15, 19}, false}})
    EXPECT_EQ(PtInRect(R, Q.P) != 0, Q.Inside) << Q.P.X << "," << Q.P.Y;
  EXPECT_FALSE(PtInRect(TRect(), TPoint()));
}
