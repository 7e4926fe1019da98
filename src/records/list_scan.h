// Finding the line on which a file's record begins.
#pragma once

#include <optional>
#include <string>

#include "util/dos.h"

// True when the line (one piece of at most 199 characters, as read) begins
// with the whole name, letter case honoured.
bool lineStartsWith(const std::string& line, const std::string& name);

// Reads the stream from where it stands, piece by piece, and gives the
// position of the first piece that begins with the name.
std::optional<dos::StreamPos> findFirstLineStartingWith(dos::TextStream& stream,
                                                        const std::string& name);
