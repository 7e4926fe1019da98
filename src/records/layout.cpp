// The writing half of the formatter: the record in fixed columns, wrapped at
// the width into a first line and continuation lines behind a bar.
#include <algorithm>

#include "driver/globals.h"
#include "records/formatter.h"
#include "util/console.h"
#include "util/text.h"

namespace {

constexpr int normalSizeStart = 14;
constexpr int sizeGap = 9;   // from the size's start to the date's
constexpr int dateGap = 10;  // from the date's start to the text's

bool isKept(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte >= '!' && byte <= 'y';
}

// The last space at an index from 1 to `width`, or -1.
int lastSpaceWithin(const std::string& line, int width) {
  const int last = std::min(width, static_cast<int>(line.size()) - 1);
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

int splitAtWidth(std::string& line, int width, std::string& rest) {
  rest.clear();
  if (static_cast<int>(line.size()) <= width)
    return 0;
  const int cut = lastSpaceWithin(line, width);
  if (cut < 0)
    return 0;
  return cutAtSpace(line, cut, rest);
}

void RecordFormatter::emit(const std::string& text) {
  dos::writeLine(*outFile, text);
  if (echo == 1)
    printLine(text);
}

// The first line is cut at the last space within the width, but never inside
// the name, size and date: when they alone pass the width (a very long name)
// the line ends after them.
int RecordFormatter::cutFirstLine(std::string& first, int fieldsEnd, std::string& rest) const {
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
int RecordFormatter::cutContinuationLine(std::string& cont, std::string& rest) const {
  rest.clear();
  if (static_cast<int>(cont.size()) <= width)
    return 0;
  const int prefixLength = static_cast<int>(contPrefix.size());
  const int cut = lastSpaceWithin(cont, width);
  if (cut >= prefixLength)
    return cutAtSpace(cont, cut, rest);
  int end = width;
  for (int candidate = width; candidate > prefixLength; --candidate) {
    if (isKept(cont[static_cast<std::string::size_type>(candidate - 1)])) {
      end = candidate;
      break;
    }
  }
  rest = cont.substr(static_cast<std::string::size_type>(end));
  cont.resize(static_cast<std::string::size_type>(end));
  return static_cast<int>(rest.size());
}

void RecordFormatter::writeRecord() {
  const FirstLineColumns columns = firstLineColumns(current.name, current.size);
  line = current.name;
  insertAtColumn(line, current.size, columns.sizeStart);
  insertAtColumn(line, current.date, columns.dateStart);
  insertAtColumn(line, current.text, columns.textStart);

  std::string rest;
  int restLength = cutFirstLine(line, endOfFields(line, columns.textStart), rest);
  trimTrailing(line);
  emit(line);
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
      emit(cont);
  }
  current = Record{};
}
