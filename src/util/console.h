// Console output: whole lines only.
#pragma once

#include <string>

// One line on standard output (progress and the program's messages). It is
// buffered as the C library buffers standard output: by line on a terminal,
// in blocks otherwise; whatever runs a command through the command processor
// or writes to standard error flushes it first.
void printLine(const std::string& text);
// One line on standard error, behind "labelist: ", for failures the user
// must hear of.
void printError(const std::string& text);
// One line of another program's output on standard error, indented by four
// blanks under the error line it belongs to.
void printErrorDetail(const std::string& text);

// The text as a terminal may show it: control bytes (0x00-0x1F and 0x7F),
// which would move the cursor or change the screen, become '?'. Lines
// written to a terminal go through this; to a file or a pipe they go as they
// are.
std::string terminalSafe(const std::string& text);
