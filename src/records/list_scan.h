// Finding the line on which a file's record begins.
#pragma once

#include <optional>
#include <string>

#include "util/text_stream.h"

// True when the line (one piece of at most 199 characters, as read) begins
// with the whole name, letter case honoured.
bool lineStartsWith(const std::string& line, const std::string& name);
// The same with the case of A-Z ignored.
bool lineStartsWithIgnoringCase(const std::string& line, const std::string& name);

// Reads the stream from where it stands, piece by piece, and gives the
// position of the first piece that begins with the name; when none does, of
// the first that begins with it ignoring the case of A-Z.
std::optional<dos::StreamPos> findFirstLineStartingWith(dos::TextStream& stream,
                                                        const std::string& name);
