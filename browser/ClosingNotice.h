// ClosingNotice: who made the browser and who provides the book, held for ten seconds.
#pragma once

namespace zorabel {

struct Session;

// Elapsed seconds between two readings of the time of day; the clock may pass midnight
// in between.
double secondsBetween(double earlier, double later);

// Never returns: it ends the program.
[[noreturn]] void closingNotice(Session& session);

}  // namespace zorabel
