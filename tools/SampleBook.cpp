/*
 * Turns section titles and start lines into the text of a book and packs that text into records.
 * The book is cut into parts: part 0 holds the title page and whatever precedes the first section,
 * part i the i-th section. Each part fills exactly its own range of records, and a section's prose
 * is drawn from a generator seeded with its start record, so parts can be made in any order and
 * still join up. SampleBookReader packs a part when a read first touches it and keeps it. Sections
 * are checked before any part is made.
 */
#include "tools/SampleBook.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "book/BookFile.h"
#include "book/PageRecords.h"
#include "book/TextChanges.h"
#include "book/TextPacker.h"
#include "console/Cp437.h"

namespace zorabel {

namespace {

constexpr std::size_t proseWidth = 72;
constexpr std::size_t noteWidth = 56;  // text inside a note's box
constexpr std::string_view noteIndent = "        ";

// Splitmix64: the same numbers on every machine, unlike the standard distributions.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : state_(seed) {}
  // The state is only a counter that wraps at 2^64; the shifts and multiplications work on a copy,
  // so any seed will do, zero too.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // n must not be 0. One call uses up one number, so adding, dropping or moving a draw changes the
  // text drawn after it from the same seed.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  template <std::size_t N>
  std::string_view pick(const std::array<std::string_view, N>& words) {
    return words[below(N)];
  }

