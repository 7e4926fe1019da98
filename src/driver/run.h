// The main routine: the command line, the run's setting up, its file loop
// and its end.
#pragma once

#include <string>
#include <vector>

#include "driver/output.h"
#include "driver/run_state.h"

// Given the command line's words with the program's name first, as in argv;
// its result is the process's exit status. Lines go to `out`; the
// archivers' command lines go through the services' runner.
int runMain(const std::vector<std::string>& commandLine, Output& out,
            const RunServices& services = {});
