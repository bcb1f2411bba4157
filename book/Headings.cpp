#include "book/Headings.h"

#include <algorithm>
#include <utility>

#include "data/ContentsTable.h"

namespace zorabel {

namespace {

// Enough for any title and for telling that a heading is longer than one.
constexpr std::size_t heldBytes = 4096;
constexpr std::string_view sectionIndent = "     ";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view longestMarker = "## ";

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

// A title as the contents file can hold it: no double quote (it would end the item), no tab.
std::string itemSafe(std::string text) {
  std::replace(text.begin(), text.end(), '"', '\'');
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

// The first `characters` UTF-8 characters of `text`; whether any were left over.
bool cutToCharacters(std::string& text, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool starts = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (starts && ++count > characters) {
      text.resize(at);
      return true;
    }
  }
  return false;
}

}  // namespace

void HeadingSplitter::add(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    if (kind_ == Kind::plain) {
      passOn(piece.substr(0, end));
    } else {
      const std::string_view part = piece.substr(0, end);
      for (std::size_t at = 0; at < part.size() && kind_ != Kind::plain; ++at) {
        if (held_.size() < heldBytes)
          held_ += part[at];
        if (kind_ == Kind::undecided)
          decide(LineEnd::notYet);
        if (kind_ == Kind::plain)
          passOn(part.substr(at + 1));
      }
    }
    if (end == std::string_view::npos)
      return;
    piece.remove_prefix(end + 1);
    closeLine();
    packer_.add("\n");
  }
}

// A line is a heading once it is known to begin "# " or "## ", plain once it cannot; a BOM
// that opens the text is no part of the line.
void HeadingSplitter::decide(LineEnd end) {
  std::string_view start = held_;
  if (line_ == 1) {
    if (end == LineEnd::notYet && start.size() < byteOrderMark.size() &&
        byteOrderMark.starts_with(start))
      return;
    if (start.starts_with(byteOrderMark))
      start.remove_prefix(byteOrderMark.size());
  }
  if (start.starts_with("# ") || start.starts_with("## ")) {
    kind_ = Kind::heading;
    return;
  }
  if (end == LineEnd::notYet && start.size() < longestMarker.size() &&
      longestMarker.starts_with(start))
    return;
  kind_ = Kind::plain;
  capturing_ = headings_.empty() && opening_.empty();
  passOn(std::exchange(held_, {}));
}

void HeadingSplitter::passOn(std::string_view text) {
  if (capturing_ && draft_.size() < heldBytes)
    draft_ += text.substr(0, heldBytes - draft_.size());
  packer_.add(text);
}

void HeadingSplitter::closeLine() {
  if (kind_ == Kind::undecided && !held_.empty())
    decide(LineEnd::reached);
  if (kind_ == Kind::undecided && held_.empty())
    kind_ = Kind::plain;
  if (kind_ == Kind::heading)
    addHeading();
  if (capturing_ && (opening_ = trimmed(draft_)).size() > 0)
    openingLine_ = line_;
  capturing_ = false;
  draft_.clear();
  held_.clear();
  kind_ = Kind::undecided;
  ++line_;
}

void HeadingSplitter::addHeading() {
  if (headings_.empty() && !opening_.empty()) {
    Heading opening{openingLine_, firstRecord_, itemSafe(opening_)};
    opening.cut = cutToCharacters(opening.title, titleWidth);
    opening.opening = true;
    headings_.push_back(opening);
  }
  std::string_view text = held_;
  if (line_ == 1 && text.starts_with(byteOrderMark))
    text.remove_prefix(byteOrderMark.size());
  const bool section = text.starts_with("## ");
  text.remove_prefix(section ? 3 : 2);
  Heading heading{line_, nextRecord(),
                  (section ? std::string(sectionIndent) : "") + itemSafe(trimmed(text))};
  heading.cut = cutToCharacters(heading.title, titleWidth) || held_.size() >= heldBytes;
  headings_.push_back(heading);
  packer_.add(heading.title);
}

void HeadingSplitter::finish() {
  if (!held_.empty() || kind_ != Kind::undecided)
    closeLine();  // a last line without its line end
  packer_.finish();
}

std::string contentsItemsFor(const std::vector<Heading>& headings) {
  std::string items;
  for (const Heading& heading : headings)
    items += '"' + heading.title + "\"\n" + std::to_string(heading.record) + '\n';
  return items;
}

}  // namespace zorabel
