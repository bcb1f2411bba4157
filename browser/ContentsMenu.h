// ContentsMenu: the main loop.
#pragma once

namespace zorabel {

struct Session;

// Never returns: it ends the program through the closing notice.
[[noreturn]] void contentsMenu(Session& session);

}  // namespace zorabel
