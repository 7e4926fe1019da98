#include "driver/paths.h"

#include "util/names.h"

std::string joinPath(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dos::isPathSeparator(dir.back()))
    return dir + name;
  return dir + dos::pathSeparator() + name;
}
