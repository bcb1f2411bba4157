/*
 * Maps a failure code to its message text through one switch. The views returned point at string
 * literals, so they stay valid for the whole run.
 */
#include "console/Failure.h"

namespace zorabel {

std::string_view failureMessage(FailureCode code) {
  // There is no default label, so a compiler can warn when a new enumerator is left without a
  // text.
  switch (code) {
    case FailureCode::syntaxError:
      return "Syntax error";
    case FailureCode::outOfData:
      return "Out of DATA";
    case FailureCode::illegalFunctionCall:
      return "Illegal function call";
    case FailureCode::overflow:
      return "Overflow";
    case FailureCode::outOfMemory:
      return "Out of memory";
    case FailureCode::subscriptOutOfRange:
      return "Subscript out of range";
    case FailureCode::outOfStringSpace:
      return "Out of string space";
    case FailureCode::deviceIoError:
      return "Device I/O error";
    case FailureCode::badRecordNumber:
      return "Bad record number";
    case FailureCode::tooManyFiles:
      return "Too many files";
    case FailureCode::deviceUnavailable:
      return "Device unavailable";
    case FailureCode::permissionDenied:
      return "Permission denied";
    case FailureCode::diskNotReady:
      return "Disk not ready";
    case FailureCode::diskMediaError:
      return "Disk-media error";
    case FailureCode::pathFileAccessError:
      return "Path/File access error";
    case FailureCode::pathNotFound:
      return "Path not found";
  }
  // Reached only by a value that is no enumerator, such as a cast from 1.
  return "Unprintable error";
}

}  // namespace zorabel
