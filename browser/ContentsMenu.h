// ContentsMenu: the main loop.
#pragma once

namespace zorabel {

struct ReaderState;

// Never returns: it ends the program through the closing notice.
[[noreturn]] void contentsMenu(ReaderState& reader);

}  // namespace zorabel
