// SPDX-License-Identifier: MIT
#include "inprocess.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "vcl/application.h"

// Runs the tests against a private display server, which comes first because Qt connects to its
// display while QApplication is constructed.
void RunTestsInProcess(int& Argc, char** Argv, TDisplayServer::TKind Kind) {
  TDisplayServer Server(Kind, 1600, 1200);
  if (!Server.Error().empty()) {
    std::fprintf(stderr, "%s\n", Server.Error().c_str());
    std::exit(1);
  }
  Server.Export();
  // Never deleted here; Qt keeps the reference to Argc, so the caller's variable must outlive it.
  new QApplication(Argc, Argv);
  Application->Initialize();
  Server.ExitWithToolkitUp(RUN_ALL_TESTS());
}
