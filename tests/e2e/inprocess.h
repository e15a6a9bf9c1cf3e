// SPDX-License-Identifier: MIT
// The main of a test program whose windows live in its own process, against a display server of
// its own (1600 x 1200), with the toolkit and the program's application up.
#pragma once

#include "support/displayserver.h"

// After InitGoogleTest: starts the server, runs every test and ends the process with their status.
[[noreturn]] void RunTestsInProcess(int& Argc, char** Argv, TDisplayServer::TKind Kind);
