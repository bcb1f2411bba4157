#include "browser/Browser.h"

#include <new>

#include "browser/Session.h"
#include "browser/StartUp.h"

namespace zorabel {

namespace {

void runToTheEnd(Session& session) {
  try {
    startUp(session);
  } catch (const Failure& failure) {
    session.trap.take(session, failure);
  } catch (const std::bad_alloc&) {
    session.trap.take(session, Failure(FailureCode::outOfMemory, "allocate"));
  }
}

}  // namespace

int runBrowser(Host& host, const std::string& bookDirectory) {
  return runBrowserFor(host, bookDirectory).status;
}

RunOutcome runBrowserFor(Host& host, const std::string& bookDirectory) {
  Machine machine(host);
  Session session(machine, bookDirectory);
  try {
    runToTheEnd(session);
  } catch (const ProgramEnd&) {
  } catch (const HostStop&) {
    // Ended from outside: give everything back as endProgram does.
    try {
      endProgram(session);
    } catch (const ProgramEnd&) {
    }
  }
  machine.finish();
  return RunOutcome{0, session.book.createdEmpty()};
}

}  // namespace zorabel
