// Starting an outside program and waiting for it to end.
//
// The command line is split into words at blanks and the words become the
// program's argument vector as they are: no shell ever sees the line, so no
// character in it is interpreted (quotes, "$", ";", "*" all reach the program
// unchanged).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar {

// The words of a command line: the runs of characters between blanks.
// Leading, trailing and repeated blanks give no empty words. Other
// characters, quotes included, belong to the words as they stand.
std::vector<std::string> commandLineWords(std::string_view commandLine);

// Starts the command line as a new process, its first word naming the
// program, and waits for it to end. The program is looked for in the working
// folder first (where the program's own launcher lies), then on PATH; a word
// holding a "/" names its file directly. The process gets the caller's
// environment and working folder and inherits only standard input, output
// and error.
//
// Returns 0 when the process was started and has ended, otherwise the
// system's error number of the failed start (ENOENT when the program does not
// exist, EACCES when it may not be run, EINVAL for an empty command line).
// When exitStatus is given it receives the process's exit status, or 128 plus
// the signal number when a signal ended it. While the process runs,
// `whileWaiting` (when given) is called about every 20 ms, so that the
// window repaints and takes its clicks; without it the wait lets nothing run.
// Throws OperationError when the wait itself fails, and lets an exception of
// `whileWaiting` through once the process has ended.
int runAndWait(const std::string& commandLine, int* exitStatus = nullptr,
               const std::function<void()>& whileWaiting = {});

}  // namespace vellumar
