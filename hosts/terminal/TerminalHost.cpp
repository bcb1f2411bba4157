#include "hosts/terminal/TerminalHost.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <ctime>
#include <utility>

namespace zorabel {

namespace {

// What the program asks the terminal at start: the kitty keyboard protocol's flags, whether
// synchronized output is known, and the device attributes, which every terminal answers
// last, so that no answer is waited for.
constexpr char terminalQuestions[] = "\x1b[?u\x1b[?2026$p";
constexpr char deviceAttributesQuestion[] = "\x1b[c";
// Whether 24-bit colours are kept: a background set in them, the rendition asked for
// (DECRQSS) and the pen reset. A terminal that keeps them reports the colour back.
constexpr char directColourQuestion[] = "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
// Kitty keyboard protocol: disambiguated keys, every key as a sequence (so that Shift, Ctrl
// and Alt pressed alone are seen), the shifted key and the text it types.
constexpr char kittyKeysOn[] = "\x1b[>29u";
constexpr char kittyKeysOff[] = "\x1b[<u";
// xterm's Alt asked for Escape before the key, its setting saved and put back at the end.
constexpr char altSendsEscapeOn[] = "\x1b[?1036s\x1b[?1036h";
constexpr char altSendsEscapeBack[] = "\x1b[?1036r";
// More presses than anyone types ahead: the rest of a flood is dropped here.
constexpr std::size_t pressQueueLimit = 256;
// The program asks for keys already typed several times while it answers one key. Looking
// at the terminal again this soon after the last look could find only a key typed in this
// moment, which the next wait takes all the same: the host answers from what it has.
constexpr Instant lookAgainAfter = std::chrono::microseconds(500);
// Giving the terminal back waits for a terminal that takes its bytes slowly, but not for one
// whose output is stopped or whose reader has stopped reading: the program ends all the same.
constexpr int givingBackStallMs = 100;
constexpr Instant givingBackLimit = std::chrono::seconds(2);

termios rawModes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

timespec timespecOf(Instant duration) {
  const auto count = std::max<std::int64_t>(0, duration.count());
  return timespec{static_cast<time_t>(count / 1'000'000'000),
                  static_cast<long>(count % 1'000'000'000)};
}

// How long a terminal asked to grow has to do it before the notice goes up: a window manager
// takes a moment, and a terminal that does not grow does not answer at all.
constexpr Instant growWait = std::chrono::milliseconds(300);

std::string sizeText(TerminalSize size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

// Words, each broken into pieces no longer than `width`.
std::vector<std::string> wordsOf(const std::string& text, std::size_t width) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    for (std::size_t piece = at; piece < end; piece += width)
      words.push_back(text.substr(piece, std::min(width, end - piece)));
    at = end + 1;
  }
  return words;
}

// The row a terminal one row short leaves out while it can: blank in the menu, the pages and
// the closing notice.
constexpr int firstRowToLeaveOut = 23;

bool isBlankRow(const CellRow& row) {
  return std::all_of(row.begin(), row.end(), [](Cell cell) {
    return ScreenWriter::isBlank(cell.character) && (cell.attribute & 0x70) == 0;
  });
}

// Rows `a` to `b`, in either order, all blank.
bool blankBetween(const CellGrid& cells, int a, int b) {
  for (int r = std::min(a, b); r <= std::max(a, b); ++r) {
    if (!isBlankRow(cells[r - 1]))
      return false;
  }
  return true;
}

}  // namespace

std::optional<int> rowToLeaveOut(const CellGrid& cells, std::optional<int> before) {
  // Moving the row left out across blank rows changes nothing that shows.
  if (before && isBlankRow(cells[*before - 1]) && !blankBetween(cells, *before, firstRowToLeaveOut))
    return before;
  if (isBlankRow(cells[firstRowToLeaveOut - 1]))
    return firstRowToLeaveOut;
  const int near = before.value_or(firstRowToLeaveOut);
  for (int distance = 1; distance < screenRows; ++distance) {
    for (const int row : {near + distance, near - distance}) {
      if (row >= 1 && row <= screenRows && isBlankRow(cells[row - 1]))
        return row;
    }
  }
  return std::nullopt;
}

CellGrid withRowLeftOut(const CellGrid& cells, int leftOut) {
  CellGrid shown = cells;
  std::copy(cells.begin() + leftOut, cells.end(), shown.begin() + (leftOut - 1));
  shown[screenRows - 1].fill(Cell{});
  return shown;
}

std::vector<std::string> sizeNotice(TerminalSize have) {
  const std::string text = "ZORABEL needs a terminal of " + sizeText(TerminalSize{}) +
                           "; this one is " + sizeText(have) +
                           ". Please enlarge it, or press Ctrl+C to quit.";
  const auto width = static_cast<std::size_t>(std::max(have.columns, 1));
  std::vector<std::string> lines;
  for (const std::string& word : wordsOf(text, width)) {
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= width)
      lines.back() += ' ' + word;
    else
      lines.push_back(word);
  }
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(have.rows, 1))));
  return lines;
}

