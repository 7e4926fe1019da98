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
  std::string shown = "\r" + terminalSafe(text);
  if (over > text.size()) {
    shown.append(over - text.size(), ' ');
    shown += "\r" + terminalSafe(text);
  }
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

void clearProgressLine(std::size_t width) {
  std::fflush(stdout);
  const std::string blank = "\r" + std::string(width, ' ') + "\r";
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
