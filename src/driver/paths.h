// Names the driver builds from directories.
#pragma once

#include <string>
#include <vector>

// dir, a separator unless dir already ends in one, then name.
std::string joinPath(const std::string& dir, const std::string& name);

// The names one after another, ", " between them, as the run's lines name
// several files.
std::string joinNames(const std::vector<std::string>& names);
