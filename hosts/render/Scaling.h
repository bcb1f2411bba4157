// Where the 720x400 picture goes in a window of any size: centred, the rest black.
#pragma once

namespace zorabel {

// A rectangle of window pixels; x and y are its top left corner.
struct PictureRectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureRectangle&, const PictureRectangle&) = default;
};

enum class Scaling {
  // Square pixels, the largest whole multiple of 720x400 that fits.
  wholeMultiple,
  // The picture shown 4:3, as a monitor of its time showed it: its pixels 1.35 times as
  // high as wide.
  fourByThree,
};

// The picture's rectangle in a window of `windowWidth` x `windowHeight`, centred. A window too
// small for the picture at its own size gets it shrunk to fit, keeping its aspect.
PictureRectangle pictureRectangle(int windowWidth, int windowHeight, Scaling scaling);

}  // namespace zorabel
