// Console output: whole lines only.
#pragma once

#include <string>

// One line on standard output (progress and the program's messages).
void printLine(const std::string& text);
// One line on standard error, behind "labelist: ", for failures the user
// must hear of.
void printError(const std::string& text);
