// TextChanges: what packing changed in a text, told to a person one by one or in sum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "book/TextPacker.h"

namespace zorabel {

// How many changes of each kind, for a summary that need not keep every change.
class ChangeTally {
 public:
  void add(PackChangeKind kind) { ++counts_[static_cast<std::size_t>(kind)]; }
  std::uint64_t count(PackChangeKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }
  std::uint64_t total() const;

 private:
  std::array<std::uint64_t, packChangeKinds> counts_{};
};

// "line 3, column 5: tab expanded to blanks", and the like.
std::string describeChange(const PackChange& change);
// "no changes", or "5 changes: 3 tabs expanded, 2 lines wrapped".
std::string summarizeChanges(const ChangeTally& tally);
std::string summarizeChanges(const std::vector<PackChange>& changes);

}  // namespace zorabel
