// For the POSIX tests: whether a process still runs, as /proc tells it (a
// process that ended but was not reaped yet, a zombie, runs no more).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace process_test {

inline bool runsNow(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return false;
  const std::string::size_type close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Whether it still runs a second after it was killed.
inline bool stillRuns(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (runsNow(pid) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return runsNow(pid);
}

}  // namespace process_test