TerminalHost::TerminalHost(int terminalFd, const TerminalProfile& profile, SignalWatch& signals)
    : fd_(terminalFd),
      profile_(profile),
      signals_(signals),
      writer_(profile.features),
      decoder_(profile.dialect, profile.encoding),
      presses_(pressQueueLimit) {
  haveOriginal_ = tcgetattr(fd_, &original_) == 0;
  fileFlags_ = fcntl(fd_, F_GETFL);
  char type = 0;
  linuxConsole_ = ioctl(fd_, KDGKBTYPE, &type) == 0;
  readTerminalSize();
}

TerminalHost::~TerminalHost() {
  giveBack();
  close(fd_);
}

void TerminalHost::start() {
  takeTerminal();
  if (tooSmall())
    askToGrow();
}

// Once, at the start: a terminal made smaller later was made so on purpose. The size given
// is kept at the end, since shrinking again would cut the last screen.
void TerminalHost::askToGrow() {
  const TerminalSize wanted{std::max(size_.rows, screenRows),
                            std::max(size_.columns, screenColumns)};
  write("\x1b[8;" + std::to_string(wanted.rows) + ";" + std::to_string(wanted.columns) + "t");
  growUntil_ = now() + growWait;
}

void TerminalHost::takeTerminal() {
  errorOutput_.begin();
  if (haveOriginal_) {
    const termios raw = rawModes(original_);
    tcsetattr(fd_, TCSANOW, &raw);
  }
  // Writes never block: a terminal that takes no bytes must not keep signals unheard.
  if (fileFlags_ >= 0)
    fcntl(fd_, F_SETFL, fileFlags_ | O_NONBLOCK);
  std::string bytes = "\x1b[?1049h\x1b[?25l";
  if (profile_.altSendsEscape)
    bytes += altSendsEscapeOn;
  if (profile_.autowrapOff)
    bytes += "\x1b[?7l";
  if (kittyKeys_)
    bytes += kittyKeysOn;
  if (!answersIn_ && profile_.askTerminal) {
    bytes += terminalQuestions;
    if (profile_.askDirectColour)
      bytes += directColourQuestion;
    bytes += deviceAttributesQuestion;
  }
  taken_ = Taken::yes;
  armEmergencyRestore();
  write(bytes);
  forgetScreen();
}

std::string TerminalHost::restoreBytes() const {
  // A frame cut short by a signal may have begun a synchronized update.
  std::string bytes = profile_.features.synchronizedOutput ? "\x1b[?2026l" : "";
  bytes += "\x1b[r\x1b[0m";
  if (kittyKeys_)
    bytes += kittyKeysOff;  // on the alternate screen, where it was pushed
  if (profile_.autowrapOff)
    bytes += "\x1b[?7h";
  if (profile_.altSendsEscape)
    bytes += altSendsEscapeBack;
  bytes += "\x1b[?1049l";
  return bytes;
}

void TerminalHost::armEmergencyRestore() {
  signals_.setEmergencyRestore(fd_, original_, restoreBytes() + "\x1b[?25h",
                               {errorOutput_.savedDescriptor(), errorOutput_.storeDescriptor()});
}

