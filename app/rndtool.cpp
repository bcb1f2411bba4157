// rndtool's entry: the command line goes to runRndtool, with standard input and output as
// streams that can tell why they failed.
#include <unistd.h>

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "programs/StandardStreams.h"
#include "tools/Rndtool.h"

int main(int argc, char** argv) {
  zorabel::holdClosedStandardDescriptors();
  zorabel::DescriptorStreambuf inBuffer(STDIN_FILENO);
  zorabel::DescriptorStreambuf outBuffer(STDOUT_FILENO);
  zorabel::DescriptorStreambuf errBuffer(STDERR_FILENO);
  std::istream in(&inBuffer);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  err.setf(std::ios::unitbuf);  // messages as they come, in order with other programs' output
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = zorabel::runRndtool(args, in, out, err);
  err.flush();
  return status;
}
