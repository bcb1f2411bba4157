// ContentsFile: a book's own contents, in a text file beside the book, read as the built-in
// contents are.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "data/ContentsTable.h"

namespace zorabel {

inline constexpr std::string_view contentsFileName = "tomarind.toc";

// A contents file that cannot be read or parsed. what() names the file, the line and what is
// wrong: "tomarind.toc: line 3: the line number 99 is outside 213 to 10282 (...)".
class ContentsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FoundContents {
  std::string name;  // as told to a person: the directory's spelling, with the directory
  ContentsFileTable read;
};

// The contents file in `directory`, its name matched without regard to case as the book's
// is; nothing when there is none. Throws ContentsFileError.
std::optional<FoundContents> readContentsBeside(const std::string& directory);

// A contents file's UTF-8 text read into a table: every character as code page 437 gives it
// (? where it has none, or where its code would act on the screen), a carriage return before
// a line feed ends the line with it, a byte order mark at the start is dropped. Throws
// ContentsFileError, naming the file `name`.
ContentsFileTable readContentsText(std::string_view utf8, const std::string& name);

// The way the contents file is told in a message: "line 3: ..." after the name.
std::string describeContentsError(const std::string& name, const ContentsError& error);

}  // namespace zorabel
