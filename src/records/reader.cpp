#include "records/reader.h"

#include <algorithm>
#include <cstdio>

#include "records/list_scan.h"
#include "util/files.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace {

constexpr int sizeWidth = 7;
constexpr std::string::size_type dateLength = 8;
// The text takes in another line only while it is shorter than this.
constexpr std::string::size_type textGrowthLimit = 1500;

// Bytes from 0x80 up are letters and line-drawing characters of the DOS
// code page, or parts of UTF-8 characters: they stay.
bool isBlankByte(unsigned char byte) {
  return byte < 0x21;
}

bool isHighByte(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

// Only a line that begins with a control character other than LF and FF, or
// with a blank, continues the record.
bool endsRecord(int firstByte) {
  return firstByte == '\n' || firstByte == '\f' || firstByte >= 0x21;
}

}  // namespace

void dropHead(std::string& line, int count, int position) {
  const auto start = static_cast<std::string::size_type>(std::max(position, 1) - 1);
  if (start >= line.size() || count <= 0) {
    line.clear();
    return;
  }
  std::string head = line.substr(start, static_cast<std::string::size_type>(count));
  const std::string::size_type lineEnd = head.find('\n');
  if (lineEnd != std::string::npos)
    head.resize(lineEnd);
  line = head;
}

namespace {

// The word is the line up to `end` (npos: the whole line); the character
// that ended it and the spaces behind it go too.
void takeWordEndingAt(std::string& line, std::string::size_type end, std::string& word) {
  word = line.substr(0, end);
  std::string::size_type next = end == std::string::npos ? line.size() : end + 1;
  while (next < line.size() && line[next] == ' ')
    ++next;
  dropHead(line, static_cast<int>(line.size()), static_cast<int>(next) + 1);
}

bool beginsWithDigit(const std::string& word) {
  return !word.empty() && word[0] >= '0' && word[0] <= '9';
}

// What follows the name: a FILES.BBS description rather than a size and a
// date.
bool isFilesBbsRest(const std::string& rest) {
  std::string words = rest;
  std::string second;
  std::string third;
  takeFirstWord(words, second);
  takeFirstWord(words, third);
  return (!second.empty() && !beginsWithDigit(second)) ||
         (!third.empty() && !beginsWithDigit(third));
}

}  // namespace

void takeFirstWord(std::string& line, std::string& word) {
  takeWordEndingAt(line, line.find_first_of(" \n"), word);
}

void takeNameField(std::string& line, const std::string& fileName, std::string& word) {
  if (fileName.find(' ') == std::string::npos || !lineStartsWithIgnoringCase(line, fileName)) {
    takeFirstWord(line, word);
    return;
  }
  takeWordEndingAt(line, line.find_first_of(" \n", fileName.size()), word);
}

void normalizeBlanks(std::string& s) {
  std::string result;
  result.reserve(s.size() + 1);
  auto take = [&result](unsigned char byte) {
    const char c = isBlankByte(byte) ? ' ' : static_cast<char>(byte);
    if (c == ' ' && !result.empty() && result.back() == ' ')
      return;
    result += c;
  };
  for (const char c : s)
    take(static_cast<unsigned char>(c));
  take(0);  // the terminator, which always leaves one closing blank
  s = result;
}

void appendWithSpace(std::string& text, const std::string& line) {
  trimAndSpace(text);
  if (text.size() < textGrowthLimit && line.size() > 1)
    text += line;
}

void cutAtMarker(std::string& text, const std::string& marker) {
  const std::string::size_type at = text.find(marker);
  if (at != std::string::npos)
    text.resize(at);
}

bool readRecordLine(dos::TextStream& stream, std::string& line) {
  if (!dos::readLine(stream, line, recordLineLimit))
    return false;
  const std::string::size_type nul = line.find('\0');
  if (nul != std::string::npos)
    line.resize(nul);
  return true;
}

namespace {

// Folds the continuation lines that follow into the text.
std::string readContinuation(dos::TextStream& stream, std::string text) {
  std::string piece;
  for (;;) {
    const int next = dos::readChar(stream);
    if (next < 0)
      break;
    dos::unreadChar(stream, next);
    if (endsRecord(next))
      break;
    normalizeBlanks(text);
    if (!readRecordLine(stream, piece))
      break;
    stripLeadingSpaces(piece);
    if (!piece.empty() && piece[0] == '|') {
      deleteChars(piece, 1, 1);
      stripLeadingSpaces(piece);
      if (!piece.empty() && isHighByte(piece[0]))
        break;
      if (!piece.empty() && piece[0] == '\n')
        continue;
    }
    normalizeBlanks(piece);
    appendWithSpace(text, piece);
    cutAtMarker(text, "Upload");
    cutAtMarker(text, "Upl:");
  }
  return text;
}

}  // namespace

Record readRecord(dos::TextStream& stream, dos::StreamPos position, const FirstLineRule& rule) {
  dos::setPos(stream, position);
  std::string line;
  if (!readRecordLine(stream, line))
    line.clear();
  Record record;
  std::string word;
  takeNameField(line, rule.fileName, word);
  record.name = word;
  if (rule.filesBbsForm && isFilesBbsRest(line)) {
    record.sizeAndDateFromFile = true;
  } else {
    takeFirstWord(line, word);
    padLeft(word, sizeWidth - static_cast<int>(word.size()), ' ');
    record.size = word;
    takeFirstWord(line, word);
    record.date = word.substr(0, dateLength);
  }
  record.text = readContinuation(stream, line);
  return record;
}

void takeFileSizeAndDate(Record& record, std::uint64_t size, std::uint16_t dosDate) {
  std::string sizeText = std::to_string(size);
  padLeft(sizeText, sizeWidth - static_cast<int>(sizeText.size()), ' ');
  record.size = sizeText;
  record.date = dos::dosDateText(dosDate);
}
