// make-icon SIZE OUTPUT.png: the program's icon, SIZE pixels square.
#include <charconv>
#include <cstring>
#include <iostream>

#include "tools/Icon.h"

int main(int argc, char** argv) {
  int size = 0;
  const char* sizeText = argc == 3 ? argv[1] : "";
  // from_chars stops at the first character it cannot use, so "64px" gives 64 and only the *end
  // test refuses it. With a wrong argument count the empty text stands in for argv[1].
  const auto [end, error] = std::from_chars(sizeText, sizeText + std::strlen(sizeText), size);
  if (argc != 3 || error != std::errc{} || *end != '\0' || size < 16 || size > 1024) {
    std::cerr << "usage: make-icon SIZE OUTPUT.png  (SIZE from 16 to 1024)\n";
    return 2;
  }
  if (!zorabel::writePng(argv[2], zorabel::iconImage(size))) {
    std::cerr << "make-icon: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
