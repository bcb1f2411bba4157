// Failure: what every failing operation raises in place of returning.
#pragma once

#include <cstdint>
#include <string_view>

namespace zorabel {

enum class FailureCode : std::uint8_t {
  syntaxError = 2,
  outOfData = 4,
  illegalFunctionCall = 5,
  overflow = 6,
  outOfMemory = 7,
  subscriptOutOfRange = 9,
  outOfStringSpace = 14,
  deviceIoError = 57,
  badRecordNumber = 63,
  tooManyFiles = 67,
  deviceUnavailable = 68,
  permissionDenied = 70,
  diskNotReady = 71,
  diskMediaError = 72,
  pathFileAccessError = 75,
  pathNotFound = 76,
};

// The fixed message text of a code; codes without one read "Unprintable error".
std::string_view failureMessage(FailureCode code);

// Thrown, never returned: the failing operation and all its callers are abandoned.
class Failure {
 public:
  explicit Failure(FailureCode code, std::string_view where = {}) : code_(code), where_(where) {}
  FailureCode code() const { return code_; }
  int number() const { return static_cast<int>(code_); }
  std::string_view message() const { return failureMessage(code_); }
  // The operation that failed, for the plain report when the trap cannot take it.
  std::string_view where() const { return where_; }

 private:
  FailureCode code_;
  std::string_view where_;  // always a string literal
};

}  // namespace zorabel
