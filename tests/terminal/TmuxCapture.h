// What tmux shows in a pane, read with `capture-pane`, as cells the grid checks can compare.
#pragma once

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hosts/terminal/ScreenWriter.h"
#include "tests/terminal/EmulatedTerminal.h"
#include "tests/terminal/GridOnTerminal.h"

namespace zorabel::testing {

// The cells of `capture-pane -p -e -N`: a line per row, SGR sequences between the characters,
// the rendition carried from one line to the next; cells past a line's end are blank. tmux
// leaves out the cells at a line's end that were erased rather than written, whatever their
// background, so those read as blank in the default colours too.
class TmuxCapture {
 public:
  // Walks the text once, with row and column counted from 1. Cells no character reaches keep the
  // blank they start with, and rows past the size end the loop.
  TmuxCapture(const std::string& text, TerminalSize size)
      : size_(size), cells_(static_cast<std::size_t>(size.rows * size.columns), blank()) {
    // Declared outside the loop and not reset at a newline, which is what carries the rendition
    // into the next line.
    VTermCell pen = blank();
    int row = 1;
    int column = 1;
    for (std::size_t i = 0; i < text.size() && row <= size.rows;) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte == '\n') {
        ++row;
        column = 1;
        ++i;
      } else if (byte == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
        // Digits and semicolons are not in this set, so the first match is the sequence's final
        // byte.
        const std::size_t end = text.find_first_of("ABCDEFGHJKLMPSTXZ@`abcdefghilmnpqrstu", i + 2);
        // A sequence cut off by the end of the text stops the parse; the cells read so far stay.
        if (end == std::string::npos)
          break;
        // Sequences with another final byte are skipped whole, so their bytes never land in cells.
        if (text[end] == 'm')
          applyRendition(pen, text.substr(i + 2, end - i - 2));
        i = end + 1;
      } else {
        VTermCell cell = pen;
        // decodeUtf8 moves i past the whole character, so this branch has no increment of its own.
        cell.character = decodeUtf8(text, i);
        // Characters past the right edge are still decoded and counted, but not stored; index
        // would otherwise place them in the next row.
        if (column <= size.columns)
          cells_[index(row, column)] = cell;
        ++column;
      }
    }
  }

  ShownCells shown() const {
    // The lambda holds this object's address, so the capture must outlive the use of the result.
    return {size_.rows, size_.columns,
            [this](int row, int column) { return cells_[index(row, column)]; }};
  }

 private:
  static VTermCell blank() {
    VTermCell cell;
    cell.foreground.type = VTERM_COLOR_DEFAULT_FG;
    cell.background.type = VTERM_COLOR_DEFAULT_BG;
    return cell;
  }

  std::size_t index(int row, int column) const {
    // Row by row from 1-based positions: at 80 columns, (2, 1) is 80.
    return static_cast<std::size_t>((row - 1) * size_.columns + column - 1);
  }

  static char32_t decodeUtf8(const std::string& text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    const int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The mask keeps the lead byte's payload bits. For E2 94 80, more is 2 and the mask 0x0F,
    // giving 2, then 0x94, then 0x2500.
    char32_t code = more == 0 ? lead : lead & (0x3F >> more);
    for (int k = 0; k < more && i < text.size(); ++k)
      code = code << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
    return code;
  }

  static void applyRendition(VTermCell& pen, const std::string& parameters) {
    std::vector<int> p;
    std::size_t at = 0;
    // With <=, an empty parameter string still yields one 0, so a bare ESC [ m resets the pen.
    while (at <= parameters.size()) {
      const std::size_t end = std::min(parameters.find(';', at), parameters.size());
      p.push_back(end > at ? std::stoi(parameters.substr(at, end - at)) : 0);
      at = end + 1;
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
      const int n = p[k];
      if (n == 0) {
        pen = blank();
      } else if (n == 1 || n == 22) {
        pen.bold = n == 1;
      } else if (n == 5 || n == 25) {
        pen.blink = n == 5;
      } else if (n == 7 || n == 27) {
        pen.reverse = n == 7;
      } else if (n >= 30 && n <= 37) {
        vterm_color_indexed(&pen.foreground, static_cast<std::uint8_t>(n - 30));
      } else if (n >= 90 && n <= 97) {
        // The bright colours follow the first eight in the palette: 90 becomes 8, 97 becomes 15.
        vterm_color_indexed(&pen.foreground, static_cast<std::uint8_t>(n - 90 + 8));
      } else if (n >= 40 && n <= 47) {
        vterm_color_indexed(&pen.background, static_cast<std::uint8_t>(n - 40));
      } else if (n >= 100 && n <= 107) {
        vterm_color_indexed(&pen.background, static_cast<std::uint8_t>(n - 100 + 8));
      } else if (n == 39) {
        pen.foreground.type = VTERM_COLOR_DEFAULT_FG;
      } else if (n == 49) {
        pen.background.type = VTERM_COLOR_DEFAULT_BG;
      } else if ((n == 38 || n == 48) && k + 2 < p.size() && p[k + 1] == 5) {
        vterm_color_indexed(n == 38 ? &pen.foreground : &pen.background,
                            static_cast<std::uint8_t>(p[k + 2]));
        // Steps over the operands: in 38;5;196 the 5 would otherwise turn blink on.
        k += 2;
      } else if ((n == 38 || n == 48) && k + 4 < p.size() && p[k + 1] == 2) {
        vterm_color_rgb(n == 38 ? &pen.foreground : &pen.background,
                        static_cast<std::uint8_t>(p[k + 2]), static_cast<std::uint8_t>(p[k + 3]),
                        static_cast<std::uint8_t>(p[k + 4]));
        // Likewise for red, green and blue, where a 0 would reset the pen.
        k += 4;
      }
    }
  }

  TerminalSize size_;
  std::vector<VTermCell> cells_;
};

// Output of a command, or nothing when it failed.
inline std::optional<std::string> commandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return std::nullopt;
  std::string out;
  std::array<char, 4096> buffer;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    out.append(buffer.data(), n);
  // pclose gives the command's exit status, so output already read is dropped when that is not 0.
  return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

}  // namespace zorabel::testing
