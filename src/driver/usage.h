// The usage text of the command line.
#pragma once

#include "driver/output.h"

// Prints the usage text of a command line without arguments.
void printUsage(Output& out);

// Prints what --help tells: every option, the environment, the exit
// statuses and examples in the host's own paths.
void printHelp(Output& out);
