// SPDX-License-Identifier: MIT
#include "Unit5.h"
#include "vcl/application.h"

int main() {
  // Comes first because the form holds Qt widgets, which need the toolkit running.
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->CreateForm(Form5);
  Application->Run();
  return 0;
}
