// SPDX-License-Identifier: MIT
// The application object: starts the toolkit, creates forms, runs the event loop.
#pragma once

#include <QPointer>
#include <QString>
#include <future>
#include <memory>
#include <vector>

#include "vcl/forms.h"

class QApplication;

class TApplication {
 public:
  TApplication();
  ~TApplication();

  // Starts the toolkit (display and platform come from the environment: the program takes no
  // command line) and takes name, version and icon from the executable's resources.
  void Initialize();
  // Kept; on a Linux desktop every top-level window carries its own taskbar entry.
  bool MainFormOnTaskBar = false;

  template <class TFormClass>
  void CreateForm(TFormClass*& Reference) {
    auto* Form = new TFormClass();
    Reference = Form;
    Created(Form);
  }

  // Shows the main form and runs the event loop until it closes; then destroys the forms.
  void Run();
  TForm* MainForm() const { return FMainForm; }

 private:
  void Created(TForm* Form);

  std::unique_ptr<QApplication> FApp;
  // Fontconfig's configuration, read while the toolkit connects.
  std::future<void> FFontConfig;
  QPointer<TForm> FMainForm;
  std::vector<QPointer<TForm>> FForms;
};

extern TApplication* const Application;

// The global mouse: where the pointer is, in screen device pixels.
class TMouse {
 public:
  TPoint CursorPos() const;
};

extern TMouse Mouse;