 private:
  std::uint64_t state_;
};

// Screen columns of a UTF-8 text: one for every character.
std::size_t columns(std::string_view text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the top bits 10 and are passed over: "ë" is the two bytes C3 AB
  // and counts once.
  for (const char c : text)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Fills up by columns, not bytes, so that a box's right edge stays straight beside accented text.
// Text already wider than `width` comes back uncut.
std::string padded(std::string_view text, std::size_t width) {
  std::string line(text);
  const std::size_t used = columns(text);
  if (used < width)
    line.append(width - used, ' ');
  return line;
}

std::string centred(std::string_view text, std::size_t width) {
  const std::size_t used = columns(text);
  // An odd blank goes to the right: "ZORABEL" in 54 columns leaves 47, so 23 on the left and 24 on
  // the right.
  const std::size_t left = used < width ? (width - used) / 2 : 0;
  return padded(std::string(left, ' ') + std::string(text), width);
}

// Greedy word wrapping a word at a time: a paragraph grows a sentence at a time without
// wrapping again what it already holds, and a sentence that does not fit is taken back.
class Wrapper {
 public:
  explicit Wrapper(std::size_t width) : width_(width) {}

  // The words of `text`, split at each blank.
  void add(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find(' ', pos);
      if (end == std::string_view::npos)
        end = text.size();
      addWord(text.substr(pos, end - pos));
      pos = end + 1;
    }
  }

  std::size_t lineCount() const { return lines_.size() + (line_.empty() ? 0 : 1); }

  // A state to go back to. Finished lines are only appended to, so their count is enough, but the
  // open line grows in place and has to be copied.
  struct Mark {
    std::size_t lines;
    std::string line;
    std::size_t columns;
  };
  Mark mark() const { return {lines_.size(), line_, lineColumns_}; }
  // For a mark taken earlier from this same wrapper, so that the resize can only drop lines and
  // not add empty ones.
  void backTo(Mark mark) {
    lines_.resize(mark.lines);
    line_ = std::move(mark.line);
    lineColumns_ = mark.columns;
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> all = lines_;
    if (!line_.empty())
      all.push_back(line_);
    return all;
  }

 private:
  void addWord(std::string_view word) {
    const std::size_t wordColumns = columns(word);
    // The 1 is the blank before the word: at width 72 a line of 66 columns takes a word of 5 but
    // not of 6. An empty line takes a word of any length, so one wider than the width gets a line
    // to itself and is not split.
    if (!line_.empty() && lineColumns_ + 1 + wordColumns > width_) {
      lines_.push_back(std::move(line_));
      // A moved-from string has no certain content, and the test below needs an empty one.
      line_.clear();
      lineColumns_ = 0;
    }
    if (!line_.empty()) {
      line_ += ' ';
      ++lineColumns_;
    }
    line_ += word;
    lineColumns_ += wordColumns;
  }

  std::size_t width_;
  std::vector<std::string> lines_;
  std::string line_;
  std::size_t lineColumns_ = 0;
};

std::vector<std::string> wrapWords(std::string_view text, std::size_t width) {
  Wrapper wrapper(width);
  wrapper.add(text);
  return wrapper.lines();
}

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// The order and length of these tables are part of the generated text, because a draw is an index
// into them. Their characters must also come through packing unchanged, or packedExactly throws.
constexpr std::array<std::string_view, 16> names = {
    "Zoë",    "Herr Müller", "Señora Núñez", "François", "Björn", "Éloïse", "Inés",   "Raúl",
    "Amélie", "Jürgen",      "Noël",         "Chloé",    "Ramón", "Renée",  "Günter", "Frédéric"};
constexpr std::array<std::string_view, 24> nouns = {
    "lantern", "harbour", "orchard", "ledger", "bridge", "meadow", "workshop",  "compass",
    "river",   "window",  "letter",  "garden", "clock",  "market", "staircase", "kettle",
    "library", "road",    "tower",   "signal", "façade", "café",   "piano",     "notebook"};
constexpr std::array<std::string_view, 16> adjectives = {
    "quiet", "narrow", "patient", "golden", "careful", "distant", "small", "bright",
    "old",   "steady", "curious", "gentle", "plain",   "wide",    "naïve", "crowded"};
constexpr std::array<std::string_view, 14> deeds = {
    "carried", "opened", "followed", "measured", "mended", "counted", "painted",
    "watched", "found",  "kept",     "crossed",  "copied", "folded",  "described"};
constexpr std::array<std::string_view, 10> idleDoings = {
    "waited a while", "listened closely", "walked on", "smiled at nobody", "paused to listen",
    "hummed a tune",  "sat down",         "looked up", "said nothing",     "laughed softly"};
constexpr std::array<std::string_view, 10> places = {
    "by the harbour",      "in the café",       "under the old bridge", "at the market",
    "along the river",     "beside the façade", "in the library",       "on the staircase",
    "behind the workshop", "across the meadow"};
constexpr std::array<std::string_view, 8> times = {
    "In the morning",   "Later that week", "Before the rain",         "At dusk",
    "On the third day", "Long after noon", "Once the bells had rung", "By the end of winter"};
constexpr std::array<std::string_view, 10> sayings = {
    "Turn the page slowly",       "Every line has its place",     "Count the records twice",
    "The café opens at nine",     "Leave the lantern lit",        "Nothing here is lost",
    "Read it again from the top", "The river keeps its own time", "A short road is still a road",
    "Write it down before dark"};
constexpr std::array<std::string_view, 8> treats = {
    "a crème brûlée", "a plate of jalapeños", "a smörgåsbord", "a slice of gâteau",
    "a cup of cocoa", "a bowl of soup",       "a piña colada", "a warm crêpe"};
constexpr std::array<std::string_view, 6> ordinals = {"first",  "second", "third",
                                                      "fourth", "last",   "seventh"};

// A place whose words do not repeat `noun` ("the library in the library").
std::string_view placeAvoiding(Dice& dice, std::string_view noun) {
  std::string_view place = dice.pick(places);
  // Ends because no noun occurs in more than one place. Each retry uses up another number.
  while (place.find(noun) != std::string_view::npos)
    place = dice.pick(places);
  return place;
}

std::string_view article(std::string_view word) {
  const bool vowel = std::string_view("aeiou").find(word.front()) != std::string_view::npos;
  return vowel ? "an " : "a ";
}

// The pieces one after another, in a single allocation.
std::string joined(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces)
    size += piece.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view piece : pieces)
    text += piece;
  return text;
}

