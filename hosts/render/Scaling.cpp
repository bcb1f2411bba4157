/*
 * Computes where the picture lies in a window; the whole-multiple mode falls back to the aspect
 * fit that 4:3 uses when the window is too small.
 */
#include "hosts/render/Scaling.h"

#include <algorithm>

#include "hosts/render/Renderer.h"

namespace zorabel {

namespace {

PictureRectangle centred(int windowWidth, int windowHeight, int width, int height) {
  return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

// The largest rectangle of aspect aspectWidth:aspectHeight inside the window, in whole pixels.
PictureRectangle fitted(int windowWidth, int windowHeight, long aspectWidth, long aspectHeight) {
  // Full width is tried first: 1000x600 at 4:3 would need height 750, so height becomes 600 and
  // width 800.
  long width = windowWidth;
  long height = width * aspectHeight / aspectWidth;
  if (height > windowHeight) {
    height = windowHeight;
    width = height * aspectWidth / aspectHeight;
  }
  return centred(windowWidth, windowHeight, static_cast<int>(width), static_cast<int>(height));
}

}  // namespace

PictureRectangle pictureRectangle(int windowWidth, int windowHeight, Scaling scaling) {
  // A negative size counts as zero, which ends in an empty rectangle.
  windowWidth = std::max(windowWidth, 0);
  windowHeight = std::max(windowHeight, 0);
  if (scaling == Scaling::fourByThree) {
    return fitted(windowWidth, windowHeight, 4, 3);
  }
  // The tighter direction decides: 1500x860 allows 2 both ways, giving 1440x800 at (30, 30).
  const int multiple = std::min(windowWidth / pictureWidth, windowHeight / pictureHeight);
  if (multiple == 0) {
    return fitted(windowWidth, windowHeight, pictureWidth, pictureHeight);
  }
  return centred(windowWidth, windowHeight, multiple * pictureWidth, multiple * pictureHeight);
}

}  // namespace zorabel
