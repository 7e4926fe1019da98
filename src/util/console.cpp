/*
 * Writes messages to standard output, and errors and progress to standard error. Standard output
 * is flushed before anything goes to standard error, so the two keep their order where they share
 * a destination.
 */
#include "util/console.h"

#include <cstdio>

#include "util/control_bytes.h"
#include "util/session.h"

namespace {

void writeText(std::FILE* stream, dos::ConsoleStream which, const std::string& text) {
  const std::string shown = dos::isTerminal(which) ? terminalSafe(text) : text;
  std::fwrite(shown.data(), 1, shown.size(), stream);
}

}  // namespace

std::string terminalSafe(const std::string& text) {
  return controlBytesAsQuestionMarks(text);
}

void printLine(const std::string& text) {
  writeText(stdout, dos::ConsoleStream::Output, text);
  std::fputc('\n', stdout);
}

void printProgress(const std::string& text, std::size_t over) {
  std::fflush(stdout);
  const std::string safe = terminalSafe(text);
  std::string shown(1, '\r');
  shown.append(safe);
  // Blanks wipe the tail of a longer old text: 10 columns under 6 new bytes need 4, and the second
  // copy puts the cursor back behind the text.
  if (over > safe.size()) {
    shown.append(over - safe.size(), ' ');
    shown.push_back('\r');
    shown.append(safe);
  }
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

void clearProgressLine(std::size_t width) {
  std::fflush(stdout);
  // Two more than the width, for the carriage returns at both ends: width 10 gives 12 bytes.
  std::string blank(width + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  std::fwrite(blank.data(), 1, blank.size(), stderr);
  std::fflush(stderr);
}

void printError(const std::string& text) {
  std::fflush(stdout);
  std::fputs("labelist: ", stderr);
  writeText(stderr, dos::ConsoleStream::Error, text);
  std::fputc('\n', stderr);
}

void printErrorDetail(const std::string& text) {
  std::fflush(stdout);
  std::fputs("    ", stderr);
  writeText(stderr, dos::ConsoleStream::Error, text);
  std::fputc('\n', stderr);
}
