// TerminalHost: the program in the terminal it was started from.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/Host.h"
#include "hosts/keys/KeyQueue.h"
#include "hosts/sound/SoundOutput.h"
#include "hosts/system/SystemClock.h"
#include "hosts/terminal/ErrorOutputCapture.h"
#include "hosts/terminal/KeyDecoder.h"
#include "hosts/terminal/ScreenWriter.h"
#include "hosts/terminal/Signals.h"
#include "hosts/terminal/TerminalProfile.h"

namespace zorabel {

// What a terminal too small for the screen shows instead: what it needs and what it has, in
// lines no wider than the terminal, as many as it has rows for.
std::vector<std::string> sizeNotice(TerminalSize have);

// A terminal one row short of the screen shows it with one blank row left out. The row left
// out before stays so while it is blank, so that no row moves; otherwise row 23, the one the
// menu, the pages and the closing notice leave blank, or else the blank row nearest the one
// before. Nothing when no row is blank.
std::optional<int> rowToLeaveOut(const CellGrid& cells, std::optional<int> before);
// The screen without row `leftOut`: the rows below it one row up, the last row blank.
CellGrid withRowLeftOut(const CellGrid& cells, int leftOut);

class TerminalHost final : public Host, private KeySource {
 public:
  // `terminalFd` is the controlling terminal, open for reading and writing; the host closes
  // it. Nothing is changed on the terminal until start().
  TerminalHost(int terminalFd, const TerminalProfile& profile, SignalWatch& signals);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void useSound(std::unique_ptr<SoundOutput> sound) { sound_ = std::move(sound); }

  // Raw mode, the alternate screen, the hidden cursor; asks what the terminal offers, and
  // asks a terminal too small for the screen to grow.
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
  friend class KeyQueue;  // its wait calls the KeySource hooks below directly
  enum class Taken { no, yes };
  // How a write waits while the terminal takes no bytes.
  enum class Waiting {
    heedingSignals,  // as long as it takes; a signal that ends the run cuts it short
    whileMoving,     // giving back: until the terminal has taken nothing for a moment
  };

  void takeTerminal();
  void giveBack();
  void release();  // the modes and descriptor flags back, after the last bytes
  std::string restoreBytes() const;
  void armEmergencyRestore();
  void write(const std::string& bytes, Waiting waiting = Waiting::heedingSignals);
  void writeRest(const std::string& bytes, ssize_t n, int error, Waiting waiting, Instant giveUpBy);
  bool waitToWriteHeedingSignals();
  bool waitToWriteWhileMoving(Instant giveUpBy);
  void ringOwedBell();
  void repaint();
  void forgetScreen();
  void readTerminalSize();
  // One row short: the screen is shown with a blank row left out, while it has one.
  bool shortByOne() const { return size_.rows == screenRows - 1 && size_.columns >= screenColumns; }
  bool tooSmall() const {
    return (size_.rows < screenRows || size_.columns < screenColumns) && !shortByOne();
  }
  // The screen cannot be shown: the notice stands in for it, and keys are dropped.
  bool cannotShow() const { return tooSmall() || (shortByOne() && presented_ && !leftOut_); }
  const CellGrid& cellsToShow(const Frame& frame);
  void askToGrow();
  bool waitingToGrow(Instant at) const { return tooSmall() && !noticeFor_ && at < growUntil_; }
  void showSizeNotice();
  void dropUnseen(const KeyPress& press);
  void collect() override;
  bool catchUp(Instant at) override;
  void showSizeNoticeOnceDue(Instant at);
  void expireHeldBytes();
  std::optional<Instant> ownWake(Instant at) override;
  std::optional<Instant> ownWakeWhileWaiting(Instant at);
  bool lookedPastDeadline(Instant at, Instant deadline) override;
  // `at`: now, as the caller has just read the clock.
  void waitForInput(Instant at, std::optional<Instant> until) override;
  void readTerminal();
  void take(const std::vector<DecodedInput>& inputs);
  void answer(const TerminalReply& reply);
  void handleSignals();
  // True for a signal that ends the run, which it asks for.
  bool stopsTheRun(int signal);
  void act(int signal);
  void suspend();

  int fd_;
  ErrorOutputCapture errorOutput_{fd_};
  TerminalProfile profile_;
  SignalWatch& signals_;
  ScreenWriter writer_;
  KeyDecoder decoder_;
  std::unique_ptr<SoundOutput> sound_;
  bool toneHandedOver_ = false;
  SystemClock clock_;

  termios original_{};
  bool haveOriginal_ = false;
  int fileFlags_ = -1;  // the descriptor's own, put back with the modes
  Taken taken_ = Taken::no;
  bool hungUp_ = false;
  bool leftUnseen_ = false;               // Ctrl+C while the screen could not be shown
  std::optional<HostStop::Reason> stop_;  // a signal has ended the run
  std::vector<int> deferredSignals_;      // heard during a write, acted on at the next wait
  bool bellOwed_ = false;
  bool kittyKeys_ = false;
  bool answersIn_ = false;

  ShownScreen shown_;
  std::uint32_t unpaintedRows_ = allRows;  // rows changed in frames presented but not painted
  std::string output_;                     // one frame's bytes; its buffer is kept for the next
  const Frame* presented_ = nullptr;       // the machine's frame, once it has been shown
  TerminalSize size_;
  std::optional<int> leftOut_;             // in a terminal one row short, the screen row not shown
  std::optional<TerminalSize> noticeFor_;  // the size the notice on the terminal names
  Instant growUntil_{Instant::min()};      // until then the terminal may still grow
  bool bellRungForNotice_ = false;

  KeyQueue presses_;
  std::vector<DecodedInput> decoded_;  // one read's inputs; its buffer is kept for the next
  Instant escapeDeadline_{};
  Instant readRound_{Instant::min()};
  Instant lastLook_{-std::chrono::seconds(1)};  // when the terminal was last polled

  bool linuxConsole_ = false;
  std::uint8_t keyboardFlags_ = 0;
  // Apart from the state every frame uses, as only a terminal one row short needs it.
  CellGrid shortCells_{};  // the screen without the row left out
};

}  // namespace zorabel
