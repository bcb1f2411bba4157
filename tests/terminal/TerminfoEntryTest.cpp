// The reader of compiled entries on entries laid out here byte by byte: what it takes from a
// well-formed one in either number format, and that a malformed one gives nothing and is
// never read past its end.
#include "hosts/terminal/TerminfoEntry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tests/terminal/TerminfoTesting.h"

namespace zorabel {
namespace {

using testing::describe;

// Positions in the standard sections (the order of <term.h>).
constexpr std::size_t am = 1, xenl = 4, gn = 6, hc = 7, bce = 28;
// This is an index into the numbers section, so an entry that sets colors holds at least 14
// numbers, the unset ones written as -1.
constexpr std::size_t colors = 13;
// These index the string offsets, two bytes each. vpa at 127 makes the modern entry carry 128
// offsets, most of them -1.
constexpr std::size_t csr = 3, hpa = 8, ech = 37, indn = 109, rin = 113, rep = 121, vpa = 127;

// A string is absent when its position has no key in the map and cancelled when it holds this
// mark. The two are written as different offsets, -1 and -2.
enum class Mark { cancelled };
using StringValue = std::variant<std::string, Mark>;

// An entry as its source says it.
struct EntryParts {
  // This chooses the magic and the width of the numbers, 4 bytes instead of 2. Counts and string
  // offsets stay 16 bits wide in both formats.
  bool wideNumbers = false;
  // The length matters. Header 12, names 15 with their NUL 1, and 29 flags end at byte 57, so one
  // padding byte precedes the numbers.
  std::string names = "zt|zorabel test";
  // Positions without a key are written as 0, and -2 means cancelled, as for numbers.
  std::map<std::size_t, std::int8_t> flags;
  std::map<std::size_t, int> numbers;  // -2: cancelled
  std::map<std::size_t, StringValue> strings;
  // The extended lists are vectors because their order is written out: names carry no position and
  // are matched to values by order alone.
  std::vector<std::pair<std::string, std::int8_t>> extendedFlags;
  std::vector<std::pair<std::string, int>> extendedNumbers;
  std::vector<std::pair<std::string, StringValue>> extendedStrings;

