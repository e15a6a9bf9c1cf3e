// SPDX-License-Identifier: MIT
// The floor of the latency figures: a bare X window, no toolkit, whose press and motion handlers
// fill the 3 x 3 dab under the pointer and flush, one event at a time. Arguments: the view's
// width and height, then the window's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  const auto Arg = [&](int I, int Default) { return argc > I ? std::atoi(argv[I]) : Default; };
  const int ViewW = Arg(1, 1065), ViewH = Arg(2, 590), W = Arg(3, 1065), H = Arg(4, 625);
  Display* X = XOpenDisplay(nullptr);
  if (!X) return 1;
  const Window Root = DefaultRootWindow(X);
  const Window Win = XCreateSimpleWindow(X, Root, 0, 0, unsigned(W), unsigned(H), 0, 0, 0);
  const long Pid = getpid();
  XChangeProperty(X, Win, XInternAtom(X, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&Pid), 1);
  XStoreName(X, Win, "Xlib floor");
  XSelectInput(X, Win, ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask);
  const auto Gc = [&](unsigned long Rgb) {
    XGCValues V;
    V.foreground = Rgb;  // a 24-bit TrueColor screen
    return XCreateGC(X, Win, GCForeground, &V);
  };
  GC Blue = Gc(0x053959), Grey = Gc(0xEFEFEF), White = Gc(0xFFFFFF);
  XMapWindow(X, Win);
  const auto Dab = [&](int At, int Y) {
    XFillRectangle(X, Win, White, At - 1, Y - 1, 3, 3);
    XFlush(X);
  };
  for (;;) {
    XEvent E;
    XNextEvent(X, &E);
    switch (E.type) {
      case Expose:
        // Nothing is kept: an exposed part comes back bare.
        XFillRectangle(X, Win, Blue, 0, 0, unsigned(ViewW), unsigned(ViewH));
        XFillRectangle(X, Win, Grey, 0, ViewH, unsigned(W), unsigned(H - ViewH));
        XFlush(X);
        break;
      case ButtonPress:
        if (E.xbutton.button == Button1) Dab(E.xbutton.x, E.xbutton.y);
        break;
      case MotionNotify:
        Dab(E.xmotion.x, E.xmotion.y);
        break;
      default:
        break;
    }
  }
}
