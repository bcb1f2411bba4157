#include "browser/PageView.h"

#include <string>

#include "browser/CommandKeys.h"
#include "browser/ReaderState.h"
#include "console/Numbers.h"

namespace zorabel {

namespace {

// The book's pages lie between these records, whatever the size of the book file.
constexpr float firstPageTop = 213;
constexpr float firstPageBottom = 232;
constexpr float pageUpLimit = 233;
constexpr float pageDownLimit = 10262;
constexpr float lastPageTop = 10282;
constexpr float lastPageBottom = 10301;
constexpr float pageStep = 20;
constexpr std::int16_t pageToneHz = 400;
constexpr float pageToneTicks = 4;

std::string_view readOne(BookFile& book, std::int32_t n) {
  book.readRecord(n);
  return book.recordBuffer();
}

struct Page {
  float topLine;
  float bottomLine;
};

// The page's records, each read anew on every redraw, all with one read of the file: its
// lines are consecutive whole numbers, at most a page of them.
void drawPage(ReaderState& reader, const Page& page) {
  TextScreen& screen = reader.machine.screen();
  const float last = page.bottomLine;
  int lines = 0;
  for (float line = page.topLine; line <= last && lines < recordsAtOnce; line += 1)
    ++lines;
  if (lines > 0)
    reader.book.readRecords(toInt32(page.topLine), lines);
  int row = 2;
  int index = 0;
  for (float line = page.topLine; line <= last; line += 1) {
    ++row;
    const std::string_view record =
        index < lines ? reader.book.record(index++) : readOne(reader.book, toInt32(line));
    screen.locate(row, 1);
    screen.printLine(record);
  }
}

void moveBy(Page& page, float lines) {
  page.topLine += lines;
  page.bottomLine += lines;
}

Page firstPage() {
  return {firstPageTop, firstPageBottom};
}
Page lastPage() {
  return {lastPageTop, lastPageBottom};
}

// Answers one key; false when the key is not one of the page view's.
bool answer(Page& page, const std::string& key) {
  if (key == keys::up) {
    if (page.topLine > firstPageTop)
      moveBy(page, -1);
  } else if (key == keys::down) {
    if (page.topLine < lastPageTop)
      moveBy(page, 1);
  } else if (key == keys::left || key == keys::right) {
    // Redrawn as it stands.
  } else if (key == keys::end) {
    page = lastPage();
  } else if (key == keys::pageDown) {
    if (page.topLine + pageStep < pageDownLimit)
      moveBy(page, pageStep);
    if (page.topLine + pageStep >= pageDownLimit)
      page = lastPage();
  } else if (key == keys::pageUp) {
    if (page.topLine > pageUpLimit)
      moveBy(page, -pageStep);
    if (page.topLine <= pageUpLimit)
      page = firstPage();
  } else if (key == keys::home) {
    page = firstPage();
  } else {
    return false;
  }
  return true;
}

}  // namespace

void pageView(ReaderState& reader) {
  Machine& machine = reader.machine;
  machine.screen().clearViewport();
  const float start = reader.contents.entry(toInt16(reader.menu.selection)).startLine;
  Page page{start, start + 19};
  // The only look at the file's size: the first page stops at its last record.
  if (page.bottomLine > reader.book.recordCount())
    page.bottomLine = reader.book.recordCount();
  drawPage(reader, page);
  for (;;) {
    const std::string key = readCommandKey(machine.keys());
    if (key == keys::enter || key == keys::escape)
      return;
    if (answer(page, key)) {
      drawPage(reader, page);
    } else {
      machine.tone().tone(pageToneHz, pageToneTicks);
    }
  }
}

}  // namespace zorabel
