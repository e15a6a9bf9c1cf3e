// SPDX-License-Identifier: MIT
// A window whose pixels cannot be had: the program goes on, and paints once memory is there.
#include <sys/resource.h>

#include <QFile>
#include <QThread>
#include <optional>

#include "pixels.h"
#include "programfixture.h"

namespace {

// The process's address space now, in bytes; 0 if it cannot be read.
long long AddressSpace(qint64 Pid) {
  QFile Status(QStringLiteral("/proc/%1/status").arg(Pid));
  if (!Status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& Line : Status.readAll().split('\n'))
    if (Line.startsWith("VmSize:")) return Line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}

bool LimitAddressSpace(qint64 Pid, rlim_t Bytes) {
  rlimit Limit{};
  if (prlimit(pid_t(Pid), RLIMIT_AS, nullptr, &Limit) != 0) return false;
  Limit.rlim_cur = Bytes;
  return prlimit(pid_t(Pid), RLIMIT_AS, &Limit, nullptr) == 0;
}

}  // namespace

class OutOfMemory : public ProgramFixture {
 protected:
  OutOfMemory() { ScreenSize = {2560, 1600}; }
};

TEST_F(OutOfMemory, AWindowTooLargeForTheMemoryLeftIsSkippedAndPaintedOnceThereIsRoom) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#endif
  const qint64 Pid = ProgramId();
  const long long Now = AddressSpace(Pid);
  ASSERT_GT(Now, 0);
  // Room for what the program does besides, not for the 64 MB a 4000 x 4000 window's pixels take,
  // neither in the X server's shared memory nor in an image of the program's own.
  ASSERT_TRUE(LimitAddressSpace(Pid, rlim_t(Now + (24 << 20))));
  Xdo({"windowsize", WindowId, "4000", "4000"});
  QThread::msleep(500);
  // A stroke meanwhile: kept in the image, however little of it can be shown.
  const Path Stroke{{200, 150}, {400, 250}};
  Press(Stroke[0]);
  MoveTo(Stroke[1]);
  Release();
  const std::optional<int> Ended = ExitCode(500);
  ASSERT_FALSE(Ended) << "the program ended without memory for its window, code " << Ended.value_or(0);

  ASSERT_TRUE(LimitAddressSpace(Pid, RLIM_INFINITY));
  // No event comes now: the paint that failed is tried again by itself.
  const std::optional<QImage> Shown = Await([&](const QImage& I) {
    return I.width() >= 1000 && !FirstBare(I, Stroke) && I.pixel(900, 700) == ImageBlue;
  });
  EXPECT_TRUE(Shown) << "the window was not painted once memory was there again";
}
