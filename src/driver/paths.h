// Names the driver builds from directories.
#pragma once

#include <string>
#include <vector>

// dir, a separator unless dir already ends in one, then name.
std::string joinPath(const std::string& dir, const std::string& name);

// Whether the directory that holds the file `path` is `top` or lies below
// it, as the file system leads up from it (a link on the way leads where it
// points). `top` "." is the current directory.
bool fileLiesWithin(const std::string& path, const std::string& top);

// The names one after another, ", " between them, as the run's lines name
// several files.
std::string joinNames(const std::vector<std::string>& names);
