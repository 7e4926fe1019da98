/*
 * Passes each kind of line on to the console function that prints it.
 */
#include "driver/output.h"

#include "util/console.h"

void ConsoleOutput::line(const std::string& text) {
  printLine(text);
}

void ConsoleOutput::error(const std::string& text) {
  printError(text);
}

void ConsoleOutput::errorDetail(const std::string& text) {
  printErrorDetail(text);
}
