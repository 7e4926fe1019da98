#include "records/layout.h"

#include <algorithm>

#include "util/text.h"
#include "util/text_stream.h"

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

bool isHighByte(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

// A continuation line whose text begins with a byte from 0x80 up ends the
// record for whoever reads it back. So where the text behind the cut would
// begin with one, the cut moves to the last space before it whose next word
// begins otherwise, as long as that space lies at `from` or later; where
// there is none, the cut stays.
int cutBeforeLowByte(const std::string& line, int cut, int from) {
  const auto startOfRest = [&line](int at) {
    return line.find_first_not_of(' ', static_cast<std::string::size_type>(at) + 1);
  };
  const auto beginsHigh = [&](int at) {
    const std::string::size_type next = startOfRest(at);
    return next != std::string::npos && isHighByte(line[next]);
  };
  if (cut < 0 || !beginsHigh(cut))
    return cut;
  for (int i = cut - 1; i >= from; --i)
    if (line[static_cast<std::string::size_type>(i)] == ' ' && !beginsHigh(i))
      return i;
  return cut;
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
int cutFirstLine(std::string& first, int fieldsEnd, int textStart, std::string& rest) {
  rest.clear();
  if (static_cast<int>(first.size()) <= width)
    return 0;
  int cut = lastSpaceWithin(first, width);
  if (cut > textStart)
    cut = cutBeforeLowByte(first, cut, textStart + 1);
  if (cut < fieldsEnd) {
    const std::string::size_type after =
        first.find(' ', static_cast<std::string::size_type>(fieldsEnd));
    if (after == std::string::npos)
      return 0;
    cut = static_cast<int>(after);
  }
  return cutAtSpace(first, cut, rest);
}

// The last end from `width` down for a broken word whose last character the
// trim keeps and, when `lowByteNext`, whose next character is below 0x80;
// 0 when there is none.
int brokenWordEnd(const std::string& cont, int prefixLength, bool lowByteNext) {
  for (int candidate = width; candidate > prefixLength; --candidate) {
    const auto at = static_cast<std::string::size_type>(candidate);
    if (keptByTrim(cont[at - 1]) && (!lowByteNext || !isHighByte(cont[at])))
      return candidate;
  }
  return 0;
}

// A word too long for the room behind the bar is broken: the line ends at the
// width, or earlier at its last character that the trim keeps, so that
// nothing of the word is trimmed away; the word goes on on the next line,
// which, where the word allows it, does not begin with a byte from 0x80 up
// (nor inside a UTF-8 character).
int cutContinuationLine(std::string& cont, std::string& rest) {
  rest.clear();
  if (static_cast<int>(cont.size()) <= width)
    return 0;
  const int prefixLength = static_cast<int>(contPrefix.size());
  const int cut = lastSpaceWithin(cont, width);
  if (cut >= prefixLength)
    return cutAtSpace(cont, cutBeforeLowByte(cont, cut, prefixLength + 1), rest);
  int end = brokenWordEnd(cont, prefixLength, true);
  if (end == 0)
    end = brokenWordEnd(cont, prefixLength, false);
  if (end == 0)
    end = width;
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
  int restLength =
      cutFirstLine(line, endOfFields(line, columns.textStart), columns.textStart, rest);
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
