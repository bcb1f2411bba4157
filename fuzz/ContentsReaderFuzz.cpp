// Any bytes as contents item text: the reader either fills a table or raises a Failure; read
// as a contents file, it gives 1 to 125 entries within the page view or a ContentsError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/Failure.h"
#include "data/ContentsTable.h"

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
  try {
    const zorabel::ContentsFileTable read = zorabel::parseContentsFileItems(text);
    const zorabel::ContentsTable& table = read.table;
    if (table.count() < 1 || table.count() > zorabel::contentsEntries)
      std::abort();
    for (int number = 1; number <= table.count(); ++number) {
      const auto& entry = table.entry(number);
      if (entry.title.size() != zorabel::titleWidth ||
          entry.startLine < zorabel::firstOpeningLine || entry.startLine > zorabel::lastOpeningLine)
        std::abort();
    }
  } catch (const zorabel::ContentsError& error) {
    if (error.line() < 1 || error.line() > size + 1)
      std::abort();
  }
  return 0;
}
