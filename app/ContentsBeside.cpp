#include "app/ContentsBeside.h"

#include <cstdio>

#include "book/ContentsFile.h"

namespace zorabel {

namespace {

constexpr int refusedStatus = 2;

}  // namespace

ContentsChoice contentsBeside(std::string_view program, const std::string& directory) {
  try {
    // Built and returned in place: no copy of the table is made or cleared when none is found.
    ContentsChoice choice;
    if (auto found = readContentsBeside(directory))
      choice.table = std::move(found->read.table);
    return choice;
  } catch (const ContentsFileError& error) {
    // Not through iostreams, which would double the web page's program.
    const std::string message = std::string(program) + ": " + error.what() + "\n";
    std::fputs(message.c_str(), stderr);
    return {std::nullopt, refusedStatus, error.what()};
  }
}

}  // namespace zorabel