  bool hasExtended() const {
    return !extendedFlags.empty() || !extendedNumbers.empty() || !extendedStrings.empty();
  }
};

// The bytes as tic writes them, and where the sections that the malformed cases spoil begin.
struct Compiled {
  std::vector<std::uint8_t> bytes;
  // Byte position of the first 16-bit string offset. The one for csr lies at stringOffsets + 2 *
  // 3.
  std::size_t stringOffsets = 0;
  std::size_t stringTable = 0;
  // One past the last byte of the standard string table. In an entry with extended capabilities, a
  // padding byte may lie between this and extendedHeader.
  std::size_t standardEnd = 0;
  std::size_t extendedHeader = 0;
  // One 16-bit offset for each extended string value. Flags and numbers have none here, as their
  // values stand in line.
  std::size_t extendedValueOffsets = 0;
  // One offset for each extended capability of any kind: flags first, then numbers, then strings.
  std::size_t extendedNameOffsets = 0;
  std::size_t extendedTable = 0;
};

// Appends little-endian values to the vector of a Compiled, which must outlive the writer. Since
// it only appends, at() before a write is the position where that write will begin.
class EntryWriter {
 public:
  explicit EntryWriter(Compiled& into) : bytes_(into.bytes) {}
  // The cast keeps the low eight bits, so the cancelled flag -2 becomes 0xfe.
  void byte(int value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
  // Low byte first, whatever the host's byte order. Negative marks come out in two's complement:
  // -1 as ff ff, -2 as fe ff.
  void short16(int value) {
    byte(value & 0xff);
    byte((value >> 8) & 0xff);
  }
  // The low half goes first. 0x1000000 is written wide as 00 00 00 01, while the narrow form would
  // keep only the two zero bytes. A negative mark keeps its sign, as the shift fills the high half
  // with ones.
  void number(int value, bool wide) {
    short16(value);
    if (wide)
      short16(value >> 16);
  }
  void text(const std::string& value) {
    for (const char c : value)
      byte(c);
    byte(0);
  }
  // Evenness is counted from the start of the entry, because bytes_ holds the entry from its first
  // byte.
  void padToEven() {
    if (bytes_.size() % 2 != 0)
      byte(0);
  }
  std::size_t at() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t>& bytes_;
};

// A section must reach its highest used position, so the count is that key plus one: a map with
// keys 3 and 127 gives 128, an empty one 0.
template <typename Value>
std::size_t countOf(const std::map<std::size_t, Value>& byPosition) {
  return byPosition.empty() ? 0 : byPosition.rbegin()->first + 1;
}

// Offsets of the strings in `values` (-1 absent, -2 cancelled), appending each to `table`.
std::vector<int> layStrings(const std::vector<std::optional<StringValue>>& values,
                            std::string& table) {
  // There is one offset for each element of values, in the same order, so callers can use its size
  // as the section's count.
  std::vector<int> offsets;
  for (const auto& value : values) {
    if (!value) {
      offsets.push_back(-1);
    } else if (std::holds_alternative<Mark>(*value)) {
      offsets.push_back(-2);
    } else {
      // The offset is the table's size before the string is added. In the modern entry csr takes
      // 17 bytes with its NUL, so csr is at 0 and hpa at 17.
      offsets.push_back(static_cast<int>(table.size()));
      table += std::get<std::string>(*value);
      // Appending a std::string does not copy its terminator, and without one this string would
      // run into the next.
      table += '\0';
    }
  }
  return offsets;
}

// Writes the extended header, flags, numbers, both offset lists and the shared table. Called by
// compile once the standard sections are complete, it records where each part begins in compiled.
void writeExtended(const EntryParts& parts, EntryWriter& out, Compiled& compiled) {
  std::vector<std::optional<StringValue>> values;
  std::vector<std::optional<StringValue>> names;
  // The three loops must go in the order flags, numbers, strings, the order in which the value
  // sections follow each other. Otherwise a name would be paired with another capability's value.
  for (const auto& [name, flag] : parts.extendedFlags)
    names.emplace_back(name);
  for (const auto& [name, number] : parts.extendedNumbers)
    names.emplace_back(name);
  for (const auto& [name, value] : parts.extendedStrings) {
    // A cancelled value still gets its offset -2 and its name, but adds nothing to the value
    // table.
    values.emplace_back(value);
    names.emplace_back(name);
  }
  std::string valueTable;
  const std::vector<int> valueOffsets = layStrings(values, valueTable);
  // Names are laid in a table of their own, so their offsets count from the first name and not
  // from the start of the shared table. A reader must first find where the values end.
  std::string nameTable;
  const std::vector<int> nameOffsets = layStrings(names, nameTable);
  // The header starts on an even byte, which takes a padding byte when the standard string table
  // ends on an odd one.
  out.padToEven();
  compiled.extendedHeader = out.at();
  out.short16(static_cast<int>(parts.extendedFlags.size()));
  out.short16(static_cast<int>(parts.extendedNumbers.size()));
  out.short16(static_cast<int>(parts.extendedStrings.size()));
  // This count covers both offset lists. The modern entry has 2 values and 5 names, which makes 7.
  out.short16(static_cast<int>(valueOffsets.size() + nameOffsets.size()));
  // The values and names share one table: 37 and 17 bytes in the modern entry, 54 in all.
  out.short16(static_cast<int>(valueTable.size() + nameTable.size()));
  for (const auto& [name, flag] : parts.extendedFlags)
    out.byte(flag);
  // Two flags need no padding here, and a third makes one byte necessary before the numbers.
  out.padToEven();
  for (const auto& [name, number] : parts.extendedNumbers)
    out.number(number, parts.wideNumbers);
  compiled.extendedValueOffsets = out.at();
  for (const int offset : valueOffsets)
    out.short16(offset);
  compiled.extendedNameOffsets = out.at();
  for (const int offset : nameOffsets)
    out.short16(offset);
  compiled.extendedTable = out.at();
  for (const char c : valueTable + nameTable)
    out.byte(c);
}

// Builds a whole entry and the positions of its sections. The strings are laid out first, because
// the header written ahead of them holds their count and the size of their table.
Compiled compile(const EntryParts& parts) {
  Compiled compiled;
  EntryWriter out(compiled);
  // Positions the map does not hold stay empty in this vector, and layStrings turns them into -1.
  std::vector<std::optional<StringValue>> strings(countOf(parts.strings));
  for (const auto& [position, value] : parts.strings)
    strings[position] = value;
  std::string table;
  const std::vector<int> offsets = layStrings(strings, table);
  out.short16(parts.wideNumbers ? 01036 : 0432);
  // The size of the names includes the NUL that text() appends.
  out.short16(static_cast<int>(parts.names.size() + 1));
  out.short16(static_cast<int>(countOf(parts.flags)));
  out.short16(static_cast<int>(countOf(parts.numbers)));
  out.short16(static_cast<int>(offsets.size()));
  out.short16(static_cast<int>(table.size()));
  out.text(parts.names);
  for (std::size_t i = 0; i < countOf(parts.flags); ++i)
    out.byte(parts.flags.contains(i) ? parts.flags.at(i) : 0);
  out.padToEven();
  for (std::size_t i = 0; i < countOf(parts.numbers); ++i)
    out.number(parts.numbers.contains(i) ? parts.numbers.at(i) : -1, parts.wideNumbers);
  compiled.stringOffsets = out.at();
  for (const int offset : offsets)
    out.short16(offset);
  compiled.stringTable = out.at();
  for (const char c : table)
    out.byte(c);
  compiled.standardEnd = out.at();
  // Without extended capabilities this stays at the end of the entry. Otherwise writeExtended
  // replaces it with the position after any padding.
  compiled.extendedHeader = out.at();
  if (parts.hasExtended())
    writeExtended(parts, out, compiled);
  return compiled;
}

// The bytes alone in a buffer of their exact size, so that the sanitizers see any read past
// the end.
std::optional<TerminfoValues> read(const std::vector<std::uint8_t>& bytes) {
  const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  const auto entry = readTerminfoEntry(exact);
  // Only the values are passed on. Whether the terminal is drawable has a test of its own.
  return entry ? std::optional(entry->values) : std::nullopt;
}

// What a modern terminal's entry offers.
EntryParts modernTerminal() {
  // modernValues() is what this entry must read as, so the two change together. AX, XT, U8, Ss and
  // the number at position 0 have no counterpart there; the reader has to step over them.
  EntryParts parts;
  parts.flags = {{am, 1}, {xenl, 1}, {bce, 1}};
  parts.numbers = {{0, 80}, {colors, 256}};
  parts.strings = {{csr, "\x1b[%i%p1%d;%p2%dr"}, {hpa, "\x1b[%i%p1%dG"},
                   {ech, "\x1b[%p1%dX"},         {indn, "\x1b[%p1%dS"},
                   {rin, "\x1b[%p1%dT"},         {rep, "%p1%c\x1b[%p2%{1}%-%db"},
                   {vpa, "\x1b[%i%p1%dd"}};
  parts.extendedFlags = {{"AX", 1}, {"XT", 1}};
  parts.extendedNumbers = {{"U8", 1}};
  parts.extendedStrings = {{"Ss", "\x1b[%p1%d q"}, {"Sync", "\x1b[?2026%?%p1%{1}%-%tl%eh%;"}};
  return parts;
}

TerminfoValues modernValues() {
  TerminfoValues values;
  values.colours = 256;
  values.autoMargins = values.eatNewlineGlitch = values.backColourErase = true;
  values.synchronizedOutput = true;
  values.changeScrollRegion = values.columnAddress = values.rowAddress = true;
  values.eraseCharacters = values.scrollUp = values.scrollDown = values.repeatCharacter = true;
  return values;
}

// The parts are taken by value, so a case changes its own copy and the shared modern entry stays
// as it was.
EntryParts with(EntryParts parts, const std::function<void(EntryParts&)>& change) {
  change(parts);
  return parts;
}

TerminfoValues with(TerminfoValues values, const std::function<void(TerminfoValues&)>& change) {
  change(values);
  return values;
}

struct ReadCase {
  const char* name;
  EntryParts parts;
  TerminfoValues expected;
};

// Each case goes through compile and the reader, and the result is compared as text, so a failure
// shows every value. Most cases are the modern entry with one change, made alike to the parts and
// to the expected values.
TEST(TerminfoEntry, ReadsTheCapabilitiesTheProfileNeedsInEitherNumberFormat) {
  const EntryParts modern = modernTerminal();
  const TerminfoValues none;
  const ReadCase cases[] = {
      {"16-bit numbers", modern, modernValues()},
      {"32-bit numbers", with(modern, [](EntryParts& p) { p.wideNumbers = true; }), modernValues()},
      {"more colours than 16 bits hold",
       with(modern,
            [](EntryParts& p) {
              // The wide format is needed here: in 16 bits 0x1000000 would be written as 0.
              p.wideNumbers = true;
              p.numbers[colors] = 0x1000000;
            }),
       with(modernValues(), [](TerminfoValues& v) { v.colours = 0x1000000; })},
      {"nothing but names", EntryParts{}, none},
      {"cancelled and empty capabilities are absent",
       with(modern,
            [](EntryParts& p) {
              p.flags[bce] = -2;
              p.numbers[colors] = -2;
              p.strings[csr] = Mark::cancelled;
              // An empty string is no mark. It has a valid offset that points at a lone NUL, and
              // must still count as absent.
              p.strings[rep] = "";
              // Index 1 is Sync, the string behind synchronizedOutput.
              p.extendedStrings[1].second = Mark::cancelled;
            }),
       with(modernValues(),
            [](TerminfoValues& v) {
              v.backColourErase = v.changeScrollRegion = v.repeatCharacter = false;
              v.synchronizedOutput = false;
              v.colours = -1;
            })},
      {"a negative number that is no mark is no number either",
       with(modern, [](EntryParts& p) { p.numbers[colors] = -300; }),
       with(modernValues(), [](TerminfoValues& v) { v.colours = -1; })},
      {"RGB as a flag",
       with(modern,
            [](EntryParts& p) {
              p.extendedFlags.push_back({"RGB", 1});
            }),
       with(modernValues(), [](TerminfoValues& v) { v.directColour = true; })},
      {"RGB as bits per colour",
       with(modern,
            [](EntryParts& p) {
              p.extendedNumbers.push_back({"RGB", 8});
            }),
       with(modernValues(), [](TerminfoValues& v) { v.directColour = true; })},
      {"RGB as bits per primary colour",
       with(modern,
            [](EntryParts& p) {
              p.extendedStrings.push_back({"RGB", "8/8/8"});
            }),
       with(modernValues(), [](TerminfoValues& v) { v.directColour = true; })},
      {"tmux's Tc flag",
       with(modern,
            [](EntryParts& p) {
              p.extendedFlags.push_back({"Tc", 1});
            }),
       with(modernValues(), [](TerminfoValues& v) { v.directColour = true; })},
      {"RGB of no bits, and a cancelled Tc",
       with(modern,
            [](EntryParts& p) {
              // A number of zero and a cancelled flag are both present by name, so finding the
              // name alone must not turn direct colour on.
              p.extendedNumbers.push_back({"RGB", 0});
              p.extendedFlags.push_back({"Tc", -2});
            }),
       modernValues()},
      // The names follow the values that are there: a cancelled value takes no room.
      {"a name after a cancelled string",
       with(modern,
            [](EntryParts& p) {
              // The value offsets become -2, 0 and 10. A reader that counted room for Cr would
              // look for the names too far on and miss RGB and Sync.
              p.extendedStrings.insert(p.extendedStrings.begin(), {"Cr", Mark::cancelled});
              p.extendedFlags.push_back({"RGB", 1});
            }),
       with(modernValues(), [](TerminfoValues& v) { v.directColour = true; })},
      {"no extended capabilities",
       with(modern,
            [](EntryParts& p) {
              // With all three lists empty, compile writes no extended header at all, and the
              // entry ends after its standard strings.
              p.extendedFlags.clear();
              p.extendedNumbers.clear();
              p.extendedStrings.clear();
            }),
       with(modernValues(), [](TerminfoValues& v) { v.synchronizedOutput = false; })},
      // The modern entry needs a padding byte before its numbers; this one does not.
      {"numbers that follow the flags at once",
       with(modern,
            [](EntryParts& p) {
              // Header 12, names 7 with the NUL, and 29 flags end at byte 48, which is even, so
              // the numbers follow directly.
              p.names = "zt|six";
              p.extendedFlags.push_back({"RGB", 1});
            }),
       with(modernValues(), [](TerminfoValues& v) { v.directColour = true; })},
  };
  for (const auto& c : cases) {
    const Compiled compiled = compile(c.parts);
    EXPECT_EQ(describe(read(compiled.bytes)), describe(c.expected)) << c.name;
  }
}

TEST(TerminfoEntry, GenericAndHardcopyTerminalsAreToldApart) {
  struct Case {
    const char* name;
    EntryParts parts;
    bool drawable;
  };
  const Case cases[] = {
      {"a screen", modernTerminal(), true},
      {"generic", with(modernTerminal(), [](EntryParts& p) { p.flags[gn] = 1; }), false},
      {"hardcopy", with(modernTerminal(), [](EntryParts& p) { p.flags[hc] = 1; }), false},
      {"hardcopy cancelled", with(modernTerminal(), [](EntryParts& p) { p.flags[hc] = -2; }),
       true}};
  for (const auto& c : cases) {
    const auto entry = readTerminfoEntry(compile(c.parts).bytes);
    // The entry is dereferenced next, so a failed read must end the test here.
    ASSERT_TRUE(entry) << c.name;
    EXPECT_EQ(entry->drawable, c.drawable) << c.name;
  }
}

// The counts grow to 61 flags, 51 numbers and 501 strings, with the gaps filled as absent. A
// reader that assumed fixed section sizes would find the later sections in the wrong place.
TEST(TerminfoEntry, ExtraStandardCapabilitiesOfALaterDatabaseAreNoHarm) {
  const EntryParts parts = with(modernTerminal(), [](EntryParts& p) {
    p.flags[60] = 1;
    p.numbers[50] = 7;
    p.strings[500] = "\x1b[?1000h";
  });
  EXPECT_EQ(describe(read(compile(parts).bytes)), describe(modernValues()));
}

void setShort(std::vector<std::uint8_t>& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xff);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xff);
}

// The cast to 16 bits restores the sign, so ff ff reads as -1 and not 65535.
int shortAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
}

