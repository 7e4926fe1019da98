#include "driver/info_request.h"

#include "driver/usage.h"
#include "util/names.h"

namespace {

bool asksForHelp(const std::string& word) {
  if (word == "--help" || word == "-h")
    return true;
  // On a host where '/' starts a path, "/?" is a file name.
  return word == "/?" && !dos::isPathSeparator('/');
}

}  // namespace

std::optional<int> answerInfoRequest(const std::vector<std::string>& commandLine, Output& out) {
  if (commandLine.size() != 2)
    return std::nullopt;
  const std::string& word = commandLine[1];
  if (asksForHelp(word)) {
    printUsage(out);
    return 0;
  }
  if (word == "--version") {
    out.line(std::string("labelist ") + LABELIST_VERSION);
    return 0;
  }
  return std::nullopt;
}
