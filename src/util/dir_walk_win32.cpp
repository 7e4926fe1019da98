// Walking directories on a Windows host (dir_walk.h).
//
// Windows cannot enter a directory through a handle: each place keeps its
// full path, and a directory that became a reparse point (a junction or a
// link) meanwhile is refused when the walk reaches it.

// windows.h comes before every other Windows header.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/dir_walk.h"
#include "util/dos_host.h"
#include "util/host_win32.h"
#include "util/names.h"

namespace dos {

namespace {

bool isWalkedDirectory(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace

// No handle is held: each place keeps its full path.
void DirectoryPlace::closeHandle(std::intptr_t) {}

Result<DirectoryPlace> DirectoryPlace::current() {
  const std::string path = getCwd();
  if (path.empty())
    return failure("the current directory cannot be read");
  return DirectoryPlace(noHandle, 0, path);
}

Result<std::vector<std::string>> DirectoryPlace::subdirectoryNames() const {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  FindHandle search(toWide(withoutTrailingSeparator(path_) + "\\*"), entry);
  if (!search.isOpen())
    return failure("the directory cannot be read");
  do {
    if (!isWalkedDirectory(entry.dwFileAttributes))
      continue;
    const std::string name = usableName(entry);
    if (!name.empty() && name[0] != '.')
      names.push_back(name);
  } while (search.next(entry));
  std::sort(names.begin(), names.end());
  return names;
}

Result<DirectoryPlace> DirectoryPlace::subdirectory(const std::string& name) const {
  const std::string path = withoutTrailingSeparator(path_) + "\\" + name;
  if (!isWalkedDirectory(hostAttributes(path)))
    return failure("it is no longer a directory");
  return DirectoryPlace(noHandle, 0, path);
}

Status DirectoryPlace::enter() const {
  if (!isWalkedDirectory(hostAttributes(path_)) || !changeDir(path_))
    return failure("it cannot be entered");
  return success();
}

}  // namespace dos
