// Console output: whole lines only.
#pragma once

#include <string>

// One line on standard output (progress and the program's messages). It is
// buffered as the C library buffers standard output: by line on a terminal,
// in blocks otherwise; whatever runs a child process or writes to standard
// error flushes it first.
void printLine(const std::string& text);
// One line on standard error, behind "labelist: ", for failures the user
// must hear of.
void printError(const std::string& text);
