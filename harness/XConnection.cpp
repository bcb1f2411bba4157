/*
 * Acts on another program's window through an X display connection: close requests, focus, Num
 * Lock and cursor keys. The connection is opened once and shared by the methods, which need that
 * open to have succeeded. Requests are flushed or synced before a method returns, as Xlib would
 * otherwise hold them in its buffer.
 */
#include "harness/XConnection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

namespace zorabel::testing {

namespace {

Display* asDisplay(void* display) {
  return static_cast<Display*>(display);
}

}  // namespace

XConnection::XConnection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XConnection::~XConnection() {
  // The display closes before the library is unloaded, because libXtst may have registered a close
  // hook on it that must still be in memory.
  if (display_ != nullptr)
    XCloseDisplay(asDisplay(display_));
  if (xtst_ != nullptr)
    dlclose(xtst_);
}

// Sends a polite close request, which the program may handle in its own way, instead of cutting
// its connection.
void XConnection::askToClose(unsigned long window) {
  Display* x = asDisplay(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
}

void XConnection::setNumLock(bool on) {
  Display* x = asDisplay(display_);
  const unsigned mask = XkbKeysymToModifiers(x, XK_Num_Lock);
  // The mask limits the change to Num Lock, leaving other locks such as Caps Lock alone.
  XkbLockModifiers(x, XkbUseCoreKbd, mask, on ? mask : 0);
  XSync(x, False);
}

void XConnection::focus(unsigned long window) {
  Display* x = asDisplay(display_);
  XSetInputFocus(x, window, RevertToPointerRoot, CurrentTime);
  XSync(x, False);
}

int XConnection::keypadEightKeycode() {
  return XKeysymToKeycode(asDisplay(display_), XK_KP_8);
}

bool XConnection::tap(CursorKey key) {
  using Fake = int (*)(Display*, unsigned, Bool, unsigned long);
  // Loaded at the first tap and kept for later ones; without the library or its function, tap
  // returns false and sends nothing.
  if (xtst_ == nullptr)
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
  const auto fake = xtst_ ? reinterpret_cast<Fake>(dlsym(xtst_, "XTestFakeKeyEvent")) : nullptr;
  if (fake == nullptr)
    return false;
  Display* x = asDisplay(display_);
  const unsigned code = XKeysymToKeycode(x, key == CursorKey::up ? XK_Up : XK_Down);
  fake(x, code, True, 0);
  XFlush(x);
  fake(x, code, False, 0);
  XFlush(x);
  return true;
}

}  // namespace zorabel::testing
