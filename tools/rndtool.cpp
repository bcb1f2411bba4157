// rndtool's entry: the command line goes to runRndtool.
#include <iostream>
#include <string>
#include <vector>

#include "tools/Rndtool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return zorabel::runRndtool(args, std::cin, std::cout, std::cerr);
}
