// The usage text of the command line.
#pragma once

// Prints the usage text on standard output.
void printUsage();
