// XlibDesktop: what the X display's desktop offers that SDL does not say.
#pragma once

struct SDL_Window;

namespace zorabel {

// The socket of the X connection that `window` is on, asked of the SDL library `sdl` (a dlopen
// handle); -1 when the window is not on X.
int xSocketOf(SDL_Window* window, void* sdl);

// True when a window manager runs on the display named by DISPLAY and says it makes a window
// full screen when asked (_NET_WM_STATE_FULLSCREEN). Without one, asking changes nothing on
// the screen while SDL takes the window to be as large as the display. Reads through a
// connection of its own, with libX11 loaded by name; false where either is missing.
bool windowManagerFillsScreen();

}  // namespace zorabel
