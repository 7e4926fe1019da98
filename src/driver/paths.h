// Names the driver builds from directories.
#pragma once

#include <string>

// dir, a separator unless dir already ends in one, then name.
std::string joinPath(const std::string& dir, const std::string& name);
