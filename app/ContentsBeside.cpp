#include "app/ContentsBeside.h"

#include <iostream>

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
    std::cerr << program << ": " << error.what() << '\n';
    return {std::nullopt, refusedStatus, error.what()};
  }
}

}  // namespace zorabel
