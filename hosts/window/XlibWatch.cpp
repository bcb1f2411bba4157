// Xlib's handlers take no argument of the caller's, so the one watch installed is reachable
// from here; nothing else is kept.
#include "hosts/window/XlibWatch.h"

#include <dlfcn.h>
#include <unistd.h>

#include <utility>

namespace zorabel {

namespace {

XlibWatch* current = nullptr;

template <typename Function>
Function symbol(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

XlibWatch::XlibWatch(Actions actions) : actions_(std::move(actions)) {
  // SDL maps libX11 itself; this finds the same copy, or loads the one it would load.
  library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr)
    return;
  const auto setError = symbol<SetErrorHandler>(library_, "XSetErrorHandler");
  const auto setLost = symbol<SetConnectionLostHandler>(library_, "XSetIOErrorHandler");
  if (setError == nullptr || setLost == nullptr || current != nullptr) {
    dlclose(std::exchange(library_, nullptr));
    return;
  }
  current = this;
  previousError_ = setError(&XlibWatch::onError);
  previousConnectionLost_ = setLost(&XlibWatch::onConnectionLost);
}

XlibWatch::~XlibWatch() {
  if (library_ == nullptr)
    return;
  symbol<SetErrorHandler>(library_, "XSetErrorHandler")(previousError_);
  symbol<SetConnectionLostHandler>(library_, "XSetIOErrorHandler")(previousConnectionLost_);
  current = nullptr;
  dlclose(library_);
}

int XlibWatch::onError(void*, void*) {
  if (current != nullptr && current->actions_.requestFailed)
    current->actions_.requestFailed();
  return 0;
}

// Xlib exits when this returns, with status 1: the run ends here instead.
int XlibWatch::onConnectionLost(void*) {
  if (current != nullptr && current->actions_.connectionLost)
    current->actions_.connectionLost();
  _exit(0);
}

}  // namespace zorabel
