#include "util/dirs.h"

#include "util/names.h"

namespace {

bool endsInSeparator(const std::string& path) {
  return !path.empty() && dos::isPathSeparator(path.back());
}

// The last separator at position 1 or later; 0 when there is none, since a
// separator that stands only at the start does not split the path.
std::string::size_type lastSeparator(const std::string& path) {
  for (std::string::size_type k = path.size(); k > 1; --k) {
    if (dos::isPathSeparator(path[k - 1]))
      return k - 1;
  }
  return 0;
}

}  // namespace

void splitDirMask(const std::string& path, std::string& dir, std::string& wildcard,
                  bool keepSlash) {
  const std::string::size_type k = lastSeparator(path);
  if (k > 0) {
    dir = path.substr(0, keepSlash ? k + 1 : k);
    wildcard = path.substr(k + 1);
    return;
  }
  dir = dos::getCwd();
  if (keepSlash && !dir.empty() && !endsInSeparator(dir))
    dir += dos::pathSeparator();
  wildcard = path;
}

Status changeDriveDir(const std::string& path) {
  std::string dir = path;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = path[0];
    const int drive = letter >= 'a' && letter <= 'z' ? letter - 'a' : letter - 'A';
    // A drive that is not there fails the change below.
    static_cast<void>(dos::setDrive(drive));
    if (path.size() == 2)
      dir += '\\';
  }
  if (!dos::changeDir(dir))
    return failure("cannot enter the directory " + path);
  return success();
}
