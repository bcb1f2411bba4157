// The compiled terminfo format (term(5)), read for the few capabilities the profile needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "hosts/terminal/TerminalProfile.h"

namespace zorabel {

// No compiled entry is longer: offsets into its strings are 16-bit. Entries with 16-bit
// numbers keep to a page.
constexpr std::size_t terminfoEntryLimit = 32768;
constexpr std::size_t legacyTerminfoEntryLimit = 4096;

struct TerminfoEntry {
  TerminfoValues values;
  // False for a generic terminal ("network", "dialup") or a printing one, which cannot draw
  // a screen: ncurses' setupterm refuses the entry it finds for them.
  bool drawable = true;
};

// One compiled entry, in either the 16-bit or the 32-bit number format, with its extended
// capabilities; a cancelled capability is an absent one. Nothing when the bytes are not a
// well-formed entry: a count or an offset that leads outside the bytes, or a string with no
// end, makes the whole entry untrustworthy.
std::optional<TerminfoEntry> readTerminfoEntry(std::span<const std::uint8_t> bytes);

}  // namespace zorabel
