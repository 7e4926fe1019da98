// Asking the program about itself instead of starting a run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/output.h"

// When the command line (the program's name first) asks for help or the
// version (see infoRequestOf), prints the answer and gives the exit status.
// No value for every other command line, which is a run as usual.
std::optional<int> answerInfoRequest(const std::vector<std::string>& commandLine, Output& out);
