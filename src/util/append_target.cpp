#include "util/append_target.h"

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

TextFile openAppendTarget(const std::string& path, OpenMode mode) {
  const std::size_t start = lastNameStart(path);
  const std::string dir = start == 0 ? "." : path.substr(0, start);
  if (sameFile(dir, "."))
    return openText(Exact(path.substr(start)), mode);
  return openText(path, mode);
}

}  // namespace dos
