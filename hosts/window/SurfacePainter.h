// SurfacePainter: the renderer's picture scaled into a window's 32-bit pixels, band by band,
// so that a frame that changed two text rows costs two rows' pixels at any window size.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/render/Renderer.h"
#include "hosts/render/Scaling.h"

namespace zorabel {

// A window's pixels: 32 bits each, rows `pitch` bytes apart, each colour at its bit shift.
struct PixelTarget {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  int redShift = 16;
  int greenShift = 8;
  int blueShift = 0;
};

// A band of target rows that was painted.
struct PaintedBand {
  int top = 0;
  int height = 0;
};

class SurfacePainter {
 public:
  // Where the picture goes in the target (from pictureRectangle); the rest is black.
  void place(const PixelTarget& target, const PictureRectangle& rectangle);
  // Paints everything: the black border and the whole picture.
  PaintedBand paintAll(const PixelTarget& target, const Picture& picture);
  // Paints the target rows that show text row `row` (0 to 24) of the picture.
  PaintedBand paintTextRow(const PixelTarget& target, const Picture& picture, int row);

 private:
  void paintRows(const PixelTarget& target, const Picture& picture, int top, int bottom);

  PictureRectangle rectangle_;
  int visibleWidth_ = 0;
  int visibleBottom_ = 0;
  std::vector<int> sourceColumn_;  // for each column of the rectangle, the picture's column
};

}  // namespace zorabel
