#include "data/ContentsTable.h"

#include <utility>

#include "console/Failure.h"
#include "console/Numbers.h"

namespace zorabel {

const ContentsEntry& ContentsTable::entry(int number) const {
  if (number < 0 || number > contentsEntries) {
    throw Failure(FailureCode::subscriptOutOfRange, "ContentsTable");
  }
  return entries_[static_cast<std::size_t>(number)];
}

ContentsEntry& ContentsTable::entry(int number) {
  return const_cast<ContentsEntry&>(std::as_const(*this).entry(number));
}

namespace {

// Reads the items one after the other, as a program reads its data lines.
class ItemReader {
 public:
  explicit ItemReader(std::string_view text) : text_(text) {}

  std::string readTitle() {
    startItem();
    if (text_[at_] != '"')
      fail(FailureCode::syntaxError);
    ++at_;
    const std::size_t lineEnd = findLineEnd();
    const std::size_t quote = text_.find('"', at_);
    // An item without its closing quote runs to the end of its line, blanks included.
    const bool closed = quote != std::string_view::npos && quote < lineEnd;
    const std::size_t end = closed ? quote : lineEnd;
    std::string title(text_.substr(at_, end - at_));
    at_ = closed ? end + 1 : end;
    endItem();
    return title;
  }

  std::int16_t readLineNumber() {
    startItem();
    const std::size_t begin = at_;
    if (text_[at_] == '-' || text_[at_] == '+')
      ++at_;
    const std::size_t digitsBegin = at_;
    while (at_ < text_.size() && isDigit(text_[at_]))
      ++at_;
    if (at_ == digitsBegin)
      fail(FailureCode::syntaxError);
    const double value = parseNumber(text_.substr(begin, at_ - begin));
    endItem();
    return toInt16(value);
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
  static bool isSpace(char c) { return c == ' ' || c == '\t'; }

  [[noreturn]] static void fail(FailureCode code) { throw Failure(code, "loadContentsTable"); }

  static double parseNumber(std::string_view number) {
    const bool negative = number.front() == '-';
    double value = 0;
    for (const char c : number) {
      // Beyond any 16-bit value the exact figure no longer matters: it overflows.
      if (isDigit(c) && value < 1e6)
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
  }

  void startItem() {
    while (at_ < text_.size() && isBlank(text_[at_]))
      ++at_;
    if (at_ >= text_.size())
      fail(FailureCode::outOfData);
  }

  // After an item and its blanks the line ends, or a comma brings a further item.
  void endItem() {
    while (at_ < text_.size() && isSpace(text_[at_]))
      ++at_;
    if (at_ >= text_.size())
      return;
    if (text_[at_] != '\n' && text_[at_] != ',')
      fail(FailureCode::syntaxError);
    ++at_;
  }

  std::size_t findLineEnd() const {
    const std::size_t end = text_.find('\n', at_);
    return end == std::string_view::npos ? text_.size() : end;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

std::string fixedTitle(std::string text) {
  text.resize(titleWidth, ' ');
  return text;
}

}  // namespace

ContentsTable parseContentsItems(std::string_view itemText) {
  ContentsTable table;
  ItemReader reader(itemText);
  for (int number = 1; number <= contentsEntries; ++number) {
    ContentsEntry& entry = table.entry(number);
    entry.title = fixedTitle(reader.readTitle());
    entry.startLine = reader.readLineNumber();
  }
  return table;
}

}  // namespace zorabel
