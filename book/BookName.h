// BookName: which of a directory's names is the book file's, on every system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorabel {

inline constexpr std::string_view bookFileName = "tomarind.rnd";

// Fed a directory's names one by one (bytes, or UTF-16 code units on Windows). A name is the
// book's when it is `tomarind.rnd` (or the name given, in lower case) with any of its letters
// in capitals.
template <typename Char>
class BookNameChoice {
 public:
  explicit BookNameChoice(std::string_view wanted = bookFileName) : wanted_(wanted) {}
  void consider(std::basic_string_view<Char> name);
  // Whether any name matched.
  bool found() const { return first_.has_value(); }
  // The exact lower-case name when the directory has it, or when no name matched (which is
  // also the answer for a directory that cannot be listed); otherwise the first of the
  // matching names in code-unit order.
  std::basic_string<Char> chosen() const;

 private:
  std::string_view wanted_;
  bool exactSeen_ = false;
  std::optional<std::basic_string<Char>> first_;
};

extern template class BookNameChoice<char>;
extern template class BookNameChoice<wchar_t>;

}  // namespace zorabel
