/*
 * Joins directories and names as plain text, and tests containment by handing the path's directory
 * part to dos::liesWithin.
 */
#include "driver/paths.h"

#include "util/dirs.h"
#include "util/names.h"

std::string joinPath(const std::string& dir, const std::string& name) {
  // back() needs a non-empty string; an empty dir gives the separator, then name.
  if (!dir.empty() && dos::isPathSeparator(dir.back()))
    return dir + name;
  return dir + dos::pathSeparator() + name;
}

bool fileLiesWithin(const std::string& path, const std::string& top) {
  std::string dir;
  std::string name;
  splitDirMask(path, dir, name, false);
  return dos::liesWithin(dir, top);
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names)
    joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}
