// Asking the program about itself instead of starting a run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/output.h"

// When the command line (the program's name first) is one request word
// alone, prints the answer and gives the exit status: "--help" or "-h" (and
// "/?" where '/' is no path separator, as on Windows) print the usage text,
// "--version" one line with the program's name and version. No value for
// every other command line, which is a run as usual.
std::optional<int> answerInfoRequest(const std::vector<std::string>& commandLine, Output& out);
