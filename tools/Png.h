// PNG files of 8-bit RGBA pixels (colour type 6), compressed with zlib.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zorabel {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // row by row from the top left, four bytes a pixel
};

// The bytes of a PNG file that holds `image`.
std::string pngBytes(const RgbaImage& image);

// Writes `image` to `path` as PNG; false when the file cannot be written.
bool writePng(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace zorabel
