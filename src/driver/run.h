// The main routine: the command line, the run's setting up, its file loop
// and its end.
#pragma once

#include <string>
#include <vector>

#include "archive/commenter.h"
#include "util/process.h"

// Given the command line's words with the program's name first, as in argv;
// its result is the process's exit status. The archivers' command lines go
// through `runner`.
int runMain(const std::vector<std::string>& commandLine, CommandRunner runner = dos::runCommand);
