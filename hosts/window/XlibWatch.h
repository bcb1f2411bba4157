// XlibWatch: Xlib's error handlers for the time the window is on an X display. Xlib's own
// print their text and exit with status 1 when the display goes away; losing it is the end of
// the run, as a hang-up is.
#pragma once

#include <functional>

namespace zorabel {

class XlibWatch {
 public:
  struct Actions {
    // A request failed, as all do once the window was destroyed from outside: end the run.
    std::function<void()> requestFailed;
    // The connection is gone, inside Xlib, which cannot go on: give back what must be given
    // back. The process then ends with status 0.
    std::function<void()> connectionLost;
  };

  // Installs the handlers through libX11, loaded by name; does nothing where it is missing.
  // One watch at a time: Xlib's handlers are the process's.
  explicit XlibWatch(Actions actions);
  // Gives Xlib's handlers back.
  ~XlibWatch();
  XlibWatch(const XlibWatch&) = delete;
  XlibWatch& operator=(const XlibWatch&) = delete;

  bool installed() const { return library_ != nullptr; }

 private:
  // Xlib's Display and XErrorEvent are only passed on, so no X header is needed.
  using ErrorHandler = int (*)(void*, void*);
  using ConnectionLostHandler = int (*)(void*);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  using SetConnectionLostHandler = ConnectionLostHandler (*)(ConnectionLostHandler);

  static int onError(void* display, void* error);
  static int onConnectionLost(void* display);

  Actions actions_;
  void* library_ = nullptr;
  ErrorHandler previousError_ = nullptr;
  ConnectionLostHandler previousConnectionLost_ = nullptr;
};

}  // namespace zorabel
