// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QByteArray>

#include "vcl/application.h"

int main(int argc, char** argv) {
  // Offscreen unless told otherwise, with a screen from our own configuration.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + BRISVANE_OFFSCREEN_CONFIG);
  ::testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
