#include "util/append_target.h"

#include <cerrno>

#include "util/names.h"

namespace dos {

namespace {

// Where the last name of the path begins (after a separator or a drive).
std::size_t lastNameStart(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (isPathSeparator(path[i - 1]) || path[i - 1] == ':')
      return i;
  return 0;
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