void TerminalHost::giveBack() {
  if (taken_ == Taken::no)
    return;
  if (!hungUp_)
    write(restoreBytes() + "\x1b[?25h", Waiting::whileMoving);
  release();
}

void TerminalHost::release() {
  signals_.clearEmergencyRestore();
  if (haveOriginal_)
    tcsetattr(fd_, TCSANOW, &original_);
  // With the terminal's own modes back, so that its lines end as they would have.
  const std::string kept = errorOutput_.end();
  if (!kept.empty() && !hungUp_)
    write(kept, Waiting::whileMoving);
  if (fileFlags_ >= 0)
    fcntl(fd_, F_SETFL, fileFlags_);
  taken_ = Taken::no;
}

[[gnu::hot]] void TerminalHost::write(const std::string& bytes, Waiting waiting) {
  if (waiting == Waiting::heedingSignals && stop_)
    return;  // the run is ending: the next wait ends it
  if (bytes.empty() || hungUp_)
    return;
  // Only giving back gives up on a terminal that takes nothing; the clock is read for it alone.
  const Instant giveUpBy = waiting == Waiting::whileMoving ? now() + givingBackLimit : Instant{};
  const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
  if (n == static_cast<ssize_t>(bytes.size())) [[likely]]
    return;
  writeRest(bytes, n, n < 0 ? errno : 0, waiting, giveUpBy);
}

// What a first write did not take; `n` and `error` are its outcome.
void TerminalHost::writeRest(const std::string& bytes, ssize_t n, int error, Waiting waiting,
                             Instant giveUpBy) {
  std::size_t done = 0;
  for (;;) {
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      const bool goOn = waiting == Waiting::heedingSignals ? waitToWriteHeedingSignals()
                                                           : waitToWriteWhileMoving(giveUpBy);
      if (!goOn)
        return;
    } else if (n == 0 || error != EINTR) {
      hungUp_ = true;  // the terminal is gone
      return;
    }
    if (done >= bytes.size())
      return;
    n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    error = n < 0 ? errno : 0;
  }
}

// False once a signal has ended the run.
bool TerminalHost::waitToWriteHeedingSignals() {
  std::array<pollfd, 2> fds = {pollfd{fd_, POLLOUT, 0}, pollfd{signals_.fd(), POLLIN, 0}};
  if (poll(fds.data(), fds.size(), -1) > 0 && fds[1].revents != 0) {
    // Only the signals that end the run are acted on here; the rest wait for the next wait.
    for (const int signal : signals_.take()) {
      if (!stopsTheRun(signal))
        deferredSignals_.push_back(signal);
    }
  }
  return !stop_;
}

// False when the terminal has taken nothing for a while, or has had its time.
bool TerminalHost::waitToWriteWhileMoving(Instant giveUpBy) {
  pollfd out{fd_, POLLOUT, 0};
  const int ready = poll(&out, 1, givingBackStallMs);
  return (ready > 0 || (ready < 0 && errno == EINTR)) && now() < giveUpBy;
}

[[gnu::hot]] void TerminalHost::present(const Frame& frame) {
  presented_ = &frame;
  unpaintedRows_ |= frame.changedRows;
  if (taken_ == Taken::no || hungUp_)
    return;
  if (shortByOne())
    leftOut_ = rowToLeaveOut(frame.cells, leftOut_);
  if (cannotShow()) {
    if (!waitingToGrow(now()))
      showSizeNotice();
    return;
  }
  if (noticeFor_)
    forgetScreen();  // the notice goes: the screen is painted whole
  // With a row left out, the rows shown are not the frame's own: all are compared.
  writer_.update(shown_, cellsToShow(frame), output_, shortByOne() ? allRows : unpaintedRows_);
  unpaintedRows_ = 0;
  write(output_);
}

const CellGrid& TerminalHost::cellsToShow(const Frame& frame) {
  if (!shortByOne())
    return frame.cells;
  shortCells_ = withRowLeftOut(frame.cells, *leftOut_);
  return shortCells_;
}

