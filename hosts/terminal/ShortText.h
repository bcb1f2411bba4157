// ShortText: a few bytes held in place, for the glyphs and escape sequences the writer builds
// by the hundred each frame and mostly throws away.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zorabel {

template <std::size_t Capacity>
class ShortText {
  static_assert(Capacity < 256);

 public:
  ShortText() = default;
  explicit ShortText(std::string_view text) { append(text); }
  ShortText(std::size_t count, char c) {
    fits(count);
    std::memset(bytes_.data(), c, count);
    size_ = static_cast<std::uint8_t>(count);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {bytes_.data(), size_}; }
  const char* data() const { return bytes_.data(); }

  ShortText& append(std::string_view text) {
    fits(size_ + text.size());
    std::memcpy(bytes_.data() + size_, text.data(), text.size());
    size_ = static_cast<std::uint8_t>(size_ + text.size());
    return *this;
  }
  ShortText& operator+=(std::string_view text) { return append(text); }
  ShortText& operator+=(const ShortText& text) { return append(text.view()); }
  ShortText& operator+=(char c) {
    fits(size_ + 1u);
    bytes_[size_++] = c;
    return *this;
  }
  // A number that is not negative, in decimal.
  ShortText& appendNumber(int n) {
    char digits[10];
    std::size_t count = 0;
    auto value = static_cast<unsigned>(n);
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    fits(size_ + count);
    while (count > 0)
      bytes_[size_++] = digits[--count];
    return *this;
  }

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.view() == b.view(); }

 private:
  // Every text the writer builds has a known longest form; one past it is a fault in the writer.
  static void fits(std::size_t size) {
    if (size > Capacity)
      std::abort();
  }

  std::array<char, Capacity> bytes_{};
  std::uint8_t size_ = 0;
};

}  // namespace zorabel
