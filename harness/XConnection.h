// What the window tests ask of the X server directly; Xlib's macros stay in its source file.
#pragma once

#include <memory>
#include <string>

namespace zorabel::testing {

class XConnection {
 public:
  // Not connected() when the server cannot be reached.
  explicit XConnection(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool connected() const { return display_ != nullptr; }
  // What a window manager sends when the user closes the window.
  void askToClose(unsigned long window);
  // Locks or unlocks Num Lock on the server's keyboard.
  void setNumLock(bool on);
  // Gives `window` the keyboard, as a click on it would under a window manager.
  void focus(unsigned long window);
  // The server's keycode of the keypad's 8.
  int keypadEightKeycode();

  // Presses and releases a cursor key through the XTEST extension, as a keyboard would;
  // false without the extension's library (libXtst).
  enum class CursorKey { up, down };
  bool tap(CursorKey key);

 private:
  void* display_ = nullptr;
  void* xtst_ = nullptr;
};

}  // namespace zorabel::testing
