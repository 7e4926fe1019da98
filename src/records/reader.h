// Reading a record from a description list or an archive listing: the first
// line taken apart into name, size and date, and the continuation lines
// folded into the text.
#pragma once

#include <cstdint>
#include <string>

#include "records/record.h"
#include "util/text_stream.h"

// Lines of a list or listing are read in pieces of at most this many
// characters less one (the line break included when it fits).
constexpr int recordLineLimit = 200;

// Reads one piece of a line. A NUL byte ends the piece's text there, as it
// ends any string of the program; the rest of that piece is not looked at.
// False at the end of the input.
bool readRecordLine(dos::TextStream& stream, std::string& line);

// What the search knows of the line it found, for taking the line apart.
struct FirstLineRule {
  // The name the line was found by. When it holds blanks, the name field is
  // the line's text through that name and on to the next blank, not just the
  // first word.
  std::string fileName;
  // A description list may hold lines in the FILES.BBS form: a name, then a
  // word that does not begin with a digit, or a third word that does not. All
  // after the name is then the description, and the record's size and date
  // are left to the file (`sizeAndDateFromFile`).
  bool filesBbsForm = false;
};

// Reads the record whose first line starts at `position`; the stream is left
// after the record's last line.
Record readRecord(dos::TextStream& stream, dos::StreamPos position, const FirstLineRule& rule = {});

// Gives the record the file's size in bytes and its DOS date word, as the
// layout writes them (right-aligned in 7 characters; MM-DD-YY).
void takeFileSizeAndDate(Record& record, std::uint64_t size, std::uint16_t dosDate);

// String routines of the reader.
void takeFirstWord(std::string& line, std::string& word);
// The name field (see FirstLineRule), taken like the first word.
void takeNameField(std::string& line, const std::string& fileName, std::string& word);
void dropHead(std::string& line, int count, int position);
void normalizeBlanks(std::string& s);
void appendWithSpace(std::string& text, const std::string& line);
void cutAtMarker(std::string& text, const std::string& marker);
