// SPDX-License-Identifier: MIT
// Windows shown, painted, resized and hidden on Wayland, each hidden as the compositor's answer
// to its last frame comes in, which is when Qt 6.4's Wayland client can destroy the frame's
// callback twice and the Wayland library aborts. "plain": plain Qt widgets, hidden as any Qt
// program hides them; "program": the program's own forms. Now and then the compositor is
// stopped, so frames time out, and goes on just as the windows hide.
//   wayland_race plain|program SECONDS WINDOWS [COMPOSITOR_PID]
// Prints the cycles it survived; the Wayland library's abort ends it with SIGABRT.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Unit5.h"
#include "vcl/application.h"

struct wl_display;

namespace {

wl_display* Connection = nullptr;

void* WaylandClient() { return dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD); }

class TPlain : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor::fromHsv(FHue = (FHue + 7) % 360, 200, 200));
  }

 private:
  int FHue = 0;
};

bool ExposedAll(const std::vector<QWidget*>& Windows) {
  for (QWidget* W : Windows)
    if (!W->windowHandle() || !W->windowHandle()->isExposed()) return false;
  return true;
}

}  // namespace

// The toolkit's connection to the compositor, taken on its way: this program's own definition
// comes before the library's for the toolkit's call.
extern "C" wl_display* wl_display_connect(const char* Name) {
  static const auto Real = reinterpret_cast<wl_display* (*)(const char*)>(dlsym(WaylandClient(), "wl_display_connect"));
  return Connection = Real(Name);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s plain|program SECONDS WINDOWS [COMPOSITOR_PID]\n", argv[0]);
    return 2;
  }
  const bool Plain = std::strcmp(argv[1], "plain") == 0;
  const long long Milliseconds = std::atoll(argv[2]) * 1000;
  const int Count = std::atoi(argv[3]);
  const pid_t Compositor = argc > 4 ? pid_t(std::atoi(argv[4])) : 0;
  new QApplication(argc, argv);
  if (!Connection) {
    std::fprintf(stderr, "not on Wayland\n");
    return 2;
  }
  const int Fd = reinterpret_cast<int (*)(wl_display*)>(dlsym(WaylandClient(), "wl_display_get_fd"))(Connection);
  Application->Initialize();
  std::vector<QWidget*> Windows;
  for (int I = 0; I < Count; ++I) {
    if (Plain) {
      Windows.push_back(new TPlain);
    } else {
      TForm5* Form = nullptr;
      Application->CreateForm(Form);
      Windows.push_back(Form);
    }
    Windows.back()->resize(320, 240);
  }
  QElapsedTimer Clock;
  Clock.start();
  long Cycles = 0;
  while (Clock.elapsed() < Milliseconds) {
    for (QWidget* W : Windows) W->show();
    QElapsedTimer Wait;
    Wait.start();
    while (!ExposedAll(Windows) && Wait.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Fast repaints: a drag on each form, a repaint of each plain window; every third cycle a resize.
    for (QWidget* W : Windows) {
      if (Cycles % 3 == 0) W->resize(320 + int(Cycles % 40), 240);
      if (auto* Form = dynamic_cast<TForm5*>(W)) {
        QTest::mousePress(Form->windowHandle(), Qt::LeftButton, {}, {50, 50});
        for (int X = 60; X < 200; X += 20) QTest::mouseMove(Form->windowHandle(), {X, 50 + int(Cycles % 50)});
        QTest::mouseRelease(Form->windowHandle(), Qt::LeftButton, {}, {200, 50});
      } else {
        W->update();
      }
    }
    QCoreApplication::processEvents();
    // Every fifth cycle the compositor stops, the frames time out, and it goes on as they hide.
    const bool Stop = Compositor > 0 && Cycles % 5 == 4;
    if (Stop) {
      // Nothing painted meanwhile: Qt would wait for the stopped compositor to release a buffer.
      kill(Compositor, SIGSTOP);
      QTest::qWait(150);
      kill(Compositor, SIGCONT);
    }
    // Hidden as the compositor's answer arrives.
    pollfd Ready{Fd, POLLIN, 0};
    poll(&Ready, 1, 50);
    for (QWidget* W : Windows) W->hide();
    QCoreApplication::processEvents();
    ++Cycles;
  }
  for (QWidget* W : Windows) W->close();
  std::printf("survived %ld cycles in %lld ms\n", Cycles, static_cast<long long>(Clock.elapsed()));
  std::fflush(stdout);
  // The forms go with the process; taking the toolkit down on Wayland only leaks its objects.
  std::_Exit(0);
}
