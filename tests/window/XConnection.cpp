/*
 * Drives an X display over a connection of its own: asks a window to close, locks or unlocks Num
 * Lock, looks up a keycode. The connection lives as long as the object.
 */
#include "tests/window/XConnection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace zorabel::testing {

namespace {

Display* asDisplay(void* display) {
  return static_cast<Display*>(display);
}

}  // namespace

XConnection::XConnection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XConnection::~XConnection() {
  if (display_ != nullptr)
    XCloseDisplay(asDisplay(display_));
}

void XConnection::askToClose(unsigned long window) {
  Display* x = asDisplay(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the message goes to the client that created the window.
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
}

void XConnection::setNumLock(bool on) {
  Display* x = asDisplay(display_);
  const unsigned mask = XkbKeysymToModifiers(x, XK_Num_Lock);
  // The mask limits the change to Num Lock; other locked modifiers stay.
  XkbLockModifiers(x, XkbUseCoreKbd, mask, on ? mask : 0);
  // Waits until the server has handled the change.
  XSync(x, False);
}

int XConnection::keypadEightKeycode() {
  return XKeysymToKeycode(asDisplay(display_), XK_KP_8);
}

}  // namespace zorabel::testing
