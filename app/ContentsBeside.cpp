#include "app/ContentsBeside.h"

#include <cstdio>

#include "book/ContentsFile.h"

namespace zorabel {

namespace {

constexpr int refusedStatus = 2;

}  // namespace

ContentsChoice contentsBeside(std::string_view program, const std::string& directory) {
  try {
    if (auto found = readContentsBeside(directory))
      return {std::move(found->read.table), std::nullopt, {}};
    return {};
  } catch (const ContentsFileError& error) {
    // Not through iostreams, which would double the web page's program.
    const std::string message = std::string(program) + ": " + error.what() + "\n";
    std::fputs(message.c_str(), stderr);
    return {std::nullopt, refusedStatus, error.what()};
  }
}

}  // namespace zorabel
