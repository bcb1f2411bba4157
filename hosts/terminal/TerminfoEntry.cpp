#include "hosts/terminal/TerminfoEntry.h"

#include <cstring>
#include <string_view>

namespace zorabel {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr int legacyMagic = 0432;       // numbers of 16 bits
constexpr int wideNumberMagic = 01036;  // numbers of 32 bits

// Where the standard capabilities sit in their sections, the order of <term.h>: the flags,
constexpr std::size_t autoRightMargin = 1;
constexpr std::size_t eatNewlineGlitch = 4;
constexpr std::size_t genericType = 6;
constexpr std::size_t hardCopy = 7;
constexpr std::size_t backColorErase = 28;
// the number,
constexpr std::size_t maxColors = 13;
// and the strings.
constexpr std::size_t changeScrollRegion = 3;
constexpr std::size_t columnAddress = 8;
constexpr std::size_t eraseChars = 37;
constexpr std::size_t parmIndex = 109;
constexpr std::size_t parmRindex = 113;
constexpr std::size_t repeatChar = 121;
constexpr std::size_t rowAddress = 127;

int signed16(Bytes bytes, std::size_t index) {
  return static_cast<std::int16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

int signed32(Bytes bytes, std::size_t index) {
  std::uint32_t value = 0;
  for (std::size_t byte = 4; byte-- > 0;)
    value = value << 8 | bytes[4 * index + byte];
  return static_cast<std::int32_t>(value);
}

// The entry's bytes taken from the front, section after section.
class Cursor {
 public:
  explicit Cursor(Bytes bytes) : bytes_(bytes) {}

  std::optional<Bytes> take(std::size_t count) {
    if (count > left())
      return std::nullopt;
    const Bytes part = bytes_.subspan(at_, count);
    at_ += count;
    return part;
  }

  // Sections of 16-bit integers start on an even offset, after a padding byte if need be.
  bool alignToEven() { return at_ % 2 == 0 || take(1).has_value(); }

  std::size_t left() const { return bytes_.size() - at_; }

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
};

// `count` items of `width` bytes, from the cursor (products of 16-bit counts: no overflow).
std::optional<Bytes> takeItems(Cursor& cursor, int count, std::size_t width) {
  return cursor.take(static_cast<std::size_t>(count) * width);
}

struct Numbers {
  Bytes bytes;
  std::size_t width = 2;

  // Absent (-1), cancelled (-2) and any other negative value: none is a number.
  int at(std::size_t index) const {
    if (index >= bytes.size() / width)
      return -1;
    const int value = width == 2 ? signed16(bytes, index) : signed32(bytes, index);
    return value >= 0 ? value : -1;
  }
};

// 16-bit offsets into a table of strings that end in a NUL.
struct Strings {
  Bytes offsets;
  Bytes table;

  std::size_t count() const { return offsets.size() / 2; }

  // Nothing for an absent (-1) or cancelled (-2) string.
  std::optional<std::string_view> at(std::size_t index) const {
    if (index >= count())
      return std::nullopt;
    const int offset = signed16(offsets, index);
    if (offset < 0)
      return std::nullopt;
    return stringAt(static_cast<std::size_t>(offset));
  }

  bool present(std::size_t index) const {
    const auto value = at(index);
    return value && !value->empty();
  }

  // Every offset is absent, cancelled, or starts a string that ends inside the table.
  bool wellFormed() const {
    for (std::size_t index = 0; index < count(); ++index) {
      const int offset = signed16(offsets, index);
      if (offset != -1 && offset != -2 && (offset < 0 || !endsInTable(offset)))
        return false;
    }
    return true;
  }

  // Once the table ends in a NUL, as tic writes it, every string in it has an end.
  bool endsInTable(int offset) const {
    const auto start = static_cast<std::size_t>(offset);
    return start < table.size() &&
           (table.back() == 0 ||
            std::memchr(table.data() + start, '\0', table.size() - start) != nullptr);
  }

  std::string_view stringAt(std::size_t start) const {
    return std::string_view(reinterpret_cast<const char*>(table.data()) + start);
  }
};

// Flags, numbers and strings: the standard ones by position, the extended ones by name.
struct Capabilities {
  Bytes flags;
  Numbers numbers;
  Strings strings;

  // A flag is set by a positive byte; a cancelled one is negative.
  bool flag(std::size_t index) const {
    return index < flags.size() && static_cast<std::int8_t>(flags[index]) > 0;
  }
};

// The extended capabilities: their values, then their names, flags' first, in one table.
struct Extended {
  Capabilities values;
  Strings names;  // offsets from the end of the values' strings

  bool flag(std::string_view name) const {
    const auto index = find(name, 0, values.flags.size());
    return index && values.flag(*index);
  }

  int number(std::string_view name) const {
    const std::size_t first = values.flags.size();
    const auto index = find(name, first, first + numberCount());
    return index ? values.numbers.at(*index - first) : -1;
  }

  bool string(std::string_view name) const {
    const std::size_t first = values.flags.size() + numberCount();
    const auto index = find(name, first, first + values.strings.count());
    return index && values.strings.present(*index - first);
  }

 private:
  std::size_t numberCount() const { return values.numbers.bytes.size() / values.numbers.width; }

  // The first capability of that name among names[from, to): as the library does.
  std::optional<std::size_t> find(std::string_view name, std::size_t from, std::size_t to) const {
    for (std::size_t index = from; index < to; ++index) {
      if (names.at(index) == name)
        return index;
    }
    return std::nullopt;
  }
};

struct Counts {
  int flags = 0;
  int numbers = 0;
  int strings = 0;
};

// The values' strings are written one after the other, so the names begin where the
// present ones end.
std::optional<Strings> extendedNames(const Strings& values, Bytes nameOffsets) {
  std::size_t namesStart = 0;
  for (std::size_t index = 0; index < values.count(); ++index) {
    if (const auto value = values.at(index))
      namesStart += value->size() + 1;
  }
  if (namesStart > values.table.size())
    return std::nullopt;
  Strings names{nameOffsets, values.table.subspan(namesStart)};
  for (std::size_t index = 0; index < names.count(); ++index) {
    const int offset = signed16(nameOffsets, index);
    if (offset < 0 || !names.endsInTable(offset))
      return std::nullopt;
  }
  return names;
}

// After the standard strings: the extended header's five counts, when there is room for
// them; an entry may end without any.
std::optional<Extended> readExtended(Cursor& cursor, std::size_t numberWidth) {
  if (!cursor.alignToEven() || cursor.left() < 10)
    return Extended{};
  const Bytes header = *cursor.take(10);
  const Counts counts{signed16(header, 0), signed16(header, 1), signed16(header, 2)};
  // The fourth count, of the table's strings, follows from the others.
  const int tableItems = signed16(header, 3);
  const int tableSize = signed16(header, 4);
  if (counts.flags < 0 || counts.numbers < 0 || counts.strings < 0 || tableItems < 0 ||
      tableSize < 0)
    return std::nullopt;
  const auto flags = takeItems(cursor, counts.flags, 1);
  if (!flags || !cursor.alignToEven())
    return std::nullopt;
  const auto numbers = takeItems(cursor, counts.numbers, numberWidth);
  const auto valueOffsets = takeItems(cursor, counts.strings, 2);
  const auto nameOffsets = takeItems(cursor, counts.flags + counts.numbers + counts.strings, 2);
  const auto table = takeItems(cursor, tableSize, 1);
  if (!numbers || !valueOffsets || !nameOffsets || !table)
    return std::nullopt;
  const Strings values{*valueOffsets, *table};
  if (!values.wellFormed())
    return std::nullopt;
  const auto names = extendedNames(values, *nameOffsets);
  if (!names)
    return std::nullopt;
  return Extended{{*flags, {*numbers, numberWidth}, values}, *names};
}

// The header, the names (not needed), then the standard sections.
std::optional<Capabilities> readStandard(Cursor& cursor, std::size_t fileSize) {
  const auto header = cursor.take(12);
  if (!header)
    return std::nullopt;
  const int magic = signed16(*header, 0);
  if (magic != legacyMagic && magic != wideNumberMagic)
    return std::nullopt;
  const bool wide = magic == wideNumberMagic;
  if (fileSize > (wide ? terminfoEntryLimit : legacyTerminfoEntryLimit))
    return std::nullopt;
  const std::size_t numberWidth = wide ? 4 : 2;
  const int namesSize = signed16(*header, 1);
  const Counts counts{signed16(*header, 2), signed16(*header, 3), signed16(*header, 4)};
  const int tableSize = signed16(*header, 5);
  if (namesSize < 0 || counts.flags < 0 || counts.numbers < 0 || counts.strings < 0 ||
      tableSize < 0)
    return std::nullopt;
  const auto names = takeItems(cursor, namesSize, 1);
  const auto flags = takeItems(cursor, counts.flags, 1);
  if (!names || !flags || !cursor.alignToEven())
    return std::nullopt;
  const auto numbers = takeItems(cursor, counts.numbers, numberWidth);
  const auto offsets = takeItems(cursor, counts.strings, 2);
  const auto table = takeItems(cursor, tableSize, 1);
  if (!numbers || !offsets || !table)
    return std::nullopt;
  const Strings strings{*offsets, *table};
  if (!strings.wellFormed())
    return std::nullopt;
  return Capabilities{*flags, {*numbers, numberWidth}, strings};
}

TerminfoValues valuesOf(const Capabilities& standard, const Extended& extended) {
  TerminfoValues values;
  values.colours = standard.numbers.at(maxColors);
  values.backColourErase = standard.flag(backColorErase);
  values.autoMargins = standard.flag(autoRightMargin);
  values.eatNewlineGlitch = standard.flag(eatNewlineGlitch);
  // RGB is written as a flag, a number (bits per colour) or a string; Tc is tmux's flag.
  values.directColour = extended.flag("RGB") || extended.number("RGB") > 0 ||
                        extended.string("RGB") || extended.flag("Tc");
  values.synchronizedOutput = extended.string("Sync");
  values.changeScrollRegion = standard.strings.present(changeScrollRegion);
  values.scrollUp = standard.strings.present(parmIndex);
  values.scrollDown = standard.strings.present(parmRindex);
  values.repeatCharacter = standard.strings.present(repeatChar);
  values.eraseCharacters = standard.strings.present(eraseChars);
  values.columnAddress = standard.strings.present(columnAddress);
  values.rowAddress = standard.strings.present(rowAddress);
  return values;
}

}  // namespace

std::optional<TerminfoEntry> readTerminfoEntry(std::span<const std::uint8_t> bytes) {
  Cursor cursor(bytes);
  const auto standard = readStandard(cursor, bytes.size());
  if (!standard)
    return std::nullopt;
  const auto extended = readExtended(cursor, standard->numbers.width);
  if (!extended)
    return std::nullopt;
  const bool drawable = !standard->flag(genericType) && !standard->flag(hardCopy);
  return TerminfoEntry{valuesOf(*standard, *extended), drawable};
}

}  // namespace zorabel
