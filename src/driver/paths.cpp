#include "driver/paths.h"

#include "util/dos.h"

std::string joinPath(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dos::isPathSeparator(dir.back()))
    return dir + name;
  return dir + dos::pathSeparator() + name;
}
