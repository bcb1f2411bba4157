// Bytes as a compiled terminfo entry: no crash and no read outside them, whatever they hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "hosts/terminal/TerminfoEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto entry = zorabel::readTerminfoEntry(std::span<const std::uint8_t>(data, size));
  // Every negative number stands for an absent one.
  if (entry && entry->values.colours < -1)
    std::abort();
  return 0;
}
