#include "app/CommandLine.h"

namespace zorabel {

std::vector<std::string_view> argumentsOf(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace zorabel
