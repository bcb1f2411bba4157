// File names and other arguments as the tools show them in messages: nothing in them can act
// on the terminal that shows the message.
#pragma once

#include <string>
#include <string_view>

namespace zorabel {

// `name` with every control character written out: \e, \a, \b, \t, \n, \v, \f, \r, and \xNN
// for the other C0 and C1 controls, DEL, the bidirectional and line-separator controls
// (each of their UTF-8 bytes) and bytes that are not UTF-8; a backslash is doubled, so the
// writing cannot be mistaken for the name.
std::string escapedName(std::string_view name);

// escapedName between single quotes: 'book.rnd'.
std::string quotedName(std::string_view name);

}  // namespace zorabel
