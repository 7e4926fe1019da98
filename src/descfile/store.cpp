#include "descfile/store.h"

#include <algorithm>

#include "driver/globals.h"
#include "util/console.h"
#include "util/dos.h"
#include "util/text.h"

namespace {

const char kFileName[] = "descript.ion";
// The new file is written under this name first and moved over the old one
// only when complete, so a failure never leaves a truncated descript.ion.
const char kScratchName[] = "descript.ion.new";
const char kCommentName[] = "comment";
const char kLimitMessage[] = "You have exceded 500 file limit";

constexpr std::size_t kTableSize = 500;
constexpr int kPieceLimit = 4000;        // pieces of at most 3999 characters
constexpr int kCommentLineLimit = 80;    // the formatted line is at most 78
constexpr std::size_t kShortLength = 40;
constexpr char kTailMark = '\x04';       // Ctrl-D: the rest of the line is a tail

bool endsLine(const std::string& entry) {
  return !entry.empty() && entry.back() == '\n';
}

// A name with blanks stands in double quotes, as descript.ion readers expect.
std::string entryName(const std::string& name) {
  if (name.find_first_of(" \t") == std::string::npos)
    return name;
  return '"' + name + '"';
}

// The entry must hold the whole name, not just begin like it: "readme" is
// not the entry of "readme.txt".
bool startsWithName(const std::string& line, const std::string& key) {
  if (line.compare(0, key.size(), key) != 0)
    return false;
  if (!key.empty() && key.front() == '"')
    return true;
  if (line.size() == key.size())
    return true;
  const char next = line[key.size()];
  return next == ' ' || next == '\t' || next == '\n' || next == kTailMark;
}

void reportNotUpdated(const std::string& reason) {
  printError("descript.ion was not updated: " + reason);
  runFailed = true;
}

}  // namespace

void lowercaseStr(std::string& s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
}

void DescriptionStore::load() {
  loaded = 1;
  dos::TextStream* file = dos::openText(kFileName, dos::OpenMode::Read);
  if (file == nullptr) {
    unreadable = dos::fileExists(kFileName);
    return;
  }
  std::string piece;
  while (dos::readLine(*file, piece, kPieceLimit)) {
    if (lines.size() < kTableSize) {
      lines.push_back(piece);
      if (lines.size() == kTableSize)
        printLine(kLimitMessage);
    } else {
      unheld += piece;
    }
  }
  count = static_cast<int>(lines.size());
  dos::closeText(file);
}

// The piece that ends the line beginning at `first`.
int DescriptionStore::lastPieceOf(int first) const {
  int last = first;
  while (!endsLine(lines[last]) && last + 1 < static_cast<int>(lines.size()))
    ++last;
  return last;
}

// The first held line that is the entry of `key`, or -1. Only the starts of
// lines count, and a line that runs on past the held pieces cannot be
// replaced whole, so it does not count either.
int DescriptionStore::findLine(const std::string& key) const {
  bool atLineStart = true;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const bool startsHere = atLineStart;
    atLineStart = endsLine(lines[i]);
    if (!startsHere || !startsWithName(lines[i], key))
      continue;
    const int last = lastPieceOf(i);
    if (endsLine(lines[last]) || unheld.empty())
      return i;
  }
  return -1;
}

void DescriptionStore::replaceLine(int first, const std::string& key, const std::string& text) {
  const int last = lastPieceOf(first);
  std::string old;
  for (int i = first; i <= last; ++i)
    old += lines[i];

  std::string entry = key + ' ';
  const int tailAt = indexOfChar(old, kTailMark);
  if (tailAt < 0) {
    entry += text;
  } else {
    std::string description = text.substr(0, text.size() - 1);
    trimTrailing(description);
    if (!description.empty())
      entry += description + ' ';
    entry += old.substr(static_cast<std::size_t>(tailAt));
  }

  lines[first] = entry;
  lines.erase(lines.begin() + first + 1, lines.begin() + last + 1);
  count = static_cast<int>(lines.size());
}

// Past the 500th piece nothing may be appended: the unheld rest of the file
// follows the held entries and must stay at the end.
bool DescriptionStore::isFull() const {
  return lines.size() >= kTableSize || !unheld.empty();
}

int DescriptionStore::setEntry(std::string& name, std::string& text) {
  if (loaded == 0)
    load();
  lowercaseStr(name);
  if (text.size() > kShortLength)
    text.resize(kShortLength);
  text += '\n';

  const std::string key = entryName(name);
  const int found = findLine(key);
  if (found >= 0) {
    replaceLine(found, key, text);
    return 1;
  }
  if (isFull()) {
    printLine(kLimitMessage);
    return 0;
  }
  // A last line without a line end must not run into the new entry.
  if (!lines.empty() && !endsLine(lines.back()))
    lines.back() += '\n';
  lines.push_back(key + ' ' + text);
  count = static_cast<int>(lines.size());
  return 1;
}

bool DescriptionStore::writeScratch(const std::string& scratch) const {
  dos::TextStream* out = dos::openText(scratch, dos::OpenMode::Write);
  if (out == nullptr)
    return false;
  bool written = true;
  for (const std::string& entry : lines)
    written = dos::writeText(*out, entry) && written;
  written = dos::writeText(*out, unheld) && written;
  if (!dos::closeText(out) || !written) {
    dos::removeFile(scratch);
    return false;
  }
  return true;
}

int DescriptionStore::save() {
  if (lines.empty())
    return 0;
  if (unreadable) {
    reportNotUpdated("the existing file could not be read");
    return 0;
  }
  if (!writeScratch(kScratchName)) {
    reportNotUpdated("it could not be written");
    return 0;
  }
  // An existing file under other letter case is the one replaced.
  if (!dos::replaceFile(kScratchName, kFileName)) {
    dos::removeFile(kScratchName);
    reportNotUpdated("it could not be replaced");
    return 0;
  }
  dos::setAttributes(kFileName, dos::attrHidden);
  return static_cast<int>(lines.size());
}

int descriptionStart(const std::string& firstLine) {
  const auto fieldEnd = [&firstLine](std::size_t from) {
    const std::size_t end = firstLine.find_first_of(" \n", std::min(from, firstLine.size()));
    return end == std::string::npos ? firstLine.size() : end;
  };
  const std::size_t nameLength = fieldEnd(0);
  const std::size_t sizeStart = std::max<std::size_t>(14, nameLength + 1);
  const std::size_t sizeOverflowStart = sizeStart + 7;
  const std::size_t sizeLength =
      7 + (fieldEnd(sizeOverflowStart) - std::min(sizeOverflowStart, firstLine.size()));
  const std::size_t dateStart = sizeStart + std::max<std::size_t>(9, sizeLength + 1);
  return static_cast<int>(dateStart + 10);
}

namespace {

// The record's first formatted line: the second line of "comment" (the
// first when there is no second). False when "comment" cannot be read.
bool readFirstRecordLine(std::string& line) {
  dos::TextStream* comment = dos::openText(kCommentName, dos::OpenMode::Read);
  if (comment == nullptr)
    return false;
  dos::readLine(*comment, line, kCommentLineLimit);
  std::string second;
  if (dos::readLine(*comment, second, kCommentLineLimit))
    line = second;
  dos::closeText(comment);
  return true;
}

}  // namespace

void addShortDescription(std::string& name) {
  std::string line;
  if (!readFirstRecordLine(line))
    return;
  deleteChars(line, 1, descriptionStart(line));
  trimTrailing(line);
  descriptionStore.setEntry(name, line);
  storeChanged = 1;
}
