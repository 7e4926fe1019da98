#include "records/layout.h"

#include <algorithm>

#include "util/text.h"

namespace {

constexpr int normalSizeStart = 14;
constexpr int sizeGap = 9;   // from the size's start to the date's
constexpr int dateGap = 10;  // from the date's start to the text's
constexpr int width = 78;
// Continuation lines: the bar in column 31, the text from column 33.
const std::string contPrefix = std::string(30, ' ') + " | ";

// The last space at an index from 1 to `width`, or -1.
int lastSpaceWithin(const std::string& line, int within) {
  const int last = std::min(within, static_cast<int>(line.size()) - 1);
  for (int i = last; i >= 1; --i)
    if (line[static_cast<std::string::size_type>(i)] == ' ')
      return i;
  return -1;
}

// Cuts at the space at `at`, which is dropped.
int cutAtSpace(std::string& line, int at, std::string& rest) {
  const auto index = static_cast<std::string::size_type>(at);
  rest = line.substr(index + 1);
  line.resize(index);
  return static_cast<int>(rest.size());
}

// The end of the name, size and date on a first line whose text starts at
// `textStart`: one past their last non-blank character.
int endOfFields(const std::string& first, int textStart) {
  const std::string fields = first.substr(0, static_cast<std::string::size_type>(textStart));
  const std::string::size_type last = fields.find_last_not_of(' ');
  return last == std::string::npos ? 0 : static_cast<int>(last) + 1;
}

}  // namespace

FirstLineColumns firstLineColumns(const std::string& name, const std::string& size) {
  FirstLineColumns columns{};
  columns.sizeStart = std::max(normalSizeStart, static_cast<int>(name.size()) + 1);
  columns.dateStart = columns.sizeStart + std::max(sizeGap, static_cast<int>(size.size()) + 1);
  columns.textStart = columns.dateStart + dateGap;
  return columns;
}

void insertAtColumn(std::string& line, const std::string& field, int column) {
  const auto at = static_cast<std::string::size_type>(column);
  if (line.size() < at)
    line.resize(at + 2, ' ');
  line.insert(at, field);
}

namespace {

// The first line is cut at the last space within the width, but never inside
// the name, size and date: when they alone pass the width (a very long name)
// the line ends after them.
int cutFirstLine(std::string& first, int fieldsEnd, std::string& rest) {
  rest.clear();
  if (static_cast<int>(first.size()) <= width)
    return 0;
  int cut = lastSpaceWithin(first, width);
  if (cut < fieldsEnd) {
    const std::string::size_type after = first.find(' ', static_cast<std::string::size_type>(fieldsEnd));
    if (after == std::string::npos)
      return 0;
    cut = static_cast<int>(after);
  }
  return cutAtSpace(first, cut, rest);
}

// A word too long for the room behind the bar is broken: the line ends at the
// width, or earlier at its last character that the trim keeps, so that
// nothing of the word is trimmed away; the word goes on on the next line.
int cutContinuationLine(std::string& cont, std::string& rest) {
  rest.clear();
  if (static_cast<int>(cont.size()) <= width)
    return 0;
  const int prefixLength = static_cast<int>(contPrefix.size());
  const int cut = lastSpaceWithin(cont, width);
  if (cut >= prefixLength)
    return cutAtSpace(cont, cut, rest);
  int end = width;
  for (int candidate = width; candidate > prefixLength; --candidate) {
    if (keptByTrim(cont[static_cast<std::string::size_type>(candidate - 1)])) {
      end = candidate;
      break;
    }
  }
  rest = cont.substr(static_cast<std::string::size_type>(end));
  cont.resize(static_cast<std::string::size_type>(end));
  return static_cast<int>(rest.size());
}

}  // namespace

FormattedRecord formatRecord(const Record& record) {
  const FirstLineColumns columns = firstLineColumns(record.name, record.size);
  FormattedRecord formatted;
  formatted.textStart = columns.textStart;
  std::string line = record.name;
  insertAtColumn(line, record.size, columns.sizeStart);
  insertAtColumn(line, record.date, columns.dateStart);
  insertAtColumn(line, record.text, columns.textStart);

  std::string rest;
  int restLength = cutFirstLine(line, endOfFields(line, columns.textStart), rest);
  trimTrailing(line);
  formatted.lines.push_back(line);
  line = rest;
  while (restLength > 0) {
    stripLeadingSpaces(line);
    if (line.empty())
      break;
    std::string cont = contPrefix + line;
    restLength = cutContinuationLine(cont, rest);
    line = rest;
    trimTrailing(cont);
    // A piece of text that the trim takes away completely leaves no line: an
    // empty line would end the record for anyone reading it back.
    if (!cont.empty())
      formatted.lines.push_back(cont);
  }
  return formatted;
}

bool writeRecord(const FormattedRecord& record, dos::TextStream& stream) {
  bool written = true;
  for (const std::string& line : record.lines)
    written = dos::writeLine(stream, line) && written;
  return written;
}
