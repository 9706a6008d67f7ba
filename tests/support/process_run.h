// Running a program of the machine (the generator's executable, SExtractor,
// Debian's python3) from a test: an argument vector, no shell.
#pragma once

#include <string>
#include <vector>

namespace vellumar::testing {

struct RunResult {
  int status = -1;     // exit status; -1 when it could not start or did not exit
  std::string output;  // standard output and standard error together
};

// arguments[0] is the program's path.
RunResult runProgram(const std::vector<std::string>& arguments);

}  // namespace vellumar::testing
