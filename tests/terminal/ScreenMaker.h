// ScreenMaker: random cell grids, seeded, for the writer's tests on terminals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

#include "console/Cell.h"

namespace zorabel::testing {

// Random screens that change the way the browser's screens do, and in other ways too.
class ScreenMaker {
 public:
  // The same seed and the same calls in the same order give the same screens again, so a failing
  // step can be reproduced; one more draw anywhere shifts all that follow.
  explicit ScreenMaker(unsigned seed) : random_(seed) {}

  CellRow row() {
    static constexpr std::array<std::uint8_t, 8> attributes = {0x07, 0x70, 0x17, 0x04,
                                                               0x0E, 0x8C, 0x1F, 0x4E};
    CellRow out;
    // One attribute for the whole row, kept by the blanks after the text, so tails come in several
    // backgrounds.
    const auto attribute = attributes[pick(attributes.size())];
    out.fill(Cell{' ', attribute});
    // From 0 to 80, so both empty and completely full rows occur.
    const int length = static_cast<int>(pick(81));
    for (int c = 0; c < length; ++c)
      out[c].character = character();
    if (pick(4) == 0) {
      for (auto& cell : out)
        cell.attribute = attributes[pick(attributes.size())];
    }
    return out;
  }

  CellGrid grid() {
    CellGrid out;
    for (auto& r : out)
      r = row();
    return out;
  }

  void change(CellGrid& grid) {
    switch (pick(7)) {
      case 0:
        for (int i = 0; i < 5; ++i) {
          grid[pick(25)][pick(80)] = Cell{character(), static_cast<std::uint8_t>(pick(256))};
        }
        break;
      case 1:
      case 2:
        moveBand(grid);
        break;
      case 3:
        grid[pick(25)] = row();
        break;
      // The new highlight is painted last, so it stays when both picks give the same row.
      case 4: {  // the highlight moves
        const auto from = pick(25);
        const auto to = pick(25);
        for (auto& cell : grid[from])
          cell.attribute = 0x07;
        for (auto& cell : grid[to])
          cell.attribute = 0x70;
        break;
      }
      case 5:
        grid = this->grid();
        break;
      default:
        break;
    }
  }

 private:
  std::size_t pick(std::size_t n) {
    // Both bounds are included, hence n - 1; n must be at least 1, as 0 would wrap round.
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

  std::uint8_t character() {
    if (pick(3) == 0)
      return static_cast<std::uint8_t>(pick(256));
    return static_cast<std::uint8_t>('a' + pick(26));
  }

  void moveBand(CellGrid& grid) {
    const int top = static_cast<int>(pick(24));
    // The band has at least two rows and ends by row 24: with top 23, pick(1) gives 0 and bottom
    // is 24.
    const int bottom = top + 1 + static_cast<int>(pick(static_cast<std::size_t>(24 - top)));
    const int by = 1 + static_cast<int>(pick(3));
    if (pick(2) == 0) {
      // Rows are copied in the direction that reads each source before it is overwritten. A shift
      // larger than the band, such as 3 in two rows, makes every row new.
      for (int r = top; r <= bottom; ++r)
        grid[r] = r + by <= bottom ? grid[r + by] : row();
    } else {
      for (int r = bottom; r >= top; --r)
        grid[r] = r - by >= top ? grid[r - by] : row();
    }
  }

  std::mt19937 random_;
};

}  // namespace zorabel::testing
