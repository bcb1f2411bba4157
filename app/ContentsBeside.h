// The contents file beside the book, read by every main before the reader takes the screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/ContentsTable.h"

namespace zorabel {

struct ContentsChoice {
  std::optional<ContentsTable> table;  // nothing: the built-in contents
  std::optional<int> refusal;          // the exit status when the file is refused
  std::string problem;                 // then what is wrong, naming the file and the line
};

// Reads the contents file in `directory`, if there is one. One that cannot be read or parsed
// is told on standard error, as "`program`: tomarind.toc: line 3: ...", and refused with
// status 2.
ContentsChoice contentsBeside(std::string_view program, const std::string& directory = ".");

}  // namespace zorabel
