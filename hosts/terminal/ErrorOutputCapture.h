// ErrorOutputCapture: while the screen is up, the process's standard error is kept off the
// terminal (a library's warning would stay across the screen, since the writer rewrites
// only what it changed); what was written shows once the terminal is given back.
#pragma once

#include <cstddef>
#include <string>

namespace zorabel {

class ErrorOutputCapture {
 public:
  // More than any library's complaints; what comes beyond it is lost.
  static constexpr std::size_t limit = 64 * 1024;

  // Nothing changes until begin().
  explicit ErrorOutputCapture(int terminalFd) : terminalFd_(terminalFd) {}
  ~ErrorOutputCapture() { end(); }  // what was kept is lost
  ErrorOutputCapture(const ErrorOutputCapture&) = delete;
  ErrorOutputCapture& operator=(const ErrorOutputCapture&) = delete;

  // Points standard error at a store in memory, when it is this terminal; standard error
  // sent elsewhere is left alone, for whoever sent it there wants it there as it comes.
  void begin();
  // Points standard error back; what was written to it meanwhile, for the caller to show
  // on the terminal, which it knows how to write without blocking.
  std::string end();

  bool capturing() const { return store_ >= 0; }
  // The original standard error and the store, for a crash that cannot call end().
  int savedDescriptor() const { return saved_; }
  int storeDescriptor() const { return store_; }

 private:
  int terminalFd_;
  int saved_ = -1;
  int store_ = -1;
};

}  // namespace zorabel
