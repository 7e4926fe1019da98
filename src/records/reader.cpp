#include "records/reader.h"

#include <algorithm>
#include <cstring>

#include "records/record_name.h"
#include "util/files.h"
#include "util/text.h"

namespace {

constexpr std::size_t sizeWidth = 7;
constexpr std::size_t dateLength = 8;

// Bytes from 0x80 up are letters and line-drawing characters of the DOS
// code page, or parts of UTF-8 characters: they stay.
bool isBlankByte(unsigned char byte) {
  return byte < 0x21;
}

// Only a line that begins with a control character other than LF and FF, or
// with a blank, continues the record.
bool endsRecord(unsigned char firstByte) {
  return firstByte == '\n' || firstByte == '\f' || firstByte >= 0x21;
}

// What follows `from` on the line, the spaces there skipped, cut before its
// line end.
std::string_view restAfter(std::string_view line, std::size_t from) {
  std::string_view rest = line.substr(std::min(from, line.size()));
  stripLeadingSpaces(rest);
  return rest.substr(0, rest.find('\n'));
}

// The word is the line up to `end` (npos: the whole line); the character
// that ended it and the spaces behind it go too.
void takeWordEndingAt(std::string_view& line, std::size_t end, std::string_view& word) {
  word = line.substr(0, end);
  line = restAfter(line, end == std::string_view::npos ? line.size() : end + 1);
}

// The reader takes the bytes it is given as the whole line: a name may end
// where they end, also where a line longer than the reader takes was cut
// (the search, which knows of the cut, finds no name that ends there).
constexpr bool bytesEndName = true;

// The length of `field` when the line begins with it, letter case of A-Z
// ignored, and the name may end behind it; 0 when not.
std::size_t fieldAtStart(std::string_view line, std::string_view field) {
  return formAtStart(line, field, true, bytesEndName);
}

// The field of `length` bytes at the line's start is the name, without its
// quotes when it has them.
void takeField(std::string_view& line, std::size_t length, bool quoted, std::string_view& word) {
  word = quoted ? line.substr(1, length - 2) : line.substr(0, length);
  line = restAfter(line, length < line.size() && endsName(line[length]) ? length + 1 : length);
}

bool beginsWithDigit(std::string_view word) {
  return !word.empty() && word[0] >= '0' && word[0] <= '9';
}

// What follows the name: a FILES.BBS description rather than a size and a
// date.
bool isFilesBbsRest(std::string_view rest) {
  std::string_view second;
  std::string_view third;
  takeFirstWord(rest, second);
  takeFirstWord(rest, third);
  return (!second.empty() && !beginsWithDigit(second)) ||
         (!third.empty() && !beginsWithDigit(third));
}

// Normalizes s[from..] in place as normalizeBlanks does the whole string,
// where the result so far ends in a blank when `afterBlank`. Runs of bytes
// that stay are passed over whole, and moved only once a blank was dropped
// before them.
void normalizeTail(std::string& s, std::size_t from, bool afterBlank) {
  char* const data = s.data();
  const std::size_t size = s.size();
  bool lastBlank = afterBlank;
  // Most text holds single blanks only: it is passed over up to the first
  // byte that changes, and stays where it is.
  std::size_t start = from;
  for (; start < size; ++start) {
    const auto byte = static_cast<unsigned char>(data[start]);
    if (!isBlankByte(byte)) {
      lastBlank = false;
    } else if (byte == ' ' && !lastBlank) {
      lastBlank = true;
    } else {
      break;
    }
  }
  std::size_t write = start;
  for (std::size_t read = start; read < size;) {
    std::size_t runEnd = read;
    while (runEnd < size && !isBlankByte(static_cast<unsigned char>(data[runEnd])))
      ++runEnd;
    if (runEnd > read) {
      if (write != read)
        std::memmove(data + write, data + read, runEnd - read);
      write += runEnd - read;
      read = runEnd;
      lastBlank = false;
      continue;
    }
    if (!lastBlank)
      data[write++] = ' ';
    lastBlank = true;
    ++read;
  }
  s.resize(write);
  if (!lastBlank)
    s += ' ';  // the terminator, which always leaves one closing blank
}

// Normalizes the text again where it changed since it was last normalized:
// before `settled` it is normalized, and from there on it holds a line
// normalized on its own, or what a marker's cut left of it. Only a blank
// behind the blank in front of that line, and a missing closing blank, are
// left to mend.
void normalizeAgain(std::string& text, std::size_t settled) {
  if (settled > 0 && settled < text.size() && text[settled] == ' ' && text[settled - 1] == ' ')
    text.erase(settled, 1);
  if (text.empty() || text.back() != ' ')
    text += ' ';
}

// Appends a continuation line, normalized on its own, with one blank in
// front of it; a line that normalizes to a single blank adds nothing, and
// neither does any line once the text has reached its limit. Gives where the
// line went: all of the text before it is normalized.
std::size_t appendWithSpace(std::string& text, std::string_view line, std::size_t textLimit) {
  trimAndSpace(text);
  const std::size_t start = text.size();
  if (start >= textLimit)
    return start;
  text.reserve(start + line.size() + 1);
  text.append(line);
  normalizeTail(text, start, false);
  if (text.size() - start <= 1)
    text.resize(start);
  return start;
}

// Folds the continuation lines that begin at `next` into the text; gives
// where the record ends. The text is normalized again each time a line
// follows and cut at the upload markers each time one is added, but only
// where it changed: what was normalized and searched before is a fixed
// point of both. Once a line found the text at its limit, no later line
// changes it: unless the record's end is wanted, the fold stops there.
std::size_t foldContinuation(std::string_view list, std::size_t next, std::string& text,
                             std::size_t textLimit, bool wantEnd) {
  bool normalized = false;   // the first line's part has been normalized
  std::size_t settled = 0;   // text[0, settled) is normalized, the rest a line
  bool searchedAll = false;  // no marker stands before `settled`
  while (next < list.size() && !endsRecord(static_cast<unsigned char>(list[next]))) {
    if (normalized)
      normalizeAgain(text, settled);
    else
      normalizeTail(text, 0, false);
    normalized = true;
    settled = text.size();
    const ListLine line = listLineAt(list, next);
    next = line.next;
    std::string_view piece = line.text;
    stripLeadingSpaces(piece);
    if (!piece.empty() && piece[0] == '|') {
      piece.remove_prefix(1);
      stripLeadingSpaces(piece);
      if (!piece.empty() && isHighByte(piece[0]))
        break;
      if (piece.empty() && line.lineEndRead)
        continue;
    }
    settled = appendWithSpace(text, piece, textLimit);
    // The blank in front of the line keeps a marker from reaching back
    // into the text searched before.
    const std::size_t from = searchedAll ? settled : 0;
    cutAtMarker(text, "Upload", from);
    cutAtMarker(text, "Upl:", from);
    searchedAll = true;
    if (settled >= textLimit && !wantEnd)
      return next;
  }
  return next;
}

}  // namespace

