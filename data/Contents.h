// The contents of the book as item text, compiled into the program from data/contents.txt.
#pragma once

#include <string_view>

namespace zorabel {

std::string_view builtInContentsItems();

}  // namespace zorabel
