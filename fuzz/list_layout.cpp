// The description list as the reader takes it, and the layout of what it
// reads. The input is a name and a list (see fuzz_input.h). The index finds
// the same first line as a scan from the top, also when half of the list
// came in as lines appended later; the record found there (or at the top)
// folds its continuation lines as the plain rules do, it is laid out, and
// when the layout can hold it, reading the laid-out lines back as a search
// would gives the same name, size, date and words.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "records/layout.h"
#include "records/list_index.h"
#include "records/list_scan.h"
#include "records/reader.h"
#include "records/record_name.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace {

// What trimming at a line end keeps.
bool keptAtLineEnd(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte > ' ' && byte != 0x7F && byte != '|';
}

std::vector<std::string> splitWhere(const std::string& text, bool (*separates)(char)) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (!separates(c)) {
      word += c;
      continue;
    }
    if (!word.empty())
      words.push_back(word);
    word.clear();
  }
  if (!word.empty())
    words.push_back(word);
  return words;
}

bool isSpace(char c) {
  return c == ' ';
}

std::vector<std::string> readerWords(const std::string& text) {
  return splitWhere(text, isBlankToReader);
}

// A field that may end a line keeps its last character there.
bool fieldSurvivesLineEnd(const std::string& field) {
  return field.empty() || keptAtLineEnd(field.back());
}

// A word that may end a line keeps its last character that the reader
// does not take for a blank anyway.
bool wordSurvivesLineEnd(const std::string& word) {
  std::string::size_type end = word.size();
  while (end > 0 && static_cast<unsigned char>(word[end - 1]) < 0x21)
    --end;
  return end == 0 || keptAtLineEnd(word[end - 1]);
}

// A continuation line whose text after the bar begins with a high byte
// ends the record for the reader.
bool endsRecordAfterBar(const std::string& line) {
  std::string::size_type at = line.find_first_not_of(' ');
  if (at != std::string::npos && line[at] == '|')
    at = line.find_first_not_of(' ', at + 1);
  return at != std::string::npos && static_cast<unsigned char>(line[at]) >= 0x80;
}

// What the layout cannot carry through a read: lines past the reader's
// pieces, words broken across lines or cut by the trim at a line end, a
// high byte at the start of a continuation line (which ends a record), text
// past the reader's growth limit, its upload markers, and fields that the
// reader would take for the next ones when an earlier one is empty.
bool layoutCanHold(const Record& r, const FormattedRecord& f) {
  for (const std::string& line : f.lines)
    if (line.size() >= recordLineLimit - 1)
      return false;
  for (std::size_t i = 1; i < f.lines.size(); ++i)
    if (endsRecordAfterBar(f.lines[i]))
      return false;
  const std::vector<std::string> words = readerWords(r.text);
  const std::string::size_type sizeStart = r.size.find_first_not_of(' ');
  const std::string trimmedSize = sizeStart == std::string::npos ? "" : r.size.substr(sizeStart);
  if (trimmedSize.empty() && (!r.date.empty() || !words.empty()))
    return false;
  if (r.date.empty() && !words.empty())
    return false;
  if (!fieldSurvivesLineEnd(nameAsWritten(r.name)) || !fieldSurvivesLineEnd(trimmedSize) ||
      !fieldSurvivesLineEnd(r.date))
    return false;
  if (r.text.size() > 1400)
    return false;
  for (const std::string& word : splitWhere(r.text, isSpace))
    if (word.size() > 45 || !wordSurvivesLineEnd(word))
      return false;
  std::string joined;
  for (const std::string& word : words)
    joined += word + " ";
  return joined.find("Upload") == std::string::npos && joined.find("Upl:") == std::string::npos;
}

void checkLayout(const Record& record) {
  const FormattedRecord formatted = formatRecord(record);
  require(!formatted.lines.empty(), "a record has a first line");
  for (const std::string& line : formatted.lines)
    require(line.find('\n') == std::string::npos, "a laid-out line holds no line end");
  dos::TextFile out = dos::memoryTextToWrite();
  require(writeRecord(formatted, *out).ok(), "the record is written");
  if (!layoutCanHold(record, formatted))
    return;
  std::string in;
  dos::appendAsRead(in, dos::memoryContents(*out) + "NEXT.ZIP 1 01-01-91 next\r\n");
  const Record back = readRecord(in, 0, FirstLineRule{record.name, false});
  require(back.name == record.name, "the name reads back");
  require(back.size == record.size, "the size reads back");
  require(back.date == record.date, "the date reads back");
  require(readerWords(back.text) == readerWords(record.text), "the words of the text read back");
}

// The continuation lines folded by the rules as they read, without the
// reader's shortcuts: the whole text normalized again and searched for the
// markers at every line.
std::string plainFold(std::string_view text, std::size_t next, std::string gathered) {
  while (next < text.size()) {
    const auto first = static_cast<unsigned char>(text[next]);
    if (first == '\n' || first == '\f' || first >= 0x21)
      break;
    normalizeBlanks(gathered);
    const ListLine line = listLineAt(text, next);
    next = line.next;
    std::string_view rest(line.text);
    stripLeadingSpaces(rest);
    if (!rest.empty() && rest[0] == '|') {
      rest.remove_prefix(1);
      stripLeadingSpaces(rest);
      if (!rest.empty() && static_cast<unsigned char>(rest[0]) >= 0x80)
        break;
      if (rest.empty() && line.lineEndRead)
        continue;
    }
    std::string piece(rest);
    normalizeBlanks(piece);
    trimAndSpace(gathered);
    if (gathered.size() < 1500 && piece.size() > 1)
      gathered += piece;
    cutAtMarker(gathered, "Upload");
    cutAtMarker(gathered, "Upl:");
  }
  return gathered;
}

void checkFold(std::string_view text, std::size_t at, const std::string& name) {
  const ListLine first = listLineAt(text, at);
  std::string_view rest = first.text;
  std::string_view word;
  takeNameField(rest, name, word);
  takeFirstWord(rest, word);
  takeFirstWord(rest, word);
  require(readRecord(text, at, FirstLineRule{name, false}).text ==
              plainFold(text, first.next, std::string(rest)),
          "the continuation lines fold as the plain rules give them");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TwoParts parts = splitInput(data, size);
  const std::string& name = parts.first;
  std::string text;
  dos::appendAsRead(text, parts.rest);
  const std::size_t start = afterByteOrderMark(text);
  const std::optional<std::size_t> scanned = findFirstRecordOf(text, start, name);
  ListIndex whole;
  whole.add(text, start);
  require(whole.find(text, name) == scanned,
          "the index finds the line that a scan from the top finds");
  const std::size_t half = text.find('\n', start + (text.size() - start) / 2);
  if (half != std::string::npos) {
    ListIndex grown;
    grown.add(std::string_view(text).substr(0, half + 1), start);
    grown.add(text, half + 1);
    require(grown.find(text, name) == scanned,
            "the index finds the same line once lines were appended to it");
  }
  const std::size_t at = scanned.value_or(start);
  checkFold(text, at, name);
  checkLayout(readRecord(text, at, FirstLineRule{name, false}));
  return 0;
}
