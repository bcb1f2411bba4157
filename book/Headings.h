// Headings: a text's own contents from its headings, the lines that begin "# " or "## ", as
// the text goes into a TextPacker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "book/TextPacker.h"

namespace zorabel {

struct Heading {
  std::size_t line = 0;     // of the text, from 1
  std::int64_t record = 0;  // where the heading's own record is, or the text's first record
  std::string title;        // UTF-8, as the menu and the heading's record show it
  bool cut = false;         // the heading was longer than a title holds
  bool opening = false;     // no heading: the text before the first one, named by its first line
};

// Passes a text on to `packer` line for line, each heading as its title alone on its record
// ("## " ones five blanks in, as sections are), and notes where each one lands. Text before
// the first heading becomes an entry of its own, at the text's first record, so that the
// menu reaches every line. Holds at most a few thousand bytes of a line, whatever its length.
class HeadingSplitter {
 public:
  // `firstRecord`: where the packer puts the text's first line.
  HeadingSplitter(TextPacker& packer, std::int64_t firstRecord)
      : packer_(packer), firstRecord_(firstRecord) {}

  void add(std::string_view piece);  // throws TextError, as the packer does
  void finish();

  const std::vector<Heading>& headings() const { return headings_; }

 private:
  enum class Kind { undecided, heading, plain };

  enum class LineEnd { notYet, reached };

  void decide(LineEnd end);
  void passOn(std::string_view text);
  void closeLine();
  void addHeading();
  std::int64_t nextRecord() const { return firstRecord_ + packer_.counts().fromText; }

  TextPacker& packer_;
  std::int64_t firstRecord_;
  std::vector<Heading> headings_;
  std::size_t line_ = 1;
  Kind kind_ = Kind::undecided;
  std::string held_;        // the start of an undecided line, or a heading line
  bool capturing_ = false;  // a plain line before any heading that may name the opening
  std::string draft_;
  std::string opening_;  // the first line with text before any heading, trimmed
  std::size_t openingLine_ = 0;
};

// The contents file for `headings`: for each, its title in double quotes and its record.
std::string contentsItemsFor(const std::vector<Heading>& headings);

}  // namespace zorabel
