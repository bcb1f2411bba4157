/*
 * Picks the directory's spelling of the book name, whatever order the names arrive in: candidates
 * are compared with capitals folded, and an exact match wins over the lowest of the others.
 */
#include "book/BookName.h"

#include <algorithm>

namespace zorabel {

namespace {

// Only ASCII letters fold: the rule is the same whatever the system's locale.
template <typename Char>
Char lowerAscii(Char c) {
  return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <typename Char>
bool sameLetters(std::basic_string_view<Char> name, std::string_view wanted, bool foldCase) {
  // The sizes are compared first because `std::equal` reads as many characters of `wanted` as
  // `name` has.
  return name.size() == wanted.size() &&
         std::equal(name.begin(), name.end(), wanted.begin(), [foldCase](Char a, char b) {
           return (foldCase ? lowerAscii(a) : a) == static_cast<Char>(b);
         });
}

}  // namespace

template <typename Char>
void BookNameChoice<Char>::consider(std::basic_string_view<Char> name) {
  if (!sameLetters(name, wanted_, true))
    return;
  exactSeen_ = exactSeen_ || sameLetters(name, wanted_, false);
  // Keeping the smallest makes TOMARIND.RND win over Tomarind.rnd in either order, since O sorts
  // before o.
  if (!first_ || name < std::basic_string_view<Char>(*first_))
    first_ = std::basic_string<Char>(name);
}

template <typename Char>
std::basic_string<Char> BookNameChoice<Char>::chosen() const {
  return exactSeen_ || !first_ ? std::basic_string<Char>(wanted_.begin(), wanted_.end()) : *first_;
}

template class BookNameChoice<char>;
template class BookNameChoice<wchar_t>;

}  // namespace zorabel
