/*
 * Runs the reader from start-up to its end, which arrives as an exception. A failure or exhausted
 * memory goes to the trap, which leaves by throwing ProgramEnd. That unwinds to runBrowserFor,
 * which then finishes the machine.
 */
#include "browser/Browser.h"

#include <new>

#include "browser/ReaderState.h"
#include "browser/StartUp.h"

namespace zorabel {

namespace {

void runToTheEnd(ReaderState& reader) {
  try {
    startUp(reader);
  } catch (const Failure& failure) {
    reader.trap.take(reader, failure);
  } catch (const std::bad_alloc&) {
    reader.trap.take(reader, Failure(FailureCode::outOfMemory, "allocate"));
  }
}

}  // namespace

int runBrowser(Host& host, const std::string& bookDirectory,
               std::optional<ContentsTable> ownContents) {
  return runBrowserFor(host, bookDirectory, std::move(ownContents)).status;
}

RunOutcome runBrowserFor(Host& host, const std::string& bookDirectory,
                         std::optional<ContentsTable> ownContents) {
  Machine machine(host);
  ReaderState reader(machine, bookDirectory);
  // Set before start-up, because loadContentsTable chooses the table by it.
  reader.ownContents = std::move(ownContents);
  try {
    runToTheEnd(reader);
  } catch (const ProgramEnd&) {
  } catch (const HostStop&) {
    // Ended from outside: give everything back as endProgram does.
    try {
      // endProgram leaves by throwing, so the inner catch is the normal way on.
      endProgram(reader);
    } catch (const ProgramEnd&) {
    }
  }
  machine.finish();
  return RunOutcome{0, reader.book.createdEmpty()};
}

}  // namespace zorabel
