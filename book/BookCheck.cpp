#include "book/BookCheck.h"

#include <algorithm>

#include "book/ActingBytes.h"
#include "book/BookFile.h"
#include "book/PageRecords.h"
#include "console/RealText.h"

namespace zorabel {

bool BookCheck::pageRecordsPresent() const {
  return size >= static_cast<std::uint64_t>(lastPageRecord) * recordSize;
}

std::int64_t BookCheck::lastRecord() const {
  return static_cast<std::int64_t>(wholeRecords) + (shortRecordBytes > 0 ? 1 : 0);
}

bool BookCheck::readsAsIntended() const {
  return shortRecordBytes == 0 && pageRecordsPresent() && actingByteCount == 0 && nulByteCount == 0;
}

void BookChecker::note(std::vector<BytePlace>& places, std::uint64_t& count, std::uint8_t byte) {
  ++count;
  if (places.size() >= placesKept_)
    return;
  const std::uint64_t offset = check_.size;
  places.push_back({static_cast<std::int64_t>(offset / recordSize) + 1,
                    static_cast<int>(offset % recordSize) + 1, byte});
}

void RecordSpan::add(std::int64_t record) {
  if (first == 0)
    first = record;
  last = record;
}

void BookChecker::add(std::string_view bytes) {
  constexpr std::uint64_t firstPageOffset = (firstPageRecord - 1) * recordSize;
  constexpr std::uint64_t pastLastPageOffset = lastPageRecord * recordSize;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 0) {
      note(check_.nulBytes, check_.nulByteCount, byte);
    } else if (byte != ' ') {
      if (isActingByte(byte))
        note(check_.actingBytes, check_.actingByteCount, byte);
      const auto record = static_cast<std::int64_t>(check_.size / recordSize) + 1;
      if (check_.size < firstPageOffset) {
        check_.textBeforeFirstPage.add(record);
      } else if (check_.size >= pastLastPageOffset) {
        check_.textAfterLastPage.add(record);
      }
    }
    ++check_.size;
  }
}

BookCheck BookChecker::result() const {
  BookCheck check = check_;
  check.recordCount =
      static_cast<float>(static_cast<double>(check.size) / static_cast<double>(recordSize));
  check.wholeRecords = check.size / recordSize;
  check.shortRecordBytes = static_cast<std::size_t>(check.size % recordSize);
  return check;
}

BookCheck checkBook(std::string_view book, std::size_t placesKept) {
  BookChecker checker(placesKept);
  checker.add(book);
  return checker.result();
}

namespace {

std::string placeText(const BytePlace& place) {
  std::string text = "  record " + std::to_string(place.record) + ", column " +
                     std::to_string(place.column) + ": byte " + std::to_string(place.byte);
  if (isActingByte(place.byte))
    text += " (" + std::string(actingByteName(place.byte)) + ")";
  return text + "\n";
}

std::string placesText(const char* what, std::uint64_t count,
                       const std::vector<BytePlace>& places) {
  if (count == 0)
    return std::string(what) + ": none\n";
  std::string text = std::string(what) + ": " + std::to_string(count) + "\n";
  for (const BytePlace& place : places)
    text += placeText(place);
  if (count > places.size())
    text += "  ... and " + std::to_string(count - places.size()) + " more\n";
  return text;
}

std::string recordsText(const BookCheck& check) {
  std::string text = "records: " + std::to_string(check.wholeRecords) + " whole";
  if (check.shortRecordBytes == 0)
    return text + ", no short last record\n";
  return text + ", and a short last record " + std::to_string(check.lastRecord()) + " of " +
         std::to_string(check.shortRecordBytes) + " bytes (it reads with " +
         std::to_string(recordSize - check.shortRecordBytes) + " NUL bytes after them)\n";
}

std::string pageRecordsText(const BookCheck& check) {
  const std::string what = "records " + std::to_string(firstPageRecord) + " to " +
                           std::to_string(lastPageRecord) +
                           " (those the page view shows; its first page begins at record " +
                           std::to_string(firstPageRecord) + "): ";
  if (check.pageRecordsPresent()) {
    std::string text = what + "all present\n";
    if (check.lastRecord() > lastPageRecord) {
      text += "records after " + std::to_string(lastPageRecord) + ": " +
              std::to_string(check.lastRecord() - lastPageRecord) + ", never shown\n";
    }
    return text;
  }
  const std::int64_t firstIncomplete =
      std::max(static_cast<std::int64_t>(check.wholeRecords) + 1, firstPageRecord);
  return what + "missing from record " + std::to_string(firstIncomplete) +
         " on (there the reader shows NUL bytes)\n";
}

std::string spanText(const RecordSpan& span) {
  if (span.first == span.last)
    return "record " + std::to_string(span.first) + " holds";
  return "records " + std::to_string(span.first) + " to " + std::to_string(span.last) + " hold";
}

std::string verdictText(const BookCheck& check, std::size_t warnings) {
  if (!check.readsAsIntended())
    return "verdict: does not read as intended\n";
  if (warnings == 0)
    return "verdict: reads as intended\n";
  return "verdict: reads as intended, with " + std::to_string(warnings) +
         (warnings == 1 ? " warning\n" : " warnings\n");
}

}  // namespace

std::vector<std::string> hiddenTextWarnings(const BookCheck& check) {
  std::vector<std::string> warnings;
  if (!check.textBeforeFirstPage.empty()) {
    warnings.push_back(spanText(check.textBeforeFirstPage) +
                       " text that the reader never shows: its first page begins at record " +
                       std::to_string(firstPageRecord) + " (rndtool pack --at " +
                       std::to_string(firstPageRecord) + " puts a text's first line there)");
  }
  if (!check.textAfterLastPage.empty()) {
    warnings.push_back(spanText(check.textAfterLastPage) +
                       " text that the reader never shows: its last page ends at record " +
                       std::to_string(lastPageRecord));
  }
  return warnings;
}

std::string describeCheck(const BookCheck& check) {
  std::string text = "size: " + std::to_string(check.size) + " bytes\n";
  text += "recordCount: " + shortestText(check.recordCount) + "\n";
  text += recordsText(check);
  text += pageRecordsText(check);
  text += placesText("bytes that act on the screen", check.actingByteCount, check.actingBytes);
  text += placesText("NUL bytes", check.nulByteCount, check.nulBytes);
  const std::vector<std::string> warnings = hiddenTextWarnings(check);
  for (const std::string& warning : warnings)
    text += "warning: " + warning + "\n";
  text += verdictText(check, warnings.size());
  return text;
}

}  // namespace zorabel