void TerminalHost::showSizeNotice() {
  if (noticeFor_ == size_)
    return;
  std::string bytes = "\x1b[r\x1b[0m\x1b[2J";
  int row = 1;
  for (const std::string& line : sizeNotice(size_))
    bytes += "\x1b[" + std::to_string(row++) + "H" + line;
  write(bytes);
  forgetScreen();
  noticeFor_ = size_;
  bellRungForNotice_ = false;
  // What was typed while the screen was still shown would act unseen.
  presses_.clear();
}

// While the screen cannot be seen, a key must not act: the user would not see what it did.
// Ctrl+C, which the program would only beep at, ends it here instead: the user chose to leave.
void TerminalHost::dropUnseen(const KeyPress& press) {
  constexpr std::uint8_t ctrlC = 3;
  if (press.key && press.key->character == ctrlC) {
    stop_ = HostStop::Reason::terminated;
    leftUnseen_ = true;
    return;
  }
  if (press.key && noticeFor_ && !bellRungForNotice_) {
    // Rung now: the wait that dropped the key goes on, and owed bells ring only between waits.
    ringBell();
    ringOwedBell();
    bellRungForNotice_ = true;
  }
}

void TerminalHost::repaint() {
  forgetScreen();
  if (presented_)
    present(*presented_);
}

// The next frame clears the whole terminal and paints everything.
void TerminalHost::forgetScreen() {
  shown_ = ShownScreen{};
  shown_.size = size_;
  noticeFor_.reset();
}

void TerminalHost::readTerminalSize() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    const TerminalSize now{size.ws_row, size.ws_col};
    if (now != size_)
      leftOut_.reset();  // painted whole at the new size: the row is chosen afresh
    size_ = now;
  }
}

[[gnu::hot]] std::optional<KeyPress> TerminalHost::nextKeyPress(std::optional<Instant> deadline,
                                                                WaitReason) {
  ringOwedBell();
  return presses_.nextFrom(deadline, *this);
}

void TerminalHost::collect() {
  if (stop_)
    throw HostStop{*stop_};
}

[[gnu::hot]] bool TerminalHost::catchUp(Instant at) {
  if (hungUp_) [[unlikely]]
    throw HostStop{HostStop::Reason::hangUp};
  if (cannotShow()) [[unlikely]]
    showSizeNoticeOnceDue(at);
  if (!decoder_.pending() || at < escapeDeadline_) [[likely]]
    return false;
  expireHeldBytes();
  return true;
}

void TerminalHost::showSizeNoticeOnceDue(Instant at) {
  if (!noticeFor_ && !waitingToGrow(at))
    showSizeNotice();
}

void TerminalHost::expireHeldBytes() {
  decoded_.clear();
  decoder_.expire(decoded_);
  take(decoded_);
}

[[gnu::hot]] std::optional<Instant> TerminalHost::ownWake(Instant at) {
  if (!decoder_.pending() && !tooSmall()) [[likely]]
    return std::nullopt;
  return ownWakeWhileWaiting(at);
}

// While bytes are held or the terminal may still grow.
std::optional<Instant> TerminalHost::ownWakeWhileWaiting(Instant at) {
  std::optional<Instant> wake;
  if (decoder_.pending())
    wake = escapeDeadline_;
  if (waitingToGrow(at))
    wake = earliest(wake, growUntil_);
  return wake;
}

// Past the deadline the terminal is read once, so that a flood cannot hold the caller.
bool TerminalHost::lookedPastDeadline(Instant at, Instant deadline) {
  if (readRound_ >= deadline || at - lastLook_ < lookAgainAfter)
    return false;
  waitForInput(at, at);
  readRound_ = lastLook_;
  return true;
}

