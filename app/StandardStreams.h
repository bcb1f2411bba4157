// Standard input, output and error as the programs use them: output checked, and closed
// descriptors kept from being taken by the files the program opens.
#pragma once

#include <iosfwd>
#include <string_view>

namespace zorabel {

inline constexpr int writeFailedStatus = 1;
inline constexpr int usageStatus = 2;

// Writes `text` on standard output and flushes it: 0, or (with a message on standard error
// from `program`) writeFailedStatus when it cannot be written.
int printOnStandardOutput(std::string_view program, std::string_view text);
// A usage error from `program`: the problem and the usage line on standard error.
int refuseCommandLine(std::string_view program, std::string_view problem, std::string_view usage);
// Says on standard error that `program` cannot write to standard output, and why.
int reportOutputFailure(std::string_view program, int error);

bool standardOutputIsOpen();
// Opens /dev/null on each of descriptors 0 to 2 that is closed, so that no file opened
// later (the book, say) takes its number and receives what is meant for the stream.
void occupyClosedStandardDescriptors();

}  // namespace zorabel
