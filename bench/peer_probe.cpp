// SPDX-License-Identifier: MIT
// The peer of the start-up figures: a bare Qt window of the given size with a label, on the
// platform the environment names. At its first frame it prints its peak resident size and exits.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "support/residentmemory.h"

namespace {
class TFirstFrame : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && !FSeen) {
      FSeen = true;
      QTimer::singleShot(0, [] {
        std::printf("%lld\n", std::max(0LL, StatusKiB("VmHWM:")) * 1024);
        std::fflush(stdout);
        _exit(0);
      });
    }
    return false;
  }

 private:
  bool FSeen = false;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QWidget Window;
  Window.resize(argc >= 3 ? std::atoi(argv[1]) : 640, argc >= 3 ? std::atoi(argv[2]) : 480);
  auto* Layout = new QVBoxLayout(&Window);
  Layout->addWidget(new QLabel(QStringLiteral("Hello"), &Window));
  TFirstFrame Watch;
  Window.installEventFilter(&Watch);
  Window.show();
  return App.exec();
}
