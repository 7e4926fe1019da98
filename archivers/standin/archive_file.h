// Finding an archive by base name and replacing it safely.
#pragma once

#include <cstdio>
#include <string>

#include "bytes.h"

// The archive that BASE names: BASE plus `extension` in BASE's directory
// (the current one when BASE has none), found without regard to the case of
// name or extension. BASE may carry the extension already. An error message
// when no file, or more than one, matches.
std::string findArchive(const std::string& base, const std::string& extension, std::string& path);

std::string readFile(const std::string& path, Bytes& content);

// Writes `content` to a new file beside `path` and puts it in place of
// `path` only when it is complete; `path` keeps its permissions.
std::string replaceFile(const std::string& path, const Bytes& content);

// Reads a stream to its end; false when it holds more than `limit` bytes.
bool readStream(std::FILE* stream, size_t limit, Bytes& content);

// Standard input and output carry bytes, untranslated.
void useBinaryStdio();
