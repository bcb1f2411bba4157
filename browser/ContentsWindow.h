// ContentsWindow: the contents in the reader, twenty of them on the screen.
#pragma once

namespace zorabel {

class ContentsTable;
struct MenuState;
struct ReaderState;

// Draws entries firstVisible to lastVisible on rows 3 to 22, the selected one highlighted;
// with fewer than twenty entries the rows below them are blank.
void drawContentsWindow(ReaderState& reader);

// Fills the reader's table from the book's own contents, or else from the item text built
// into the program.
void loadContentsTable(ReaderState& reader);

// Where the menu starts: entry 1 selected, the window as many entries as fit, up to 20.
MenuState firstWindow(const ContentsTable& contents);

}  // namespace zorabel
