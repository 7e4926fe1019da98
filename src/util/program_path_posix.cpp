// PATH's parts on POSIX: entries parted by ':', a folder from the root
// beginning with '/', and a program any regular file this user may run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/dos_host.h"

namespace dos {

char pathListSeparator() {
  return ':';
}

std::optional<std::string> absolutePathFolder(std::string_view entry) {
  if (entry.empty() || entry.front() != '/')
    return std::nullopt;
  return std::string(entry);
}

std::vector<std::string> programEndings(StartedBy) {
  return {""};
}

bool isProgramFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace dos
