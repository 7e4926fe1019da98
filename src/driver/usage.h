// The usage text of the command line.
#pragma once

#include "driver/output.h"

// Prints the usage text on standard output.
void printUsage(Output& out);
