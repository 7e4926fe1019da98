// Description records: reading one from a list or listing, and writing it
// in the fixed layout (columns, wrapped at 78 with a " | " bar).
#pragma once

#include <string>

#include "util/dos.h"

// One file's description record.
struct Record {
  std::string name;  // first word of the first line
  std::string size;  // second word, right-aligned in 7 characters
  std::string date;  // first 8 characters of the third word
  std::string text;  // the description, continuation lines folded in
};

// Reads a record at a position of `inFile` and writes it, laid out, to
// `outFile` (the run's streams).
class RecordFormatter {
 public:
  RecordFormatter();

  // Reads the record whose first line starts at `position` and writes it.
  void process(dos::StreamPos position);
  void readRecord();
  void readContinuation();
  void writeRecord();
  void setEcho(int value) { echo = value; }

  Record current;
  int indent;
  int width;
  std::string contPrefix;
  dos::StreamPos pos = 0;
  std::string line;
  int echo;

 private:
  void emit(const std::string& text);
  int cutFirstLine(std::string& first, int fieldsEnd, std::string& rest) const;
  int cutContinuationLine(std::string& cont, std::string& rest) const;
};

// Lines of a list or listing are read in pieces of at most this many
// characters less one (the line break included when it fits).
constexpr int recordLineLimit = 200;

// Reads one piece of a line. A NUL byte ends the piece's text there, as it
// ends any string of the program; the rest of that piece is not looked at.
// False at the end of the input.
bool readRecordLine(dos::TextStream& stream, std::string& line);

// The columns of a formatted first line. For a name of up to 13 characters
// and a size of up to 8 they are 14, 23 and 33; longer words move the later
// fields right, so that every word stays whole and at least one blank
// separates the fields.
struct FirstLineColumns {
  int sizeStart;
  int dateStart;
  int textStart;
};
FirstLineColumns firstLineColumns(const std::string& name, const std::string& size);

// String routines of the reader.
void takeFirstWord(std::string& line, std::string& word);
void dropHead(std::string& line, int count, int position);
void normalizeBlanks(std::string& s);
void appendWithSpace(std::string& text, const std::string& line);
void cutAtMarker(std::string& text, const std::string& marker);

// Layout routines.
void insertAtColumn(std::string& line, const std::string& field, int column);
int splitAtWidth(std::string& line, int width, std::string& rest);