std::string sentence(Dice& dice) {
  // Every word is drawn before the sentence is put together, in this order, so that the text
  // does not hang on the order in which a compiler evaluates operands.
  const std::string_view name = dice.pick(names);
  std::string_view other = dice.pick(names);
  while (other == name)
    other = dice.pick(names);
  const std::string_view noun = dice.pick(nouns);
  const std::string_view adjective = dice.pick(adjectives);
  const std::string_view second = dice.pick(adjectives);
  const std::string_view deed = dice.pick(deeds);
  const std::string_view idle = dice.pick(idleDoings);
  const std::string_view place = placeAvoiding(dice, noun);
  const std::string_view time = dice.pick(times);
  const std::string_view saying = dice.pick(sayings);
  const std::string_view treat = dice.pick(treats);
  const std::string_view ordinal = dice.pick(ordinals);
  switch (dice.below(8)) {
    case 0:
      return joined({time, ", ", name, " ", deed, " the ", adjective, " ", noun, " ", place, "."});
    case 1:
      return joined({"The ", noun, " was ", adjective, ", and ", name, " ", idle, "."});
    case 2:
      return joined({name, " ", deed, " the ", noun, " and gave it to ", other, "."});
    case 3:
      return joined(
          {"Nobody ", deed, " the ", noun, " ", place, ", though ", name, " ", idle, "."});
    case 4:
      return joined({"\"", saying, ",\" said ", name, "."});
    case 5:
      return joined({"It was the ", ordinal, " ", noun, " of the season, ", adjective, " and ",
                     second == adjective ? "still" : second, "."});
    case 6:
      return joined({name, " ordered ", treat, " ", place, " and ", idle, "."});
    default:
      return joined({capitalised(std::string(place)), " stood ", article(adjective), adjective, " ",
                     noun, " that ", other, " had ", deed, " years before."});
  }
}

// A paragraph of whole sentences in at most `room` lines; empty when not even one fits.
std::vector<std::string> paragraph(Dice& dice, std::size_t room) {
  Wrapper wrapper(proseWidth);
  std::size_t kept = 0;  // the lines of the sentences kept
  // `wanted` is 2 to 6. A sentence taken back costs a try, and the three spare tries serve only
  // when the last wanted one did not fit: with 2 wanted, a fit on the second try ends the loop,
  // otherwise tries three to five go on until one fits.
  const std::size_t wanted = 2 + dice.below(5);
  for (std::size_t tries = 0; tries < wanted + 3 && kept < room; ++tries) {
    Wrapper::Mark before = wrapper.mark();
    wrapper.add(sentence(dice));
    if (wrapper.lineCount() > room) {
      wrapper.backTo(std::move(before));
      continue;
    }
    kept = wrapper.lineCount();
    if (tries + 1 >= wanted)
      break;
  }
  return wrapper.lines();
}

// A boxed note: box-drawing glyphs round a sentence or two.
std::vector<std::string> note(Dice& dice, std::size_t room) {
  std::vector<std::string> inner = wrapWords("Note: " + sentence(dice), noteWidth);
  // The 2 are the top and bottom rules. The sentence is already drawn by now, so a note given up
  // still moves the dice on.
  if (inner.size() + 2 > room)
    return {};
  const std::string rule = [] {
    std::string r;
    for (std::size_t i = 0; i < noteWidth + 2; ++i)
      r += "─";
    return r;
  }();
  std::vector<std::string> lines;
  lines.push_back(std::string(noteIndent) + "┌" + rule + "┐");
  for (const auto& text : inner) {
    lines.push_back(std::string(noteIndent) + "│ " + padded(text, noteWidth) + " │");
  }
  lines.push_back(std::string(noteIndent) + "└" + rule + "┘");
  return lines;
}

// Part of the book's text, written a line at a time from record `first` on.
class BookText {
 public:
  BookText(std::int32_t first, std::int32_t end) : written_(first - 1) {
    text_.reserve(static_cast<std::size_t>(end - first) * 64);  // more than a line's mean
  }

