// Writing a record in the fixed layout: name, size, date and text in
// columns on the first line, the rest wrapped at 78 behind a bar.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "records/record.h"
#include "util/text_stream.h"

// The columns of a formatted first line, for the name as it is written (in
// quotes when it holds a blank or a tab). For a name of up to 13 characters
// and a size of up to 8 they are 14, 23 and 33; longer words move the later
// fields right, so that every word stays whole and at least one blank
// separates the fields.
struct FirstLineColumns {
  int sizeStart;
  int dateStart;
  int textStart;
};
FirstLineColumns firstLineColumns(const std::string& name, const std::string& size);

// A record laid out: its lines without line ends, the first line first.
struct FormattedRecord {
  std::vector<std::string> lines;
  int textStart = 0;  // where the description begins on the first line
};

// A name that holds a blank or a tab is written in double quotes.
FormattedRecord formatRecord(const Record& record);
// How much of a record is laid out: all of it, or its first line alone for
// a run that uses nothing else (descript.ion's entry).
enum class LayoutExtent { WholeRecord, FirstLine };
// The first line holds at most 78 columns, and where it is cut the layout
// looks at the byte behind the blank there: a record whose text is read to
// this many bytes (`FirstLineRule::textLimit`) lays out the same first line
// as with all of its text.
constexpr std::size_t firstLineTextLimit = 80;
// The same into a record laid out before, whose strings are used again.
void formatRecord(const Record& record, FormattedRecord& into,
                  LayoutExtent extent = LayoutExtent::WholeRecord);

// Writes the lines, each with a line end. Fails when a write failed.
Status writeLines(const std::vector<std::string>& lines, dos::TextStream& stream);
Status writeRecord(const FormattedRecord& record, dos::TextStream& stream);

// Layout routines.
void insertAtColumn(std::string& line, const std::string& field, int column);
