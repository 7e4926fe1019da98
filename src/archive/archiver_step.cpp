/*
 * Builds the result of a step that failed before running, and cuts a program's output to its last
 * non-blank lines.
 */
#include "archive/archiver_step.h"

ArchiverStep failedWithout(ArchiverWay way, const std::string& reason) {
  ArchiverStep step;
  step.way = way;
  step.outcome = ArchiverStep::Outcome::Failed;
  step.reason = reason;
  return step;
}

std::vector<std::string> lastLinesOf(const std::string& output) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < output.size()) {
    std::string::size_type end = output.find('\n', start);
    if (end == std::string::npos)
      end = output.size();
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos)
      lines.push_back(std::move(line));
    // Without a final LF this lands past the size, which ends the loop.
    start = end + 1;
  }
  // With blank lines already dropped, 25 lines lose their first 5.
  if (lines.size() > kOutputLinesKept)
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kOutputLinesKept));
  return lines;
}
