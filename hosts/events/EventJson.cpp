/*
 * Turns screen frames and tones into JSON text. A frame becomes a run of members, its cells given
 * three times as arrays of one string per screen row: readable UTF-8, then character codes and
 * attributes in hex. A tone becomes a whole object.
 */
#include "hosts/events/EventJson.h"

#include "console/Cp437.h"
#include "console/PcTimer.h"
#include "console/RealText.h"

namespace zorabel {

namespace {

// The bytes of a multi-byte UTF-8 character are all 0x80 or above, so none is mistaken for a quote
// or backslash.
void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  out += '"';
}

std::string rowText(const CellRow& row) {
  std::string text;
  for (const Cell& cell : row)
    appendUtf8(text, cp437ToUnicode(cell.character));
  return text;
}

// Two digits per cell, high half first, so column c starts at offset 2c: attribute 0x1F gives
// "1f".
template <typename Field>
std::string rowHex(const CellRow& row, Field field) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (const Cell& cell : row) {
    const std::uint8_t byte = field(cell);
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

template <typename RowFormat>
std::string rowArray(const CellGrid& cells, RowFormat format) {
  std::string out = "[";
  for (std::size_t row = 0; row < cells.size(); ++row) {
    if (row > 0)
      out += ',';
    appendJsonString(out, format(cells[row]));
  }
  return out + "]";
}

}  // namespace

// The first member has no comma before it: a caller that puts members ahead adds its own.
std::string frameJson(const Frame& frame, std::uint8_t flags) {
  std::string out;
  out += "\"cursor\":[" + std::to_string(frame.cursor.row) + "," +
         std::to_string(frame.cursor.column) + "]";
  out += ",\"viewport\":[" + std::to_string(frame.viewport.top) + "," +
         std::to_string(frame.viewport.bottom) + "]";
  out += ",\"flags\":" + std::to_string(flags);
  out += ",\"text\":" + rowArray(frame.cells, rowText);
  out += ",\"chars\":" + rowArray(frame.cells, [](const CellRow& row) {
           return rowHex(row, [](const Cell& cell) { return cell.character; });
         });
  out += ",\"attrs\":" + rowArray(frame.cells, [](const CellRow& row) {
           return rowHex(row, [](const Cell& cell) { return cell.attribute; });
         });
  return out;
}

// `time` goes in without quotes, so it must already read as a JSON number.
std::string toneJson(std::string_view time, const ToneRequest& tone) {
  const double seconds =
      static_cast<double>(tone.fineSteps) * periodsPerFineStep / static_cast<double>(timerHz);
  return "{\"event\":\"tone\",\"time\":" + std::string(time) +
         ",\"hz\":" + std::to_string(tone.hz) + ",\"ticks\":" + shortestText(tone.ticks) +
         ",\"seconds\":" + shortestText(seconds) + "}";
}

}  // namespace zorabel
