// The sample book: a whole book for the reader, made from a table of contents, with a title
// page, every section's title at its start line and generated prose in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/BookFile.h"
#include "book/PageRecords.h"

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

// The same records made as they are read: the title page and each section are made the first
// time a byte of theirs is asked for, so that a reader that opens the book and reads a page
// makes only that page's section. Throws as sampleBookRecords does.
class SampleBookReader {
 public:
  explicit SampleBookReader(std::vector<SampleSection> sections);

  static constexpr std::uint64_t size = std::uint64_t{lastPageRecord} * recordSize;
  // The book's bytes from `offset` on, `length` of them or up to the end; valid until the
  // next read.
  std::string_view read(std::uint64_t offset, std::size_t length);

 private:
  std::size_t partAt(std::uint64_t offset) const;
  const std::string& made(std::size_t part);

  std::vector<SampleSection> sections_;
  std::vector<std::optional<std::string>> parts_;
  std::string read_;
};

}  // namespace zorabel
