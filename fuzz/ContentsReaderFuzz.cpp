// Any bytes as contents item text: the reader either fills a table or raises a Failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/ContentsTable.h"
#include "console/Failure.h"

namespace {

// The reader's own failures: wrong form, too few items, a line number out of range.
bool isReaderFailure(zorabel::FailureCode code) {
  using zorabel::FailureCode;
  return code == FailureCode::syntaxError || code == FailureCode::outOfData ||
         code == FailureCode::overflow;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const zorabel::ContentsTable table = zorabel::parseContentsItems(text);
    for (int number = 0; number <= zorabel::contentsEntries; ++number) {
      if (table.entry(number).title.size() != zorabel::titleWidth)
        std::abort();
    }
  } catch (const zorabel::Failure& failure) {
    if (!isReaderFailure(failure.code()))
      std::abort();
  }
  return 0;
}
