// PageRecords: which records of a book the reader's page view shows, and how far it reaches.
#pragma once

#include <cstdint>

namespace zorabel {

// The records the page view can show: its first page starts at 213, its last ends at 10301.
inline constexpr std::int64_t firstPageRecord = 213;
inline constexpr std::int64_t lastPageRecord = 10301;
// The last record whose offset the reader can reach (its offset must fit 32 bits).
inline constexpr std::int64_t lastReachableRecord = 53687092;

}  // namespace zorabel
