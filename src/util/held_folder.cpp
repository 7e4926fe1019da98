#include "util/held_folder.h"

#include "util/dos_host.h"

namespace dos {

namespace {

struct SplitPath {
  std::string folder;  // "." for none
  std::string name;
  std::string asTyped;
};

bool splitsTypedNames(char c) {
  return isPathSeparator(c) || nameSplitters().find(c) != std::string_view::npos;
}

// The host's path of a path as typed, cut before its last name.
SplitPath splitTyped(const std::string& path) {
  const std::string host = hostPath(path);
  std::size_t typedStart = path.size();
  while (typedStart > 0 && !splitsTypedNames(path[typedStart - 1]))
    --typedStart;
  std::string asTyped = path.substr(typedStart);
  const std::size_t split = host.find_last_of(nameSplitters());
  if (split == std::string::npos)
    return {".", host, std::move(asTyped)};
  // The separator stays with the folder, so that "/NAME" is the root's; a
  // drive's colon gets the current directory of that drive.
  std::string folder = host.substr(0, split + 1);
  if (folder.back() == ':')
    folder += '.';
  return {folder, host.substr(split + 1), std::move(asTyped)};
}

}  // namespace

Result<FileInFolder> placeTyped(const std::string& path) {
  SplitPath split = splitTyped(path);
  Result<HeldFolder> folder = HeldFolder::typed(split.folder);
  if (!folder)
    return failure(folder.reason());
  return FileInFolder{folder.take(), std::move(split.name), std::move(split.asTyped)};
}

Result<FileInFolder> placeInArea(const std::string& path) {
  SplitPath split = splitTyped(path);
  Result<HeldFolder> here = HeldFolder::current();
  if (!here)
    return failure(here.reason());
  Result<HeldFolder> folder = here->below(split.folder);
  if (!folder)
    return failure(folder.reason());
  return FileInFolder{folder.take(), std::move(split.name), std::move(split.asTyped)};
}

}  // namespace dos
