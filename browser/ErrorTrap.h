// ErrorTrap: the one answer to every failure, and endProgram, the one way out.
#pragma once

#include <cstdint>

#include "console/Failure.h"

namespace zorabel {

struct ReaderState;

// Thrown by endProgram; the run unwinds to its start and returns from there.
struct ProgramEnd {};

class ErrorTrap {
 public:
  void installErrorTrap() { armed_ = true; }
  bool armed() const { return armed_; }
  bool running() const { return running_; }
  std::uint16_t lastFailure() const { return lastFailure_; }

  // Takes a failure raised anywhere in the run; never returns.
  [[noreturn]] void take(ReaderState& reader, const Failure& failure);
  // Marks the program as ending: no failure is caught from here on.
  void beginEnding();

 private:
  [[noreturn]] void trap(ReaderState& reader, const Failure& failure);

  bool armed_ = false;
  bool running_ = false;
  std::uint16_t lastFailure_ = 0;
};

// Closes the book, silences the speaker and ends the run (throws ProgramEnd).
[[noreturn]] void endProgram(ReaderState& reader);
// The plain report of a failure the trap cannot take; never returns.
[[noreturn]] void reportFailure(ReaderState& reader, const Failure& failure);

}  // namespace zorabel
