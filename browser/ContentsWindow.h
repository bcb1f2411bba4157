// ContentsWindow: the built-in contents in the session, twenty of them on the screen.
#pragma once

namespace zorabel {

struct Session;

// Draws entries firstVisible to lastVisible on rows 3 to 22, the selected one highlighted.
void drawContentsWindow(Session& session);

// Fills the session's table from the item text built into the program.
void loadContentsTable(Session& session);

}  // namespace zorabel
