// ConsoleHost: the program in the Windows console it was started from.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <vector>

#include "console/Host.h"
#include "hosts/keys/KeyQueue.h"
#include "hosts/win32/WaveToneOutput.h"

namespace zorabel {

// The CGA palette as the console's colour table (COLORREF: 0x00BBGGRR).
inline constexpr COLORREF cgaColourTable[16] = {
    0x000000, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA, 0x0055AA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

// A cell as the console holds it: the glyph as UTF-16, the attribute bits the PC's own. The
// blink bit would brighten the background instead, so it is left out.
CHAR_INFO consoleCell(const Cell& cell);

class ConsoleHost final : public Host, private KeySource {
 public:
  // `input` and `output` are the console's own (CONIN$ and CONOUT$); the host closes them.
  // Nothing changes on the console until start().
  ConsoleHost(HANDLE input, HANDLE output);
  ~ConsoleHost() override;
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  // Keys raw (Ctrl+C and Ctrl+Break too), the CGA colours, an 80x25 screen, no cursor.
  void start();

  void present(const Frame& frame) override;
  std::optional<KeyPress> nextKeyPress(std::optional<Instant> deadline, WaitReason why) override;
  Instant now() override;
  TimeOfDay timeOfDay() override;
  void startTone(const ToneRequest& tone) override;
  void silence() override;
  void ringBell() override;
  std::uint8_t readKeyboardFlags() override;
  void writeKeyboardFlags(std::uint8_t flags) override;
  void finish(const Frame& frame) override;

 private:
  enum class Taken { no, yes };

  void takeConsole();
  void giveBack();
  void fitScreen();
  void draw();
  void collect() override { readInput(); }
  void waitForInput(Instant at, std::optional<Instant> until) override;
  void readInput();

  HANDLE in_;
  HANDLE out_;
  WaveToneOutput tones_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();

  Taken taken_ = Taken::no;
  DWORD originalInputMode_ = 0;
  DWORD originalOutputMode_ = 0;
  CONSOLE_SCREEN_BUFFER_INFOEX original_{};
  CONSOLE_CURSOR_INFO originalCursor_{};

  Frame frame_{};
  bool presented_ = false;
  std::vector<CHAR_INFO> cells_ = std::vector<CHAR_INFO>(screenRows * screenColumns);
  KeyQueue presses_;
  std::uint8_t keyboardFlags_ = 0;
};

}  // namespace zorabel