ListLine listLineAt(std::string_view text, std::size_t at) {
  ListLine line;
  at = std::min(at, text.size());
  const char* const start = text.data() + at;
  const std::size_t left = text.size() - at;
  const void* lineEnd = std::memchr(start, '\n', left);
  const std::size_t length =
      lineEnd == nullptr ? left
                         : static_cast<std::size_t>(static_cast<const char*>(lineEnd) - start);
  line.next = lineEnd == nullptr ? text.size() : at + length + 1;
  const std::size_t read = std::min(length, longestLineRead);
  line.cut = length > longestLineRead;
  const void* nul = std::memchr(start, '\0', read);
  line.text = std::string_view(
      start,
      nul == nullptr ? read : static_cast<std::size_t>(static_cast<const char*>(nul) - start));
  line.whole = nul != nullptr || !line.cut;
  line.lineEndRead = lineEnd != nullptr && nul == nullptr && length < longestLineRead;
  return line;
}

void takeFirstWord(std::string_view& line, std::string_view& word) {
  std::size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\n')
    ++end;
  takeWordEndingAt(line, end == line.size() ? std::string_view::npos : end, word);
}

void takeNameField(std::string_view& line, std::string_view fileName, std::string_view& word) {
  if (!fileName.empty()) {
    // Only a line that begins with a double quote can hold the quoted form.
    if (!line.empty() && line.front() == '"') {
      if (const std::size_t length = fieldAtStart(line, quotedName(fileName)))
        return takeField(line, length, true, word);
    }
    if (const std::size_t length = fieldAtStart(line, fileName))
      return takeField(line, length, false, word);
  }
  if (const std::size_t length = quotedNameAtStart(line, bytesEndName))
    return takeField(line, length, true, word);
  takeFirstWord(line, word);
}

void normalizeBlanks(std::string& s) {
  normalizeTail(s, 0, false);
}

void cutAtMarker(std::string& text, std::string_view marker, std::size_t from) {
  const std::string::size_type at = text.find(marker, from);
  if (at != std::string::npos)
    text.resize(at);
}

bool inFilesBbsForm(std::string_view firstLine) {
  std::string_view word;
  takeNameField(firstLine, {}, word);
  return isFilesBbsRest(firstLine);
}

Record readRecord(std::string_view text, std::size_t at, const FirstLineRule& rule,
                  std::size_t* end) {
  Record record;
  readRecord(text, at, rule, record, end);
  return record;
}

void readRecord(std::string_view text, std::size_t at, const FirstLineRule& rule, Record& into,
                std::size_t* end) {
  const ListLine first = listLineAt(text, at);
  std::string_view line = first.text;
  std::string_view word;
  takeNameField(line, rule.fileName, word);
  into.name.assign(word);
  into.sizeAndDateFromFile = rule.filesBbsForm && isFilesBbsRest(line);
  if (into.sizeAndDateFromFile) {
    into.size.clear();
    into.date.clear();
  } else {
    takeFirstWord(line, word);
    into.size.assign(sizeWidth > word.size() ? sizeWidth - word.size() : 0, ' ');
    into.size.append(word);
    takeFirstWord(line, word);
    into.date.assign(word.substr(0, dateLength));
  }
  into.text.assign(line);
  const std::size_t after =
      foldContinuation(text, first.next, into.text, rule.textLimit, end != nullptr);
  if (end != nullptr)
    *end = after;
}

std::string sizeField(std::uint64_t size) {
  std::string sizeText = std::to_string(size);
  padLeft(sizeText, static_cast<int>(sizeWidth) - static_cast<int>(sizeText.size()), ' ');
  return sizeText;
}

void takeFileSizeAndDate(Record& record, std::uint64_t size, std::uint16_t dosDate) {
  record.size = sizeField(size);
  record.date = dos::dosDateText(dosDate);
}
