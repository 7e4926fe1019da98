#include "driver/paths.h"

#include "util/names.h"

std::string joinPath(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dos::isPathSeparator(dir.back()))
    return dir + name;
  return dir + dos::pathSeparator() + name;
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names)
    joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}
