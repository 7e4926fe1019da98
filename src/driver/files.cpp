#include <optional>
#include <string>
#include <vector>

#include "driver/globals.h"
#include "driver/run.h"
#include "util/console.h"

namespace {

// The mark of this run, or none when -m is off, LABELIST is not set (then
// silently) or holds no usable mark (then with one line).
std::optional<Mark> readRunMark() {
  if (!optMark) return std::nullopt;
  auto value = dos::getEnv("LABELIST");
  if (!value) {
    optMark = 0;
    return std::nullopt;
  }
  auto mark = parseMarkTime(*value);
  if (!mark) {
    printError("LABELIST=" + *value + " is no mark H:M:S of a valid time of day; files are not marked");
    optMark = 0;
  }
  return mark;
}

void processOneFile(const std::string& name, const std::optional<Mark>& mark) {
  if (!dos::getFileTime(name, curTime)) {
    printLine(name);
    printError("cannot read the time stamp of " + name + "; file skipped");
    runFailed = true;
    return;
  }
  bool marked = mark && checkAndStampMark(*mark, curTime) == 1;
  printLine(name);
  if (!marked) {
    std::string dispatched = name;  // the dispatch may lower its letters
    processFile(dispatched);
  }
  if (!dos::setFileTime(name, curTime)) {
    printError("cannot restore the time stamp of " + name);
    runFailed = true;
  }
}

}  // namespace

void processFiles(const std::string& wildcard) {
  std::vector<std::string> names = dos::findFiles(wildcard);
  std::optional<Mark> mark = readRunMark();
  printLine("Working on...");
  for (const std::string& name : names) processOneFile(name, mark);
}
