#include "data/ContentsTable.h"

#include <algorithm>
#include <utility>

#include "console/Cp437.h"

#include "console/Failure.h"
#include "console/Numbers.h"

namespace zorabel {

[[gnu::hot]] const ContentsEntry& ContentsTable::entry(int number) const {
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

  // Whether an item follows, after the blanks before it.
  bool anotherItem() {
    skipBlanks();
    itemStart_ = at_;
    return at_ < text_.size();
  }

  // The title's text; a view into the item text.
  std::string_view readTitle() {
    startItem();
    if (text_[at_] != '"')
      fail(FailureCode::syntaxError, "a title in double quotes was expected, not " + shown(at_));
    ++at_;
    const std::size_t lineEnd = findLineEnd();
    const std::size_t quote = text_.find('"', at_);
    // An item without its closing quote runs to the end of its line, blanks included.
    const bool closed = quote != std::string_view::npos && quote < lineEnd;
    const std::size_t end = closed ? quote : lineEnd;
    const std::string_view title = text_.substr(at_, end - at_);
    at_ = closed ? end + 1 : end;
    endItem();
    return title;
  }

  // The item's value; beyond any 16-bit value the exact figure no longer matters.
  double readNumber() {
    startItem();
    const std::size_t begin = at_;
    if (text_[at_] == '-' || text_[at_] == '+')
      ++at_;
    const std::size_t digitsBegin = at_;
    while (at_ < text_.size() && isDigit(text_[at_]))
      ++at_;
    if (at_ == digitsBegin)
      fail(FailureCode::syntaxError, "a line number was expected, not " + shown(digitsBegin));
    numberText_ = text_.substr(begin, at_ - begin);
    const double value = parseNumber(numberText_);
    endItem();
    return value;
  }

  std::int16_t readLineNumber() {
    const double value = readNumber();
    if (value < -32768 || value > 32767)
      fail(FailureCode::overflow, "the line number is beyond 32767");
    return toInt16(value);
  }

  // The line-number item read last, as it is written.
  std::string_view numberText() const { return numberText_; }

  [[noreturn]] void fail(FailureCode code, const std::string& what) const {
    throw ContentsError(code, lineOf(itemStart_), what);
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
  static bool isSpace(char c) { return c == ' ' || c == '\t'; }

  static double parseNumber(std::string_view number) {
    const bool negative = number.front() == '-';
    double value = 0;
    for (const char c : number) {
      if (isDigit(c) && value < 1e6)
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
  }

  std::size_t lineOf(std::size_t position) const {
    const auto before = text_.substr(0, std::min(position, text_.size()));
    return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  }

  // The character at `position` as a person reads it, or the end of the text.
  std::string shown(std::size_t position) const {
    if (position >= text_.size())
      return "the end of the file";
    if (text_[position] == '\n')
      return "the end of the line";
    std::string quoted(1, '\'');
    quoted += cp437ToUtf8(static_cast<std::uint8_t>(text_[position]));
    quoted += '\'';
    return quoted;
  }

  void skipBlanks() {
    while (at_ < text_.size() && isBlank(text_[at_]))
      ++at_;
  }

  void startItem() {
    skipBlanks();
    if (at_ >= text_.size())
      fail(FailureCode::outOfData, "the title has no line number after it");
    itemStart_ = at_;
  }

  // After an item and its blanks the line ends, or a comma brings a further item.
  void endItem() {
    while (at_ < text_.size() && isSpace(text_[at_]))
      ++at_;
    if (at_ >= text_.size())
      return;
    if (text_[at_] != '\n' && text_[at_] != ',') {
      itemStart_ = at_;
      fail(FailureCode::syntaxError, shown(at_) + " after the item, where the line should end");
    }
    ++at_;
  }

  std::size_t findLineEnd() const {
    const std::size_t end = text_.find('\n', at_);
    return end == std::string_view::npos ? text_.size() : end;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t itemStart_ = 0;  // where the item read last began, for the line told
  std::string_view numberText_;
};

// A title's bytes that would act on the screen in place of a glyph show as a blank.
std::string plainTitle(std::string_view item) {
  std::string text(item);
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

void readFileEntry(ItemReader& reader, ContentsFileTable& read, int number) {
  const std::string title = plainTitle(reader.readTitle());
  const double line = reader.readNumber();
  if (line < firstOpeningLine || line > lastOpeningLine) {
    reader.fail(FailureCode::syntaxError, "the line number " + std::string(reader.numberText()) +
                                              " is outside " + std::to_string(firstOpeningLine) +
                                              " to " + std::to_string(lastOpeningLine) +
                                              " (where the page view can open a section)");
  }
  ContentsEntry& entry = read.table.entry(number);
  entry.title = FixedTitle(title);
  entry.startLine = toInt16(line);
  if (title.size() > static_cast<std::size_t>(titleWidth))
    read.cutTitles.push_back(number);
}

}  // namespace

ContentsTable parseContentsItems(std::string_view itemText) {
  ContentsTable table;
  parseContentsItems(itemText, table);
  return table;
}

void parseContentsItems(std::string_view itemText, ContentsTable& table) {
  ItemReader reader(itemText);
  try {
    for (int number = 1; number <= contentsEntries; ++number) {
      ContentsEntry& entry = table.entry(number);
      entry.title = FixedTitle(reader.readTitle());
      entry.startLine = reader.readLineNumber();
    }
  } catch (const ContentsError& error) {
    throw Failure(error.code(), "loadContentsTable");
  }
}

ContentsFileTable parseContentsFileItems(std::string_view itemText) {
  ContentsFileTable read;
  ItemReader reader(itemText);
  int count = 0;
  while (reader.anotherItem()) {
    if (count == contentsEntries)
      reader.fail(FailureCode::syntaxError, "a 126th entry: a contents holds at most 125");
    readFileEntry(reader, read, ++count);
  }
  if (count == 0)
    throw ContentsError(FailureCode::outOfData, 1, "no entry: a contents holds 1 to 125");
  read.table.setCount(count);
  return read;
}

}  // namespace zorabel