// spoil receives the sound entry's layout and a copy of its bytes to damage.
struct MalformedCase {
  const char* name;
  std::function<void(const Compiled&, std::vector<std::uint8_t>&)> spoil;
};

TEST(TerminfoEntry, AMalformedEntryGivesNothing) {
  const Compiled good = compile(modernTerminal());
  // If the sound entry were refused, every case below would pass without testing anything.
  ASSERT_TRUE(read(good.bytes));
  using Bytes = std::vector<std::uint8_t>;
  const std::size_t csrOffset = good.stringOffsets + 2 * csr;
  // Five shorts start here: flags at +0, numbers +2, strings +4, offsets +6 and the table's size
  // +8.
  const std::size_t extendedCounts = good.extendedHeader;
  // In the 12-byte header, byte 0 holds the magic, 2 the size of the names, 4 the flag count, 6
  // the number count, 8 the string count and 10 the table's size.
  const MalformedCase cases[] = {
      {"empty", [](const Compiled&, Bytes& b) { b.clear(); }},
      {"truncated header", [](const Compiled&, Bytes& b) { b.resize(11); }},
      {"a screen dump's magic", [](const Compiled&, Bytes& b) { setShort(b, 0, 0433); }},
      {"magic in the wrong byte order", [](const Compiled&, Bytes& b) { setShort(b, 0, 0x1a01); }},
      {"names past the end", [](const Compiled&, Bytes& b) { setShort(b, 2, 30000); }},
      {"flags past the end", [](const Compiled&, Bytes& b) { setShort(b, 4, 30000); }},
      {"numbers past the end", [](const Compiled&, Bytes& b) { setShort(b, 6, 30000); }},
      {"string offsets past the end", [](const Compiled&, Bytes& b) { setShort(b, 8, 30000); }},
      {"string table past the end", [](const Compiled&, Bytes& b) { setShort(b, 10, 30000); }},
      {"a negative count", [](const Compiled&, Bytes& b) { setShort(b, 4, -4); }},
      {"a string offset past the table",
       [&](const Compiled& c, Bytes& b) {
         setShort(b, csrOffset, static_cast<int>(c.standardEnd - c.stringTable) + 5);
       }},
      {"a string offset at the table's end",
       [&](const Compiled& c, Bytes& b) {
         // The table has 86 bytes, so 85 is the last valid offset and 86 the first bad one. The
         // extended section lies there, so only a check against the table's own size can refuse
         // it.
         setShort(b, csrOffset, static_cast<int>(c.standardEnd - c.stringTable));
       }},
      {"a negative string offset that is no mark",
       [&](const Compiled&, Bytes& b) { setShort(b, csrOffset, -3); }},
      {"the last string without its end",
       [](const Compiled& c, Bytes& b) { b[c.standardEnd - 1] = 'x'; }},
      {"extended counts past the end",
       [&](const Compiled&, Bytes& b) { setShort(b, extendedCounts, 3000); }},
      {"a negative extended count",
       [&](const Compiled&, Bytes& b) { setShort(b, extendedCounts + 2, -1); }},
      {"extended table past the end",
       [&](const Compiled&, Bytes& b) { setShort(b, extendedCounts + 8, 3000); }},
      {"an extended string offset past the table",
       [](const Compiled& c, Bytes& b) { setShort(b, c.extendedValueOffsets, 4000); }},
      {"an extended name offset past the table",
       [](const Compiled& c, Bytes& b) { setShort(b, c.extendedNameOffsets + 2, 4000); }},
      {"an absent extended name",
       [](const Compiled& c, Bytes& b) { setShort(b, c.extendedNameOffsets, -1); }},
      {"the last extended name without its end", [](const Compiled&, Bytes& b) { b.back() = 'x'; }},
      // Sync's value is longer than Ss's; read twice, it leaves no room for the names.
      {"extended values that would push the names past the table",
       [](const Compiled& c, Bytes& b) {
         // Ss's offset changes from 0 to 10. Sync's 27 bytes counted twice make 54, the whole
         // table, where the real values take 37.
         setShort(b, c.extendedValueOffsets, shortAt(b, c.extendedValueOffsets + 2));
       }},
  };
  for (const auto& c : cases) {
    Bytes bytes = good.bytes;
    c.spoil(good, bytes);
    EXPECT_EQ(describe(read(bytes)), "no entry") << c.name;
  }
}

