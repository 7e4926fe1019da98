// Console output: whole lines only.
#pragma once

#include <cstddef>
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

// The progress line on standard error (a terminal): written from the start
// of the line over what stood there, `over` columns of it, the cursor left
// behind the text.
void printProgress(const std::string& text, std::size_t over);
// The progress line `width` columns wide blanked, the cursor at its start.
void clearProgressLine(std::size_t width);

// The text as a terminal may show it: control bytes (0x00-0x1F and 0x7F),
// which would move the cursor or change the screen, become '?'. Lines
// written to a terminal go through this; to a file or a pipe they go as they
// are.
std::string terminalSafe(const std::string& text);
