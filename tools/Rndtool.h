// rndtool: book files for people: unpack records into text, pack a text into records, check.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zorabel {

inline constexpr int rndtoolDone = 0;
inline constexpr int rndtoolFailed = 1;  // also: check found that the book does not read as meant
inline constexpr int rndtoolUsageError = 2;

// Runs rndtool with `args` (without the program name); the exit status.
int runRndtool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err);

}  // namespace zorabel
