// PageView: the book, twenty records at a time, from the selected section.
#pragma once

namespace zorabel {

struct ReaderState;

// Returns to the menu on Enter or Escape.
void pageView(ReaderState& reader);

}  // namespace zorabel
