/*
 * Empties the key queue before waiting, so that keys typed during a redraw do not act afterwards.
 */
#include "browser/CommandKeys.h"

#include "console/KeyInput.h"

namespace zorabel {

[[gnu::hot]] std::string readCommandKey(KeyInput& keys) {
  while (!keys.pollKey().empty()) {
  }
  keys.waitKey();
  std::string key = keys.pollKey();
  for (char& c : key) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - ('a' - 'A'));
  }
  return key;
}

}  // namespace zorabel
