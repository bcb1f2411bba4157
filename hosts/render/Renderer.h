// Renderer: the PC's colour text display as pixels, a pure function of a frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "console/Cell.h"

namespace zorabel {

inline constexpr int glyphWidth = 9;
inline constexpr int glyphHeight = 16;
inline constexpr int pictureWidth = screenColumns * glyphWidth;  // 720
inline constexpr int pictureHeight = screenRows * glyphHeight;   // 400

// Attribute bit 7 blinks: in the hidden phase a blinking cell shows only its background.
enum class BlinkPhase { shown, hidden };

// The adapter's text blink: the phase changes every 16 frames of its 70.086 Hz refresh
// (25.175 MHz over 800 x 449 pixel clocks), so a whole cycle takes about 0.46 s.
inline constexpr std::chrono::microseconds blinkPhaseLength{228'290};

// The phase at `sinceStart` after the first frame, which is shown.
BlinkPhase blinkPhaseAt(std::chrono::microseconds sinceStart);

// How long after `sinceStart` the phase changes next (always more than zero).
std::chrono::microseconds untilBlinkChange(std::chrono::microseconds sinceStart);

// 720x400 pixels, row by row from the top left, four bytes each: red, green, blue, alpha
// (the byte order of SDL's ABGR8888 on little-endian machines and of a canvas's ImageData).
struct Picture {
  std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(pictureWidth * pictureHeight * 4);
};

// Draws every cell of `cells` into `picture`; the cursor is never drawn.
void renderCells(const CellGrid& cells, BlinkPhase phase, Picture& picture);

// Draws text row `row` (0 to 24) of `cells` into `picture` and leaves the other rows as they
// are: a host that keeps its picture redraws only the rows that changed.
void renderRow(const CellGrid& cells, int row, BlinkPhase phase, Picture& picture);

// True when some cell of `cells` blinks, so that the picture changes with the phase.
bool anyCellBlinks(const CellGrid& cells);

}  // namespace zorabel
