/*
 * Converts UTF-8 to UTF-16 with two calls, one to measure and one to fill.
 */
#include <windows.h>

#include "book/Utf16.h"

namespace zorabel {

std::optional<std::wstring> utf16Of(std::string_view text) {
  // The system call fails on a length of zero, so empty text is answered here.
  if (text.empty())
    return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0)
    return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace zorabel
