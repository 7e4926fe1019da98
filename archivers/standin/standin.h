// The stand-in archivers: one program that acts as pkzip, pak or zoo by the
// name it is started under, and does no more than storing and listing the
// archive comment that the program's command lines ask for.
#pragma once

#include <string>
#include <vector>

// Runs one command; messages go to standard error. 0 on success, 1 when the
// archive or the input is refused, 2 on a bad command line.
int runStandin(const std::string& personality, const std::vector<std::string>& args);

// "pkzip", "pak" or "zoo" from a program path such as /x/PKZIP.EXE; empty
// for any other name.
std::string personalityOf(const std::string& programPath);
