#include "book/ActingBytes.h"

namespace zorabel {

bool isActingByte(std::uint8_t byte) {
  return byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31);
}

std::string_view actingByteName(std::uint8_t byte) {
  switch (byte) {
    case 7:
      return "bell";
    case 9:
      return "tab";
    case 10:
      return "line feed";
    case 11:
      return "home";
    case 12:
      return "clear screen";
    case 13:
      return "carriage return";
    case 28:
      return "cursor right";
    case 29:
      return "cursor left";
    case 30:
      return "cursor up";
    case 31:
      return "cursor down";
    default:
      return "";
  }
}

}  // namespace zorabel
