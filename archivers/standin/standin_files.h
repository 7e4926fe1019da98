// Finding an archive by base name.
#pragma once

#include <cstdio>
#include <string>

#include "archive/formats/bytes.h"

// The archive that BASE names: BASE plus `extension` in BASE's directory
// (the current one when BASE has none), found without regard to the case of
// name or extension; of several, the one whose base name is spelled exactly
// as given. BASE may carry the extension already. Every kind of directory
// entry counts, so that a link or a directory of the name is found (and then
// refused when opened) rather than passed over for another file. An error
// message when no entry, or more than one, matches.
std::string findArchive(const std::string& base, const std::string& extension, std::string& path);

// Reads a whole file (such as a remark file named on standard input): a
// regular file only, never one reached through a symbolic link, so that a
// link planted under the name of a scratch file cannot have another file's
// bytes read in its place. An error message, or empty.
std::string readFile(const std::string& path, Bytes& content);

// Reads a stream to its end; false when it holds more than `limit` bytes.
bool readStream(std::FILE* stream, size_t limit, Bytes& content);

// Standard input and output carry bytes, untranslated.
void useBinaryStdio();