[[gnu::hot]] void TerminalHost::waitForInput(Instant at, std::optional<Instant> until) {
  if (!deferredSignals_.empty()) {
    handleSignals();
    return;
  }
  // The sound output may need this thread, which owns the terminal, to ring a bell, but only
  // for a tone handed to it: until then one descriptor fewer is watched.
  const int soundWake = sound_ && toneHandedOver_ ? sound_->wakeDescriptor() : -1;
  std::array<pollfd, 3> fds = {pollfd{fd_, POLLIN, 0}, pollfd{signals_.fd(), POLLIN, 0},
                               pollfd{soundWake, POLLIN, 0}};
  timespec timeout{};
  if (until)
    timeout = timespecOf(*until - at);
  const nfds_t watched = soundWake >= 0 ? 3 : 2;
  const int ready = ppoll(fds.data(), watched, until ? &timeout : nullptr, nullptr);
  lastLook_ = now();
  if (ready <= 0)
    return;
  if (fds[1].revents != 0)
    handleSignals();
  if (watched == 3 && fds[2].revents != 0)
    sound_->service();
  if (fds[0].revents != 0)
    readTerminal();
}

[[gnu::hot]] void TerminalHost::readTerminal() {
  std::array<std::uint8_t, 4096> buffer;
  const ssize_t n = read(fd_, buffer.data(), buffer.size());
  if (n > 0) {
    decoded_.clear();
    decoder_.feed(std::span(buffer.data(), static_cast<std::size_t>(n)), decoded_);
    take(decoded_);
    if (decoder_.pending())
      escapeDeadline_ = now() + profile_.escapeTimeout;
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN))
    return;
  hungUp_ = true;
  throw HostStop{HostStop::Reason::hangUp};
}

[[gnu::hot]] void TerminalHost::take(const std::vector<DecodedInput>& inputs) {
  for (const auto& input : inputs) {
    if (auto* reply = std::get_if<TerminalReply>(&input)) {
      answer(*reply);
    } else if (cannotShow()) {
      dropUnseen(std::get<KeyPress>(input));
    } else {
      presses_.push(std::get<KeyPress>(input));
    }
  }
}

void TerminalHost::answer(const TerminalReply& reply) {
  switch (reply.kind) {
    case TerminalReply::Kind::keyboardProtocolFlags:
      if (!kittyKeys_ && !answersIn_) {
        kittyKeys_ = true;
        write(kittyKeysOn);
        armEmergencyRestore();
      }
      break;
    case TerminalReply::Kind::synchronizedOutput:
      if ((reply.value == 1 || reply.value == 2) && !profile_.features.synchronizedOutput) {
        profile_.features.synchronizedOutput = true;
        writer_ = ScreenWriter(profile_.features);
      }
      break;
    case TerminalReply::Kind::directColour:
      // The first screen went out in the colours TERM promised: it is painted again.
      if (profile_.askDirectColour && !answersIn_ &&
          profile_.features.colours != ColourMode::direct) {
        profile_.features.colours = ColourMode::direct;
        writer_ = ScreenWriter(profile_.features);
        repaint();
      }
      break;
    case TerminalReply::Kind::deviceAttributes:
      answersIn_ = true;
      break;
  }
}

bool TerminalHost::stopsTheRun(int signal) {
  switch (signal) {
    case SIGHUP:  // sent by a hang-up or by hand: the restore is tried all the same
      stop_ = HostStop::Reason::hangUp;
      return true;
    case SIGTERM:
    case SIGINT:
    case SIGQUIT:
      stop_ = HostStop::Reason::terminated;
      return true;
    default:
      if (!SignalWatch::isDeadly(signal))
        return false;
      signals_.noteDeadly(signal);
      stop_ = HostStop::Reason::terminated;
      return true;
  }
}

void TerminalHost::handleSignals() {
  std::vector<int> signals = std::exchange(deferredSignals_, {});
  for (const int signal : signals_.take())
    signals.push_back(signal);
  for (const int signal : signals) {
    if (!stopsTheRun(signal) && !stop_)
      act(signal);
  }
  if (stop_)
    throw HostStop{*stop_};
}

void TerminalHost::act(int signal) {
  switch (signal) {
    case SIGTSTP:
      suspend();
      break;
    case SIGCONT:
      // Stopped from outside without a word: whatever ran meanwhile may have changed the
      // modes and the screen.
      if (taken_ == Taken::yes && haveOriginal_) {
        const termios raw = rawModes(original_);
        tcsetattr(fd_, TCSANOW, &raw);
      }
      repaint();
      break;
    case SIGWINCH:
      readTerminalSize();
      repaint();
      break;
    default:
      break;
  }
}

