// TextScreen: the colour text display, 25 rows of 80 cells, with its writing rules.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "console/Cell.h"

namespace zorabel {

// True when writing `text` only puts glyphs: no byte of it moves the cursor, clears or rings.
bool writesInPlace(std::string_view text);

class TextScreen {
 public:
  // `bell` is called for each code 7 written; the screen itself never sounds.
  explicit TextScreen(std::function<void()> bell = {});

  void clearScreen();
  void clearViewport();
  void setViewport(int top, int bottom);
  void resetViewport();
  void locate(int row, int column);
  void setColor(int foreground, std::optional<int> background = std::nullopt);

  // Texts are bytes, one character each.
  void print(std::string_view text);
  void printLine(std::string_view text);
  void printNumber(std::int16_t value);

  const Frame& frame() const { return frame_; }
  const CellGrid& cells() const { return frame_.cells; }
  Position cursor() const { return frame_.cursor; }
  Viewport viewport() const { return frame_.viewport; }
  std::uint8_t attribute() const;
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  // Counts every change to cells or cursor, so a host can skip presenting an unchanged frame.
  std::uint64_t revision() const { return revision_; }
  // The frame as it is now has been presented: its rows count as unchanged from here.
  void markPresented() { frame_.changedRows = 0; }

 private:
  void writeItem(std::string_view text);
  void writeCharacter(std::uint8_t c);
  void putPrintable(std::uint8_t c);
  std::size_t putPrintableRun(std::string_view text, std::size_t from);
  void lineEnd();
  void scrollUp();
  void blankRow(int row);
  bool inViewport(int row) const;
  Cell& at(int row, int column) { return frame_.cells[row - 1][column - 1]; }
  void rowChanged(int row) { frame_.changedRows |= 1u << (row - 1); }

  Frame frame_;
  int foreground_ = 7;
  int background_ = 0;
  std::uint64_t revision_ = 0;
  std::function<void()> bell_;
};

}  // namespace zorabel
