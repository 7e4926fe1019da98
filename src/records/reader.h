// Reading a record from a description list or an archive listing: the first
// line taken apart into name, size and date, and the continuation lines
// folded into the text.
#pragma once

#include <string>

#include "records/record.h"
#include "util/dos.h"

// Lines of a list or listing are read in pieces of at most this many
// characters less one (the line break included when it fits).
constexpr int recordLineLimit = 200;

// Reads one piece of a line. A NUL byte ends the piece's text there, as it
// ends any string of the program; the rest of that piece is not looked at.
// False at the end of the input.
bool readRecordLine(dos::TextStream& stream, std::string& line);

// Reads the record whose first line starts at `position`; the stream is left
// after the record's last line.
Record readRecord(dos::TextStream& stream, dos::StreamPos position);

// String routines of the reader.
void takeFirstWord(std::string& line, std::string& word);
void dropHead(std::string& line, int count, int position);
void normalizeBlanks(std::string& s);
void appendWithSpace(std::string& text, const std::string& line);
void cutAtMarker(std::string& text, const std::string& marker);
