// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include "vcl/application.h"

int main(int argc, char** argv) {
  // Offscreen unless told otherwise, with a screen from our own configuration.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + BRISVANE_OFFSCREEN_CONFIG);
  // Without a session's runtime directory Qt makes one in the system's temporary directory and
  // leaves it there; this one goes when the tests end.
  QTemporaryDir Runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && Runtime.isValid())
    qputenv("XDG_RUNTIME_DIR", Runtime.path().toLocal8Bit());
  ::testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
