/*
 * Reads and sets a file's modification time for the tests through stat and utimensat, which both
 * follow a symbolic link to its target.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "util/file_times_test.h"

namespace test_host {

using std::chrono::nanoseconds;
using std::chrono::seconds;

nanoseconds fileTimeStep() {
  return nanoseconds(1);
}

FileTime modifiedTime(const std::string& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0)
    return FileTime{};
  return FileTime{seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec)};
}

bool setModifiedTime(const std::string& name, FileTime time) {
  const auto sinceEpoch = time.time_since_epoch();
  // Rounded down, not toward zero, so that tv_nsec stays within 0 to 999999999 before 1970 too:
  // -0.5 s becomes -1 s and 500000000 ns.
  const auto whole = std::chrono::floor<seconds>(sinceEpoch);
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(whole.count());
  times[1].tv_nsec = static_cast<long>((sinceEpoch - whole).count());
  return ::utimensat(AT_FDCWD, name.c_str(), times, 0) == 0;
}

}  // namespace test_host
