// A real terminal emulator (libvterm) for the tests: feed it bytes, read back its cells.
#pragma once

#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace zorabel::testing {

struct VTermCell {
  char32_t character = 0;  // 0 for a cell never written or erased
  VTermColor foreground{};
  VTermColor background{};
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

class EmulatedTerminal {
 public:
  explicit EmulatedTerminal(int rows = 25, int columns = 80) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vt_, &EmulatedTerminal::onOutput, this);
    vterm_screen_set_callbacks(screen_, &screenCallbacks, this);
  }
  ~EmulatedTerminal() { vterm_free(vt_); }
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void feed(const std::string& bytes) {
    std::string expanded = repeatsExpanded(bytes);
    if (!answersRenditionQuestions_)
      withoutRenditionQuestion(expanded);
    vterm_input_write(vt_, expanded.data(), expanded.size());
  }

  // Rows and columns from 1.
  VTermCell cell(int row, int column) const {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
    VTermCell out;
    out.character = raw.chars[0];
    out.foreground = raw.fg;
    out.background = raw.bg;
    out.bold = raw.attrs.bold != 0;
    out.blink = raw.attrs.blink != 0;
    out.reverse = raw.attrs.reverse != 0;
    return out;
  }

  std::string rowText(int row) const {
    std::string text;
    for (int c = 1; c <= columns(); ++c) {
      const char32_t ch = cell(row, c).character;
      text += ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?';
    }
    return text;
  }

  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  int columns() const {
    int rows = 0;
    int cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    return cols;
  }
  int rows() const {
    int rows = 0;
    int cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    return rows;
  }

  void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

  // libvterm keeps 24-bit colours and says so when asked for the rendition (DECRQSS). The
  // tests check against a plain sixteen-colour terminal, which never answers that question;
  // this lets the question through.
  void answerRenditionQuestions() { answersRenditionQuestions_ = true; }

  // What the terminal sends back: answers to queries, and the keys below.
  std::string takeOutput() { return std::exchange(output_, {}); }
  // How often the terminal's bell has rung.
  int bells() const { return bells_; }

  void key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) { vterm_keyboard_key(vt_, key, mod); }
  void character(char32_t c, VTermModifier mod = VTERM_MOD_NONE) {
    vterm_keyboard_unichar(vt_, c, mod);
  }

 private:
  // libvterm 0.1.4 ends a repeat (CSI n b) that stops in the next-to-last column as if it had
  // filled the last one, so that the next character wraps a column early. The repeats are
  // written out here as the characters they stand for, which is what a terminal shows.
  std::string repeatsExpanded(const std::string& bytes) {
    std::string out;
    for (const char byte : bytes) {
      const auto b = static_cast<unsigned char>(byte);
      if (state_ == Parse::csi) {
        sequence_ += byte;
        if (b >= 0x40 && b <= 0x7e) {
          state_ = Parse::ground;
          if (b == 'b') {
            const int n = sequence_.size() > 3 ? std::atoi(sequence_.c_str() + 2) : 1;
            for (int i = 0; i < std::max(n, 1); ++i)
              out += lastGlyph_;
          } else {
            out += sequence_;
          }
        }
        continue;
      }
      out += byte;
      if (state_ == Parse::escape) {
        state_ = b == '[' ? Parse::csi : Parse::ground;
        if (state_ == Parse::csi) {
          out.pop_back();
          out.pop_back();
          sequence_ = "\x1b[";
        }
      } else if (b == 0x1b) {
        state_ = Parse::escape;
      } else if (b >= 0x20 && b < 0x7f) {
        lastGlyph_.assign(1, byte);
      } else if (b >= 0xc0) {
        lastGlyph_.assign(1, byte);  // a UTF-8 lead byte; its continuation bytes follow
      } else if (b >= 0x80) {
        lastGlyph_ += byte;
      }
    }
    return out;
  }

  // The program writes the question in one piece at its start.
  static void withoutRenditionQuestion(std::string& bytes) {
    static constexpr std::string_view question = "\x1bP$qm\x1b\\";
    for (auto at = bytes.find(question); at != std::string::npos; at = bytes.find(question))
      bytes.erase(at, question.size());
  }

  static void onOutput(const char* bytes, std::size_t length, void* self) {
    static_cast<EmulatedTerminal*>(self)->output_.append(bytes, length);
  }

  static int onBell(void* self) {
    ++static_cast<EmulatedTerminal*>(self)->bells_;
    return 1;
  }
  static constexpr VTermScreenCallbacks screenCallbacks = [] {
    VTermScreenCallbacks callbacks{};
    callbacks.bell = &EmulatedTerminal::onBell;
    return callbacks;
  }();

  enum class Parse { ground, escape, csi };
  Parse state_ = Parse::ground;
  std::string sequence_;   // the control sequence being read
  std::string lastGlyph_;  // the last character written, as its bytes

  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  int bells_ = 0;
  bool answersRenditionQuestions_ = false;
};

}  // namespace zorabel::testing
