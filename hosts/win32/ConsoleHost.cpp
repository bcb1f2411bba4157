#include "hosts/win32/ConsoleHost.h"

#include <algorithm>
#include <cstring>

#include "console/Cp437.h"
#include "hosts/win32/ConsoleKeys.h"

namespace zorabel {

namespace {

// Ctrl+C and Ctrl+Break are keys of the program: the process goes on when they are pressed.
BOOL WINAPI keepRunning(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

ConsoleKeyEvent keyEventOf(const KEY_EVENT_RECORD& record) {
  ConsoleKeyEvent event;
  event.down = record.bKeyDown != FALSE;
  event.virtualKey = record.wVirtualKeyCode;
  event.scanCode = record.wVirtualScanCode;
  event.character = static_cast<char32_t>(record.uChar.UnicodeChar);
  event.controlKeys = record.dwControlKeyState;
  return event;
}

// Sets the buffer's size, colours and window. Windows takes the window's right and bottom
// edges as one past the last cell here, though it reports them as the last cell; wine takes
// them as reported. `info` holds them as reported.
bool setScreenInfo(HANDLE out, CONSOLE_SCREEN_BUFFER_INFOEX info) {
  CONSOLE_SCREEN_BUFFER_INFOEX pastTheEdge = info;
  ++pastTheEdge.srWindow.Right;
  ++pastTheEdge.srWindow.Bottom;
  return ::SetConsoleScreenBufferInfoEx(out, &pastTheEdge) ||
         ::SetConsoleScreenBufferInfoEx(out, &info);
}

DWORD millisecondsUntil(std::optional<Instant> until, Instant now) {
  if (!until)
    return INFINITE;
  if (*until <= now)
    return 0;
  // Rounded up, so the wait never ends before the deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
  return static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
}

}  // namespace

CHAR_INFO consoleCell(const Cell& cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(cp437ToUnicode(cell.character));
  info.Attributes = static_cast<WORD>(cell.attribute & 0x7F);
  return info;
}

ConsoleHost::ConsoleHost(HANDLE input, HANDLE output) : in_(input), out_(output) {}

ConsoleHost::~ConsoleHost() {
  giveBack();
  ::CloseHandle(in_);
  ::CloseHandle(out_);
}

void ConsoleHost::start() {
  takeConsole();
}

void ConsoleHost::takeConsole() {
  ::GetConsoleMode(in_, &originalInputMode_);
  ::GetConsoleMode(out_, &originalOutputMode_);
  ::GetConsoleCursorInfo(out_, &originalCursor_);
  original_.cbSize = sizeof(original_);
  ::GetConsoleScreenBufferInfoEx(out_, &original_);
  taken_ = Taken::yes;

  ::SetConsoleCtrlHandler(keepRunning, TRUE);
  // No processed input: Ctrl+C arrives as a key. Window events: resizes repaint.
  ::SetConsoleMode(in_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  // After the resize, which may show the cursor again.
  fitScreen();
  CONSOLE_CURSOR_INFO hidden = originalCursor_;
  hidden.bVisible = FALSE;
  ::SetConsoleCursorInfo(out_, &hidden);
}

// An 80x25 buffer with the CGA colours, and the window to match where the console allows;
// in a larger window the screen stands at the top left and the rest is blank.
void ConsoleHost::fitScreen() {
  CONSOLE_SCREEN_BUFFER_INFOEX info = original_;
  std::copy(std::begin(cgaColourTable), std::end(cgaColourTable), info.ColorTable);
  info.dwSize = {screenColumns, screenRows};
  info.srWindow = {0, 0, screenColumns - 1, screenRows - 1};
  info.wAttributes = 0x07;
  if (!setScreenInfo(out_, info)) {
    // The buffer could not shrink: keep its size and window, with the colours.
    info = original_;
    std::copy(std::begin(cgaColourTable), std::end(cgaColourTable), info.ColorTable);
    info.wAttributes = 0x07;
    setScreenInfo(out_, info);
  }
  const SMALL_RECT window{0, 0, screenColumns - 1, screenRows - 1};
  ::SetConsoleWindowInfo(out_, TRUE, &window);
  CONSOLE_SCREEN_BUFFER_INFO now{};
  ::GetConsoleScreenBufferInfo(out_, &now);
  const DWORD all = static_cast<DWORD>(now.dwSize.X) * static_cast<DWORD>(now.dwSize.Y);
  DWORD written = 0;
  ::FillConsoleOutputCharacterW(out_, L' ', all, {0, 0}, &written);
  ::FillConsoleOutputAttribute(out_, 0x07, all, {0, 0}, &written);
}

void ConsoleHost::giveBack() {
  if (taken_ == Taken::no)
    return;
  taken_ = Taken::no;
  tones_.silence();
  // The colours, modes, cursor and size as they were, the window moved to the top left,
  // where the last screen stands, so that it stays on view.
  CONSOLE_SCREEN_BUFFER_INFOEX restored = original_;
  const SHORT width = static_cast<SHORT>(restored.srWindow.Right - restored.srWindow.Left);
  const SHORT height = static_cast<SHORT>(restored.srWindow.Bottom - restored.srWindow.Top);
  restored.srWindow = {0, 0, width, height};
  setScreenInfo(out_, restored);
  ::SetConsoleCursorInfo(out_, &originalCursor_);
  ::SetConsoleMode(in_, originalInputMode_);
  ::SetConsoleMode(out_, originalOutputMode_);
  ::SetConsoleCtrlHandler(keepRunning, FALSE);
}

void ConsoleHost::present(const Frame& frame) {
  frame_ = frame;
  presented_ = true;
  draw();
}

void ConsoleHost::draw() {
  for (int row = 0; row < screenRows; ++row) {
    for (int column = 0; column < screenColumns; ++column) {
      cells_[row * screenColumns + column] = consoleCell(frame_.cells[row][column]);
    }
  }
  SMALL_RECT region{0, 0, screenColumns - 1, screenRows - 1};
  ::WriteConsoleOutputW(out_, cells_.data(), {screenColumns, screenRows}, {0, 0}, &region);
}

std::optional<KeyPress> ConsoleHost::nextKeyPress(std::optional<Instant> deadline, WaitReason) {
  return presses_.next(deadline, *this);
}

// Sleeps until input comes, the sound device wants a buffer or `until` passes; the input
// itself is read at the next look.
void ConsoleHost::waitForInput(Instant, std::optional<Instant> until) {
  HANDLE handles[2] = {in_, tones_.bufferDone()};
  const DWORD count = handles[1] != nullptr ? 2 : 1;
  const DWORD woke =
      ::WaitForMultipleObjects(count, handles, FALSE, millisecondsUntil(until, now()));
  if (woke == WAIT_OBJECT_0 + 1)
    tones_.service();
}

// Takes every event waiting in the console's input buffer, without blocking.
void ConsoleHost::readInput() {
  INPUT_RECORD records[64];
  for (;;) {
    DWORD waiting = 0;
    if (!::GetNumberOfConsoleInputEvents(in_, &waiting) || waiting == 0)
      return;
    DWORD got = 0;
    if (!::ReadConsoleInputW(in_, records, 64, &got) || got == 0)
      return;
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT && presented_) {
        draw();
      } else if (record.EventType == KEY_EVENT) {
        const ConsoleKeyEvent event = keyEventOf(record.Event.KeyEvent);
        const std::optional<KeyPress> press = consoleKeyPress(event, keyboardFlags_);
        keyboardFlags_ = flagsAfterEvent(event, keyboardFlags_);
        const WORD repeats = std::max<WORD>(1, record.Event.KeyEvent.wRepeatCount);
        for (WORD n = 0; press && n < repeats; ++n)
          presses_.push(*press);
      }
    }
  }
}

Instant ConsoleHost::now() {
  return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now() - started_);
}

TimeOfDay ConsoleHost::timeOfDay() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  return {local.wHour, local.wMinute, local.wSecond, local.wMilliseconds / 10};
}

void ConsoleHost::startTone(const ToneRequest& tone) {
  if (tones_.play(tone, now()))
    return;
  if (tone.hz != 0 && tone.fineSteps > 0)
    ringBell();
}

void ConsoleHost::silence() {
  tones_.silence();
}

void ConsoleHost::ringBell() {
  ::MessageBeep(MB_OK);
}

std::uint8_t ConsoleHost::readKeyboardFlags() {
  readInput();
  return keyboardFlags_;
}

void ConsoleHost::writeKeyboardFlags(std::uint8_t flags) {
  keyboardFlags_ = flags;
}

void ConsoleHost::finish(const Frame& frame) {
  frame_ = frame;
  draw();
  giveBack();
  const COORD cursor{static_cast<SHORT>(std::clamp(frame.cursor.column, 1, screenColumns) - 1),
                     static_cast<SHORT>(frame.cursor.row - 1)};
  ::SetConsoleCursorPosition(out_, cursor);
}

}  // namespace zorabel
