// For the tests: a file's modification time read and set through the host's
// own calls, past the layer under test, to the finest step the host keeps.
#pragma once

#include <chrono>
#include <string>

namespace test_host {

using FileTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// The finest step of a file's time: 1 ns on POSIX, 100 ns on Windows.
std::chrono::nanoseconds fileTimeStep();

// The epoch when the time cannot be read.
FileTime modifiedTime(const std::string& name);
bool setModifiedTime(const std::string& name, FileTime time);

}  // namespace test_host