void TerminalHost::suspend() {
  giveBack();
  SignalWatch::stopHere();
  takeTerminal();
  readTerminalSize();
  repaint();
}

[[gnu::hot]] Instant TerminalHost::now() {
  return clock_.now();
}

TimeOfDay TerminalHost::timeOfDay() {
  return SystemClock::timeOfDay();
}

void TerminalHost::startTone(const ToneRequest& tone) {
  if (sound_) {
    toneHandedOver_ = true;
    sound_->play(tone);
  }
}

void TerminalHost::silence() {
  if (sound_)
    sound_->silence();
}

// A page of bell characters is one ring: the bell is owed until the program next waits,
// right after the frame that rang it has been shown.
void TerminalHost::ringBell() {
  if (taken_ == Taken::yes)
    bellOwed_ = true;
}

[[gnu::hot]] void TerminalHost::ringOwedBell() {
  if (std::exchange(bellOwed_, false) && taken_ == Taken::yes)
    write("\a");
}

// On a Linux virtual console the lock bits are the console's own; elsewhere the byte is
// the host's alone.
std::uint8_t TerminalHost::readKeyboardFlags() {
  char locks = 0;
  if (!linuxConsole_ || ioctl(fd_, KDGKBLED, &locks) != 0)
    return keyboardFlags_;
  std::uint8_t flags = keyboardFlags_ & static_cast<std::uint8_t>(~0x70);
  if (locks & LED_SCR)
    flags |= 0x10;
  if (locks & LED_NUM)
    flags |= 0x20;
  if (locks & LED_CAP)
    flags |= 0x40;
  return flags;
}

void TerminalHost::writeKeyboardFlags(std::uint8_t flags) {
  keyboardFlags_ = flags;
  char locks = 0;
  if (!linuxConsole_ || ioctl(fd_, KDGKBLED, &locks) != 0)
    return;
  char wanted = static_cast<char>(locks & 0x70);  // the default flags stay
  if (flags & 0x10)
    wanted |= LED_SCR;
  if (flags & 0x20)
    wanted |= LED_NUM;
  if (flags & 0x40)
    wanted |= LED_CAP;
  ioctl(fd_, KDSKBLED, wanted);
}

void TerminalHost::finish(const Frame& frame) {
  if (taken_ == Taken::no)
    return;
  if (hungUp_ || leftUnseen_) {  // nobody to show anything to, or nothing the user saw
    giveBack();
    return;
  }
  // The last screen stays on the normal screen, below what was there, as the PC left it; a
  // terminal too small for it shows its top left corner.
  readTerminalSize();
  const CellGrid* cells = &frame.cells;
  int cursorRow = frame.cursor.row;
  if (shortByOne() && (leftOut_ = rowToLeaveOut(frame.cells, leftOut_))) {
    cells = &cellsToShow(frame);
    if (cursorRow > *leftOut_)
      --cursorRow;
  }
  const int rows = std::min(size_.rows, screenRows);
  std::string bytes = restoreBytes();
  bytes += '\r';
  bytes.append(static_cast<std::size_t>(rows - 1), '\n');
  if (rows > 1)
    bytes += "\x1b[" + std::to_string(rows - 1) + "A";
  // A row that reaches the terminal's edge must not wrap where the wrap is not deferred.
  if (profile_.autowrapOff)
    bytes += "\x1b[?7l";
  // The shell writes on from the cursor's row: there the blanks keep the terminal's colours.
  bytes += writer_.paintRows(*cells, size_, cursorRow);
  if (profile_.autowrapOff)
    bytes += "\x1b[?7h";
  const int up = rows - std::min(cursorRow, rows);
  if (up > 0)
    bytes += "\x1b[" + std::to_string(up) + "A";
  bytes += "\r";
  const int column = std::min({frame.cursor.column, screenColumns, size_.columns});
  if (column > 1)
    bytes += "\x1b[" + std::to_string(column - 1) + "C";
  bytes += "\x1b[?25h";
  if (std::exchange(bellOwed_, false))
    bytes += "\a";
  write(bytes, Waiting::whileMoving);
  release();
}

}  // namespace zorabel
