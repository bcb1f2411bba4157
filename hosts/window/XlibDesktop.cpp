/*
 * Asks the X display two things: which socket a window's connection uses, and whether a window
 * manager can make windows full screen. xSocketOf goes through the SDL library it is handed.
 * windowManagerFillsScreen opens a display connection of its own, reads root-window properties
 * through the Xlib function table, and closes the connection before the table unloads libX11.
 */
#include "hosts/window/XlibDesktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <utility>

namespace zorabel {

namespace {

// The libX11 functions used here, looked up at run time; decltype takes only their types from the
// header. After construction, a non-null library means that all the pointers are set.
struct Xlib {
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XFree) free = nullptr;
  void* library = nullptr;

  Xlib() {
    library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
      return;
    bind("XOpenDisplay", openDisplay);
    bind("XCloseDisplay", closeDisplay);
    bind("XInternAtom", internAtom);
    bind("XGetWindowProperty", getWindowProperty);
    bind("XFree", free);
    // One missing symbol drops the whole library, so callers need to test only library.
    if (!openDisplay || !closeDisplay || !internAtom || !getWindowProperty || !free)
      dlclose(std::exchange(library, nullptr));
  }
  ~Xlib() {
    if (library != nullptr)
      dlclose(library);
  }
  Xlib(const Xlib&) = delete;
  Xlib& operator=(const Xlib&) = delete;

  template <typename Function>
  void bind(const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
  }

  // The atoms of `property` on the root window (a window's id is read the same way).
  template <typename Each>
  void forEachOnRoot(Display* display, const char* property, Atom type, Each each) const {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom name = internAtom(display, property, False);
    if (getWindowProperty(display, DefaultRootWindow(display), name, 0, 4096, False, type,
                          &actualType, &format, &count, &after, &data) != Success) {
      return;
    }
    // A missing property reports type None and one of another type gives no values; neither
    // reaches each.
    if (data != nullptr && actualType == type && format == 32) {
      // Xlib hands over format 32 values as an array of long, 8 bytes apiece on 64-bit Linux, so a
      // uint32_t pointer would misread them.
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i)
        each(values[i]);
    }
    // Xlib may allocate data even for an empty property, so this stands outside the check above.
    if (data != nullptr)
      free(data);
  }
};

}  // namespace

int xSocketOf(SDL_Window* window, void* sdl) {
  const auto getVersion = reinterpret_cast<decltype(&SDL_GetVersion)>(dlsym(sdl, "SDL_GetVersion"));
  const auto getInfo =
      reinterpret_cast<decltype(&SDL_GetWindowWMInfo)>(dlsym(sdl, "SDL_GetWindowWMInfo"));
  if (getVersion == nullptr || getInfo == nullptr)
    return -1;
  SDL_SysWMinfo info{};
  // SDL fills info only for a version it knows, so the loaded library's own version goes in first.
  getVersion(&info.version);
  if (getInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return -1;
  return ConnectionNumber(info.info.x11.display);
}

// Only the root window's properties are read: the manager's own check window may be gone, and
// a request about it would fail, which the host takes for the end of its display.
bool windowManagerFillsScreen() {
  const Xlib xlib;
  if (xlib.library == nullptr)
    return false;
  Display* display = xlib.openDisplay(nullptr);
  if (display == nullptr)
    return false;
  bool managed = false;
  xlib.forEachOnRoot(display, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW,
                     [&managed](unsigned long window) { managed = managed || window != None; });
  bool fills = false;
  if (managed) {
    const Atom fullScreen = xlib.internAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    xlib.forEachOnRoot(display, "_NET_SUPPORTED", XA_ATOM,
                       [&](unsigned long atom) { fills = fills || atom == fullScreen; });
  }
  xlib.closeDisplay(display);
  return fills;
}

}  // namespace zorabel
