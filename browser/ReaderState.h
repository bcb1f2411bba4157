// ReaderState: the state of one run of the reader, shared by its modules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "book/BookFile.h"
#include "browser/ErrorTrap.h"
#include "console/Machine.h"
#include "data/ContentsTable.h"

namespace zorabel {

// Whole numbers held as reals, as the menu has always kept them.
struct MenuState {
  float selection = 1;
  float firstVisible = 1;
  float lastVisible = 20;
};

// What the contents window last left on rows 3 to 22, so that a move of the highlight alone
// rewrites only the rows it changes. It holds while the screen's revision is the one recorded.
struct DrawnWindow {
  bool recorded = false;
  std::uint64_t revision = 0;
  MenuState menu;
};

struct ReaderState {
  ReaderState(Machine& onMachine, std::string directory)
      : machine(onMachine), bookDirectory(std::move(directory)) {}

  // The small state every key reads comes first, beside the titles it shows; the contents
  // read from a file, kept only until they are loaded, come last.
  Machine& machine;
  MenuState menu;
  DrawnWindow drawn;
  bool titlesWriteInPlace = false;  // no title moves the cursor or rings: a row is its own
  std::string bookDirectory;
  BookFile book;
  ErrorTrap trap;
  ContentsTable contents;
  std::optional<ContentsTable> ownContents;  // from a contents file beside the book
};

}  // namespace zorabel
