// ClosingNotice: who made the browser and who provides the book, held for ten seconds.
#pragma once

namespace zorabel {

struct ReaderState;

// Elapsed seconds between two readings of the time of day; the clock may pass midnight
// in between.
double secondsBetween(double earlier, double later);

// Never returns: it ends the program.
[[noreturn]] void closingNotice(ReaderState& reader);

}  // namespace zorabel
