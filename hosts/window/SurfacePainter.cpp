#include "hosts/window/SurfacePainter.h"

#include <algorithm>
#include <cstring>

namespace zorabel {

namespace {

std::uint32_t* rowOf(const PixelTarget& target, int y) {
  return reinterpret_cast<std::uint32_t*>(target.pixels +
                                          static_cast<std::ptrdiff_t>(y) * target.pitch);
}

// The picture row a target row shows (nearest neighbour; whole multiples repeat each row).
int sourceRowOf(const PictureRectangle& rectangle, int y) {
  return static_cast<int>(static_cast<long>(y - rectangle.y) * pictureHeight / rectangle.height);
}

// One row of picture pixels in the target's colour order; `columns` picks the picture column of
// each target column (none: in order). The pointers do not overlap and the shifts are copies,
// so the compiler may keep them in registers and vectorise the loop.
void convertRow(const std::uint8_t* __restrict rgba, std::uint32_t* __restrict out, int width,
                const int* __restrict columns, const PixelTarget& target) {
  const int red = target.redShift;
  const int green = target.greenShift;
  const int blue = target.blueShift;
  const auto pixelAt = [&](int column) {
    const std::uint8_t* pixel = rgba + column * 4;
    return std::uint32_t{pixel[0]} << red | std::uint32_t{pixel[1]} << green |
           std::uint32_t{pixel[2]} << blue;
  };
  if (columns == nullptr) {
    for (int x = 0; x < width; ++x)
      out[x] = pixelAt(x);
  } else {
    for (int x = 0; x < width; ++x)
      out[x] = pixelAt(columns[x]);
  }
}

}  // namespace

void SurfacePainter::place(const PixelTarget& target, const PictureRectangle& rectangle) {
  rectangle_ = rectangle;
  // What lies outside the target is not painted.
  visibleWidth_ = std::clamp(rectangle.width, 0, std::max(target.width - rectangle.x, 0));
  visibleBottom_ =
      rectangle.y + std::clamp(rectangle.height, 0, std::max(target.height - rectangle.y, 0));
  sourceColumn_.resize(static_cast<std::size_t>(visibleWidth_));
  for (int x = 0; x < visibleWidth_; ++x) {
    sourceColumn_[static_cast<std::size_t>(x)] =
        static_cast<int>(static_cast<long>(x) * pictureWidth / rectangle.width);
  }
}

PaintedBand SurfacePainter::paintAll(const PixelTarget& target, const Picture& picture) {
  for (int y = 0; y < target.height; ++y)
    std::memset(rowOf(target, y), 0, static_cast<std::size_t>(target.width) * 4);
  paintRows(target, picture, rectangle_.y, visibleBottom_);
  return {0, target.height};
}

PaintedBand SurfacePainter::paintTextRow(const PixelTarget& target, const Picture& picture,
                                         int row) {
  if (visibleBottom_ <= rectangle_.y || visibleWidth_ <= 0)
    return {};
  // The target rows whose source row lies in the text row's 16 pixel rows.
  const auto firstShowing = [this](int sourceRow) {
    const long scaled = static_cast<long>(sourceRow) * rectangle_.height;
    return rectangle_.y + static_cast<int>((scaled + pictureHeight - 1) / pictureHeight);
  };
  const int top = std::min(firstShowing(row * glyphHeight), visibleBottom_);
  const int bottom = std::min(firstShowing((row + 1) * glyphHeight), visibleBottom_);
  paintRows(target, picture, top, bottom);
  return {top, bottom - top};
}

// Each picture row is converted once, straight into the first target row that shows it, and
// copied to the rows that repeat it. At the picture's own width the columns are read in order,
// which the compiler turns into vector code.
void SurfacePainter::paintRows(const PixelTarget& target, const Picture& picture, int top,
                               int bottom) {
  const bool ownWidth = rectangle_.width == pictureWidth;
  const std::uint32_t* converted = nullptr;
  int convertedRow = -1;
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* out = rowOf(target, y) + rectangle_.x;
    const int source = std::min(sourceRowOf(rectangle_, y), pictureHeight - 1);
    if (source == convertedRow) {
      std::memcpy(out, converted, static_cast<std::size_t>(visibleWidth_) * 4);
      continue;
    }
    const std::uint8_t* rgba =
        picture.rgba.data() + static_cast<std::size_t>(source) * pictureWidth * 4;
    if (ownWidth)
      convertRow(rgba, out, visibleWidth_, nullptr, target);
    else
      convertRow(rgba, out, visibleWidth_, sourceColumn_.data(), target);
    converted = out;
    convertedRow = source;
  }
}

}  // namespace zorabel
