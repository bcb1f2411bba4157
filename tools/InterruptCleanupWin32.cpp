// On Windows the interrupts are the console's Ctrl+C, Ctrl+Break and close events, which a
// handler on a thread of its own hears before the process ends.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "tools/InterruptCleanup.h"

namespace zorabel {

namespace {

// A console handler reaches no object, so the path it removes lives here, set before the
// file it names can be left behind.
std::atomic<const char*> pathToRemove{nullptr};

BOOL WINAPI removeAndEnd(DWORD) {
  if (const char* path = pathToRemove.exchange(nullptr))
    ::DeleteFileA(path);
  return FALSE;  // the next handler, in the end the system's, ends the process
}

}  // namespace

// The handler runs on its own thread and cannot be held off; arming before the file is
// created and disarming after it is renamed or removed leaves no file unnamed to it.
InterruptsHeld::InterruptsHeld() = default;
InterruptsHeld::~InterruptsHeld() = default;

RemoveOnInterrupt::RemoveOnInterrupt() {
  ::SetConsoleCtrlHandler(removeAndEnd, TRUE);
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
  disarm();
  ::SetConsoleCtrlHandler(removeAndEnd, FALSE);
}

void RemoveOnInterrupt::arm(const std::string& path) {
  pathToRemove.store(path.c_str());
}

void RemoveOnInterrupt::disarm() {
  pathToRemove.store(nullptr);
}

}  // namespace zorabel