  void line(std::string_view text) {
    text_ += text;
    text_ += '\n';
    ++written_;
  }
  // Does nothing when `record` has been reached. After the 16 lines of the title page, asking for
  // record 213 writes blank lines for records 17 to 212.
  void blankLinesBefore(std::int32_t record) {
    while (written_ + 1 < record)
      line("");
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
  std::int32_t written_ = 0;
};

// The lines after a title up to the next one: a blank line, paragraphs and now and then a
// note, each followed by a blank line.
void writeSectionBody(BookText& book, std::size_t length, std::uint64_t seed) {
  Dice dice(seed);
  std::size_t used = 0;
  if (length > 0) {
    book.line("");
    used = 1;
  }
  // A block needs a blank line after it, so the loop asks for at least 3 lines left, which makes
  // `room` at least 2. With length 10 the first room is 8; a block of 5 brings `used` to 7 and
  // leaves room for 2.
  while (used + 2 < length) {
    const std::size_t room = length - used - 1;  // keep the last line blank
    std::vector<std::string> block = dice.below(6) == 0 ? note(dice, room) : paragraph(dice, room);
    if (block.empty())
      block = paragraph(dice, room);
    if (block.empty())
      break;
    for (const std::string& text : block)
      book.line(text);
    book.line("");
    used += block.size() + 1;
  }
  // Whatever the blocks left over becomes blank lines, so that exactly `length` lines are written;
  // the next title would otherwise land on the wrong record.
  for (; used < length; ++used)
    book.line("");
}

std::vector<std::string> titlePage() {
  constexpr std::size_t inner = 54;
  std::string top = "╔", middle = "╟", bottom = "╚";
  for (std::size_t i = 0; i < inner; ++i) {
    top += "═";
    middle += "─";
    bottom += "═";
  }
  top += "╗", middle += "╢", bottom += "╝";
  const std::string indent(13, ' ');
  const auto row = [&](std::string_view text) { return indent + "║" + centred(text, inner) + "║"; };
  return {"",
          "",
          indent + top,
          row(""),
          row("ZORABEL"),
          row(""),
          row("browser by Pollimar"),
          row(""),
          indent + middle,
          row("A sample book, written by a machine for the"),
          row("reader: every section's title on its own line,"),
          row("and quiet prose in between."),
          row(""),
          row("░▒▓█  café · señor · über · Åsa  █▓▒░"),
          row(""),
          indent + bottom};
}

std::string titleText(const std::string& title) {
  std::string text;
  for (const char c : title)
    appendUtf8(text, cp437ToUnicode(static_cast<std::uint8_t>(c)));
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// columns(titleText(title)), without making the text: a column for each byte, up to the
// last that is not a blank.
std::size_t titleColumns(std::string_view title) {
  std::size_t end = title.size();
  // Compared after the mapping, as in titleText, so that both trim the same bytes even if a code
  // other than 0x20 maps to a blank.
  while (end > 0 && cp437ToUnicode(static_cast<std::uint8_t>(title[end - 1])) == U' ')
    --end;
  return end;
}

void checkSections(const std::vector<SampleSection>& sections) {
  // One less than the first allowed line, so that a section may start on firstPageRecord itself.
  // Strictly rising starts give every section a line for its title; an empty list passes.
  std::int32_t previous = firstPageRecord - 1;
  for (const SampleSection& section : sections) {
    if (section.startLine <= previous || section.startLine > lastPageRecord) {
      throw std::invalid_argument("start line " + std::to_string(section.startLine) +
                                  " does not rise from 213 to 10301");
    }
    if (titleColumns(section.title) > recordSize) {
      throw std::invalid_argument("title at line " + std::to_string(section.startLine) +
                                  " is longer than a record");
    }
    previous = section.startLine;
  }
}

// Where part `part` begins: part 0 is the title page and what follows it up to the first
// section, part i section i.
std::int32_t partStart(const std::vector<SampleSection>& sections, std::size_t part) {
  return part == 0 ? 1 : sections[part - 1].startLine;
}

// One past the part's last record; the last part runs to the end of the book. With sections at 213
// and 250 the parts cover 1 to 212, 213 to 249 and 250 to 10301.
std::int32_t partEnd(const std::vector<SampleSection>& sections, std::size_t part) {
  return part < sections.size() ? sections[part].startLine
                                : static_cast<std::int32_t>(lastPageRecord + 1);
}

// Each part is made on its own: a section's prose hangs only on its start line and length.
std::string partText(const std::vector<SampleSection>& sections, std::size_t part) {
  const std::int32_t start = partStart(sections, part);
  const std::int32_t end = partEnd(sections, part);
  BookText book(start, end);
  if (part == 0) {
    for (const std::string& text : titlePage())
      book.line(text);
    book.blankLinesBefore(firstPageRecord);
    // With a section on firstPageRecord, part 0 ends just before that record, and this line would
    // push everything after it down by one.
    if (sections.empty() || sections.front().startLine != firstPageRecord)
      book.line(centred("─────────────  ZORABEL: the sample book  ─────────────", 80));
  } else {
    book.line(titleText(sections[part - 1].title));
    writeSectionBody(book, static_cast<std::size_t>(end - start - 1),
                     static_cast<std::uint64_t>(start));
  }
  // Fills the rest of part 0; a section's body has already reached `end`, so nothing is added
  // there.
  book.blankLinesBefore(end);
  return book.take();
}

// Packing must leave the text as it is: a line wrapped into two records would shift the ones after
// it, and SampleBookReader works out offsets from one record a line.
std::string packedExactly(const std::string& text, const PackOptions& options) {
  const PackResult packed = packText(text, options);
  if (!packed.changes.empty()) {
    throw std::logic_error("the sample text does not pack as written: " +
                           describeChange(packed.changes.front()));
  }
  return packed.records;
}

}  // namespace

std::string sampleBookText(const std::vector<SampleSection>& sections) {
  checkSections(sections);
  std::string text;
  for (std::size_t part = 0; part <= sections.size(); ++part)
    text += partText(sections, part);
  return text;
}

std::string sampleBookRecords(const std::vector<SampleSection>& sections) {
  return packedExactly(sampleBookText(sections),
                       {TextEncoding::utf8, LongLines::wrap, lastPageRecord});
}

SampleBookReader::SampleBookReader(std::vector<SampleSection> sections)
    : sections_(std::move(sections)) {
  // The argument has been moved from, so the check reads the member.
  checkSections(sections_);
  parts_.resize(sections_.size() + 1);
}

std::string_view SampleBookReader::read(std::uint64_t offset, std::size_t length) {
  read_.clear();
  // Each round takes what one part can give, so a read may run across several sections; an offset
  // at or past the end gives an empty view.
  while (length > 0 && offset < size) {
    const std::size_t part = partAt(offset);
    const std::string& records = made(part);
    // A part is smaller than the book, whose size fits any std::size_t.
    const auto from = static_cast<std::size_t>(
        offset - recordSize * static_cast<std::uint64_t>(partStart(sections_, part) - 1));
    // At least one byte, as partAt chose the part that holds `offset`, so the loop moves on.
    const std::size_t taken = std::min(length, records.size() - from);
    read_.append(records, from, taken);
    offset += taken;
    length -= taken;
  }
  return read_;
}

std::size_t SampleBookReader::partAt(std::uint64_t offset) const {
  const auto record = static_cast<std::int32_t>(offset / recordSize + 1);
  // The index of the first section that starts after `record` is also the part's number, as part 0
  // comes before the first section. With sections at 213 and 250, record 212 gives 0, 213 and 249
  // give 1, 250 gives 2.
  const auto after = std::upper_bound(
      sections_.begin(), sections_.end(), record,
      [](std::int32_t n, const SampleSection& section) { return n < section.startLine; });
  return static_cast<std::size_t>(after - sections_.begin());
}

const std::string& SampleBookReader::made(std::size_t part) {
  // Filled only once packing has succeeded: if packedExactly throws, the slot stays empty and the
  // next read tries again. A made part is kept as long as the reader.
  if (!parts_[part]) {
    parts_[part] = packedExactly(partText(sections_, part), {TextEncoding::utf8, LongLines::wrap});
  }
  return *parts_[part];
}

}  // namespace zorabel
