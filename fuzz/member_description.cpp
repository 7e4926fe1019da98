// A description packed in an archive (FILE_ID.DIZ or DESC.SDI) as -d turns
// it into a record. The input is the archive's file name and the
// description's bytes (see fuzz_input.h). The lines hold no line end, no
// control byte but tab and no trailing blank; the record's lines fit the
// list's; and the record read back from a list gives the name, size and
// date, and every non-blank byte of the description in order, where the
// list can carry them.
#include <string>
#include <vector>

#include "archive/member_description.h"
#include "fuzz_input.h"
#include "records/reader.h"
#include "util/text_stream.h"

namespace {

constexpr std::size_t kListLine = 198;

std::string nonBlankBytes(const std::string& text) {
  std::string kept;
  for (const char c : text)
    if (!isBlankToReader(c))
      kept += c;
  return kept;
}

std::string collapsedBlanks(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const char b = isBlankToReader(c) ? ' ' : c;
    if (b != ' ' || out.empty() || out.back() != ' ')
      out += b;
  }
  return out;
}

void checkLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    require(!line.empty() && line.find_first_not_of(" \t") != std::string::npos,
            "no line is empty");
    require(line.back() != ' ' && line.back() != '\t', "no line ends in a blank");
    for (const char c : line)
      require(static_cast<unsigned char>(c) >= 0x20 || c == '\t',
              "no control byte but tab is left");
  }
}

// Names that stand as the first word of a record's first line.
bool nameFitsList(const std::string& name) {
  return !name.empty() && name.find_first_of(std::string(" \n\r\x1a\0", 5)) == std::string::npos &&
         name.size() < 150;
}

// What a list cannot carry through a read: text past the reader's growth
// limit, its upload markers, a bar at the start of a continuation line
// (the reader takes it for the layout's), and a bar or DEL that ends a line
// (trimmed there).
bool listCanHold(const std::vector<std::string>& record, const std::string& text) {
  if (text.size() > 1400)
    return false;
  const std::string collapsed = collapsedBlanks(text);
  if (collapsed.find("Upload") != std::string::npos || collapsed.find("Upl:") != std::string::npos)
    return false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const std::string& line = record[i];
    if (line.back() == '|' || line.back() == '\x7f')
      return false;
    const std::string::size_type start = line.find_first_not_of(' ');
    if (i > 0 && start != std::string::npos && line[start] == '|')
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TwoParts parts = splitInput(data, size);
  const std::string& name = parts.first;
  const std::vector<std::string> lines = descriptionLines(parts.rest);
  checkLines(lines);
  if (!nameFitsList(name))
    return 0;
  const std::uint16_t date = (11 << 9) | (3 << 5) | 15;
  const std::vector<std::string> record = importedRecord(name, parts.rest.size(), date, lines);
  require(record.empty() == lines.empty(), "a description gives a record");
  if (record.empty())
    return 0;
  std::string list, text;
  for (std::size_t i = 0; i < record.size(); ++i) {
    require(record[i].size() <= kListLine, "every line fits a line of the list");
    if (i > 0)
      require(record[i].compare(0, 5, "     ") == 0, "continuation lines are indented");
    list += record[i] + "\r\n";
  }
  for (const std::string& line : lines)
    text += line + " ";
  if (!listCanHold(record, text))
    return 0;
  std::string in;
  dos::appendAsRead(in, list + "NEXT.ZIP 1 01-01-91 next\r\n");
  const Record back = readRecord(in, 0, FirstLineRule{name, false});
  std::string size7 = std::to_string(parts.rest.size());
  if (size7.size() < 7)
    size7.insert(0, 7 - size7.size(), ' ');
  require(back.name == name, "the name reads back");
  require(back.size == size7, "the size reads back");
  require(back.date == "03-15-91", "the date reads back");
  require(nonBlankBytes(back.text) == nonBlankBytes(text), "the description reads back");
  return 0;
}
