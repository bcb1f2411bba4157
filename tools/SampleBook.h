// The sample book: a whole book for the reader, made from a table of contents, with a title
// page, every section's title at its start line and generated prose in between.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorabel {

struct SampleSection {
  std::string title;  // code page 437 bytes; trailing blanks do not matter
  std::int32_t startLine = 0;
};

// The book as UTF-8 text, one line a record, 10301 lines. The same sections give the same
// text on every machine. Throws std::invalid_argument when the start lines do not rise
// strictly from 213 to 10301 or a title is longer than a record.
std::string sampleBookText(const std::vector<SampleSection>& sections);

// The book's records, packed from that text as rndtool pack packs a text. Throws
// std::invalid_argument as above, and std::logic_error when packing would change the text.
std::string sampleBookRecords(const std::vector<SampleSection>& sections);

}  // namespace zorabel
