// StartUp: the screen frame, the book, the contents, then the menu for the rest of the run.
#pragma once

namespace zorabel {

struct ReaderState;

// Never returns: the menu takes over and the program ends from there.
[[noreturn]] void startUp(ReaderState& reader);

}  // namespace zorabel
