/*
 * Turns what infoRequestOf finds on the command line into printed help or a version line with
 * status 0, or into no value.
 */
#include "driver/info_request.h"

#include "driver/options.h"
#include "driver/usage.h"

std::optional<int> answerInfoRequest(const std::vector<std::string>& commandLine, Output& out) {
  switch (infoRequestOf(commandLine)) {
    case InfoRequest::None:
      return std::nullopt;
    case InfoRequest::Help:
      printHelp(out);
      return 0;
    case InfoRequest::Version:
      out.line(std::string("labelist ") + LABELIST_VERSION);
      return 0;
  }
  return std::nullopt;
}
