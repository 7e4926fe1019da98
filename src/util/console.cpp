#include "util/console.h"

#include <cstdio>

void printLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void printError(const std::string& text) {
  std::fflush(stdout);
  std::fputs("labelist: ", stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}
