// What each host's file gives the parts of the DOS services that are the same
// on every host.
#pragma once

#include <cstdio>
#include <string>

namespace dos {

// fopen for a host path, its name taken in the DOS code page; mode as for
// fopen ("rb", "wb", "ab").
std::FILE* openHostFile(const std::string& path, const char* mode);

}  // namespace dos
