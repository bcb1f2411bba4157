// ContentsWindow: the built-in contents in the reader, twenty of them on the screen.
#pragma once

namespace zorabel {

struct ReaderState;

// Draws entries firstVisible to lastVisible on rows 3 to 22, the selected one highlighted.
void drawContentsWindow(ReaderState& reader);

// Fills the reader's table from the item text built into the program.
void loadContentsTable(ReaderState& reader);

}  // namespace zorabel
