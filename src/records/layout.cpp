#include "records/layout.h"

#include <algorithm>
#include <utility>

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

// Where a line is cut: it keeps [0, lineEnd), and what follows it goes on
// from restStart (nothing when that is the line's end).
struct Cut {
  std::size_t lineEnd;
  std::size_t restStart;
};

Cut whole(const std::string& line) {
  return Cut{line.size(), line.size()};
}

// Cuts at the space at `at`, which is dropped.
Cut atSpace(int at) {
  const auto index = static_cast<std::size_t>(at);
  return Cut{index, index + 1};
}

// The end of the name, size and date on a first line whose text starts at
// `textStart`: one past their last non-blank character.
int endOfFields(const std::string& first, int textStart) {
  for (auto end = std::min(first.size(), static_cast<std::size_t>(textStart)); end > 0; --end)
    if (first[end - 1] != ' ')
      return static_cast<int>(end);
  return 0;
}

}  // namespace

FirstLineColumns firstLineColumns(const std::string& name, const std::string& size) {
  FirstLineColumns columns{};
  const int nameWidth = static_cast<int>(name.size()) + (holdsBlankOrTab(name) ? 2 : 0);
  columns.sizeStart = std::max(normalSizeStart, nameWidth + 1);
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
Cut cutFirstLine(const std::string& first, int fieldsEnd, int textStart) {
  if (static_cast<int>(first.size()) <= width)
    return whole(first);
  int cut = lastSpaceWithin(first, width);
  if (cut > textStart)
    cut = cutBeforeLowByte(first, cut, textStart + 1);
  if (cut < fieldsEnd) {
    const std::string::size_type after =
        first.find(' ', static_cast<std::string::size_type>(fieldsEnd));
    if (after == std::string::npos)
      return whole(first);
    cut = static_cast<int>(after);
  }
  return atSpace(cut);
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
Cut cutContinuationLine(const std::string& cont) {
  if (static_cast<int>(cont.size()) <= width)
    return whole(cont);
  const int prefixLength = static_cast<int>(contPrefix.size());
  const int cut = lastSpaceWithin(cont, width);
  if (cut >= prefixLength)
    return atSpace(cutBeforeLowByte(cont, cut, prefixLength + 1));
  int end = brokenWordEnd(cont, prefixLength, true);
  if (end == 0)
    end = brokenWordEnd(cont, prefixLength, false);
  if (end == 0)
    end = width;
  return Cut{static_cast<std::size_t>(end), static_cast<std::size_t>(end)};
}

// The unwrapped first line: name, size, date and text in their columns.
void buildFirstLine(const Record& record, const FirstLineColumns& columns, std::string& line) {
  line.clear();
  line.reserve(static_cast<std::size_t>(columns.textStart) + record.text.size() + 4);
  appendNameAsWritten(line, record.name);
  insertAtColumn(line, record.size, columns.sizeStart);
  insertAtColumn(line, record.date, columns.dateStart);
  insertAtColumn(line, record.text, columns.textStart);
}

// The record's next line, reusing a string it held before.
std::string& lineAt(FormattedRecord& record, std::size_t index) {
  if (index == record.lines.size()) {
    if (index == record.lines.capacity())
      record.lines.reserve(std::max<std::size_t>(4, 2 * index));
    record.lines.emplace_back();
  }
  return record.lines[index];
}

}  // namespace

FormattedRecord formatRecord(const Record& record) {
  FormattedRecord formatted;
  formatRecord(record, formatted);
  return formatted;
}

void formatRecord(const Record& record, FormattedRecord& into, LayoutExtent extent) {
  const FirstLineColumns columns = firstLineColumns(record.name, record.size);
  into.textStart = columns.textStart;
  std::string unwrapped;
  buildFirstLine(record, columns, unwrapped);
  const Cut firstCut =
      cutFirstLine(unwrapped, endOfFields(unwrapped, columns.textStart), columns.textStart);
  std::size_t count = 0;
  std::string& first = lineAt(into, count++);
  first.assign(unwrapped, 0, firstCut.lineEnd);
  trimTrailing(first);
  if (extent == LayoutExtent::FirstLine) {
    into.lines.resize(count);
    return;
  }
  // What is left to place is always the tail of the unwrapped line.
  std::string_view rest = std::string_view(unwrapped).substr(firstCut.restStart);
  const std::size_t prefixLength = contPrefix.size();
  while (!rest.empty()) {
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (rest.empty())
      break;
    std::string& cont = lineAt(into, count);
    cont.assign(contPrefix);
    cont.append(rest);
    const Cut cut = cutContinuationLine(cont);
    rest = cut.restStart < cont.size() ? rest.substr(cut.restStart - prefixLength)
                                       : std::string_view();
    cont.resize(cut.lineEnd);
    trimTrailing(cont);
    // A piece of text that the trim takes away completely leaves no line: an
    // empty line would end the record for anyone reading it back.
    if (!cont.empty())
      ++count;
  }
  into.lines.resize(count);
}

// Every line is written, also behind one that failed: the first failure is
// the one told.
Status writeLines(const std::vector<std::string>& lines, dos::TextStream& stream) {
  Status written;
  for (const std::string& line : lines)
    if (Status wrote = dos::writeLine(stream, line); !wrote && written)
      written = std::move(wrote);
  return written;
}

Status writeRecord(const FormattedRecord& record, dos::TextStream& stream) {
  return writeLines(record.lines, stream);
}