TEST(TerminfoEntry, AnEntryIsNoLongerThanItsFormatAllows) {
  // Bytes after the last section are ignored, up to the size no entry of the format exceeds.
  struct Case {
    bool wide;
    std::size_t size;
    bool read;
  };
  const Case cases[] = {{false, legacyTerminfoEntryLimit, true},
                        {false, legacyTerminfoEntryLimit + 1, false},
                        {true, terminfoEntryLimit, true},
                        {true, terminfoEntryLimit + 1, false}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes =
        compile(with(modernTerminal(), [&](EntryParts& p) { p.wideNumbers = c.wide; })).bytes;
    // The added zeros lie after the last section, so only the total size differs between the cases
    // of one format.
    bytes.resize(c.size, 0);
    EXPECT_EQ(read(bytes).has_value(), c.read) << (c.wide ? "32-bit" : "16-bit") << ", " << c.size;
  }
}

TEST(TerminfoEntry, EveryCutOfAnEntryIsReadWithinItsBytes) {
  for (const bool wide : {false, true}) {
    const Compiled whole =
        compile(with(modernTerminal(), [&](EntryParts& p) { p.wideNumbers = wide; }));
    const std::string withoutExtended =
        describe(with(modernValues(), [](TerminfoValues& v) { v.synchronizedOutput = false; }));
    // The whole entry is left out, as it would read with its extended values.
    for (std::size_t size = 0; size < whole.bytes.size(); ++size) {
      const std::vector<std::uint8_t> cut(whole.bytes.begin(), whole.bytes.begin() + size);
      // An entry may end after its standard strings; less than the extended header is
      // taken as such an end, and anything more must be whole.
      const bool endsAfterStandard = size >= whole.standardEnd && size < whole.extendedHeader + 10;
      // In the 16-bit entry both the standard strings' end and the extended header are at 428.
      // Cuts of 428 to 437 bytes read without synchronized output, and shorter or longer ones give
      // nothing.
      EXPECT_EQ(describe(read(cut)), endsAfterStandard ? withoutExtended : "no entry")
          << (wide ? "32-bit" : "16-bit") << ", first " << size << " of " << whole.bytes.size()
          << " bytes";
    }
  }
}

}  // namespace
}  // namespace zorabel
