// PageView: the book, twenty records at a time, from the selected section.
#pragma once

namespace zorabel {

struct Session;

// Returns to the menu on Enter or Escape.
void pageView(Session& session);

}  // namespace zorabel
