#include "util/append_target.h"

#include <cerrno>

#include "util/dos_host.h"
#include "util/names.h"

namespace dos {

namespace {

// Where the last name of the path begins: after whatever the host takes as
// ending a name (a separator, or on Windows a '/' or a drive's colon too).
std::size_t lastNameStart(const std::string& path) {
  const std::size_t split = path.find_last_of(nameSplitters());
  return split == std::string::npos ? 0 : split + 1;
}

}  // namespace

TextFile openAppendTarget(const std::string& path, OpenMode mode, bool inFileArea) {
  const std::size_t start = lastNameStart(path);
  const std::string dir = start == 0 ? "." : path.substr(0, start);
  if (sameFile(dir, "."))
    return openText(Exact(path.substr(start)), mode);
  if (inFileArea)
    return openText(AreaPath(path), mode);
  return openText(path, mode);
}

Result<TextFile> tryOpenAppendTarget(const std::string& path, OpenMode mode, bool inFileArea) {
  errno = 0;
  TextFile stream = openAppendTarget(path, mode, inFileArea);
  if (stream)
    return stream;
  if (errno == ELOOP)
    return failure("it is a symbolic link, which the run never writes through");
  return failure(openFailureReason(errno, "no regular file"));
}

}  // namespace dos
