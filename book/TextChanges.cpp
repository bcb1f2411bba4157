/*
 * Puts the changes noted while packing a text into English. One path words a single change, with
 * its line and column and, where a character is involved, its code point. The other counts changes
 * by kind in a ChangeTally and joins the counts into one line; a list of changes is tallied first
 * and then takes the same path.
 */
#include "book/TextChanges.h"

#include <array>
#include <cstdio>

#include "console/Cp437.h"

namespace zorabel {

namespace {

std::string characterName(char32_t c) {
  char name[16];
  // Pads to at least four hex digits, so a tab gives U+0009; even a full 32-bit value needs only
  // 11 bytes with its NUL.
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

// Characters that a terminal would take as a command or that turn the text around: a
// message names them without showing them.
bool actsOnATerminal(char32_t c) {
  // The C0 controls, DEL with the C1 controls, then the direction marks, line and paragraph
  // separators, embeddings, overrides and isolates.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string glyphAndName(char32_t c) {
  if (actsOnATerminal(c))
    return characterName(c);
  std::string text;
  appendUtf8(text, c);
  return text + " (" + characterName(c) + ")";
}

}  // namespace

std::string describeChange(const PackChange& change) {
  std::string text =
      "line " + std::to_string(change.line) + ", column " + std::to_string(change.column) + ": ";
  switch (change.kind) {
    case PackChangeKind::byteOrderMarkDropped:
      return text + "byte order mark dropped";
    case PackChangeKind::tabExpanded:
      return text + "tab expanded to blanks";
    case PackChangeKind::lineWrapped:
      return text + "line too long, wrapped to a new record here";
    case PackChangeKind::lineCut:
      return text + "line too long, cut here";
    case PackChangeKind::notInCodePage:
      return text + glyphAndName(change.character) + " is not in code page 437, written as ?";
    case PackChangeKind::controlCharacter:
      return text + "control character " + characterName(change.character) + " written as ?";
    case PackChangeKind::actingGlyph: {
      std::string replacement;
      // The replacement is a code page 437 byte, so it goes through Unicode to UTF-8: 249 is shown
      // as U+2219.
      appendUtf8(replacement, cp437ToUnicode(change.replacement));
      return text + glyphAndName(change.character) + " would act on the screen, written as " +
             replacement;
    }
  }
  return text;
}

std::uint64_t ChangeTally::total() const {
  std::uint64_t sum = 0;
  for (const std::uint64_t count : counts_)
    sum += count;
  return sum;
}

std::string summarizeChanges(const ChangeTally& tally) {
  if (tally.total() == 0)
    return "no changes";
  struct Label {
    PackChangeKind kind;
    const char* one;
    const char* many;
  };
  // The order of rows is the order in the summary. Each kind needs its row: a missing one would be
  // zero-filled, leaving null labels.
  static constexpr std::array<Label, packChangeKinds> labels = {{
      {PackChangeKind::byteOrderMarkDropped, "byte order mark dropped", "byte order marks dropped"},
      {PackChangeKind::tabExpanded, "tab expanded", "tabs expanded"},
      {PackChangeKind::lineWrapped, "line wrapped", "lines wrapped"},
      {PackChangeKind::lineCut, "line cut", "lines cut"},
      {PackChangeKind::notInCodePage, "character not in code page 437",
       "characters not in code page 437"},
      {PackChangeKind::controlCharacter, "control character", "control characters"},
      {PackChangeKind::actingGlyph, "glyph that would act on the screen",
       "glyphs that would act on the screen"},
  }};
  std::string text = std::to_string(tally.total()) + (tally.total() == 1 ? " change" : " changes");
  // Becomes a comma after the first kind printed, so one tab and two cuts read "3 changes: 1 tab
  // expanded, 2 lines cut".
  const char* separator = ": ";
  for (const Label& label : labels) {
    const std::uint64_t count = tally.count(label.kind);
    if (count == 0)
      continue;
    text += separator + std::to_string(count) + " " + (count == 1 ? label.one : label.many);
    separator = ", ";
  }
  return text;
}

std::string summarizeChanges(const std::vector<PackChange>& changes) {
  ChangeTally tally;
  for (const PackChange& change : changes)
    tally.add(change.kind);
  return summarizeChanges(tally);
}

}  // namespace zorabel
