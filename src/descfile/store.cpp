#include "descfile/store.h"

#include <algorithm>

#include "util/dos.h"
#include "util/text.h"

namespace {

const char kFileName[] = "descript.ion";
// The new file is written under this name first and moved over the old one
// only when complete, so a failure never leaves a truncated descript.ion.
const char kScratchName[] = "descript.ion.new";

constexpr std::size_t kTableSize = 500;
constexpr int kPieceLimit = 4000;        // pieces of at most 3999 characters
// The short description comes from the first 79 characters of the record's
// first line, as a line read with a limit of 80 holds them.
constexpr std::size_t kFirstLineLimit = 79;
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
bool startsWithName(const std::string& line, const std::string& key, bool ignoringCase) {
  if (line.size() < key.size())
    return false;
  if (ignoringCase ? !equalsIgnoringAsciiCase(line.substr(0, key.size()), key)
                   : line.compare(0, key.size(), key) != 0)
    return false;
  if (!key.empty() && key.front() == '"')
    return true;
  if (line.size() == key.size())
    return true;
  const char next = line[key.size()];
  return next == ' ' || next == '\t' || next == '\n' || next == kTailMark;
}

std::string folded(std::string name) {
  lowercaseStr(name);
  return name;
}

// The name an entry that begins with `key` (in any letter case) holds.
std::string nameInEntry(const std::string& line, const std::string& key) {
  if (!key.empty() && key.front() == '"')
    return line.substr(1, key.size() - 2);
  return line.substr(0, key.size());
}

// Where names differ by letter case alone, an entry in other case may be the
// very entry of another file of the directory.
bool namesAnotherFile(const std::string& entryName) {
  return !dos::namesIgnoreCase() && dos::fileExistsAsNamed(entryName);
}

bool isUtf8Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the UTF-8 character that `lead` begins, or 0.
std::size_t utf8Length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0)
    return 2;
  if ((lead & 0xF0) == 0xE0)
    return 3;
  if ((lead & 0xF8) == 0xF0)
    return 4;
  return 0;
}

// Where to cut `text` to at most `length` bytes: at `length`, or before a
// UTF-8 character that the cut would split, so that no broken byte is left
// at the end of the entry. Code page bytes that merely look like the start
// of one lose a character at most.
std::size_t cutWithoutSplittingUtf8(const std::string& text, std::size_t length) {
  if (length >= text.size() || !isUtf8Continuation(static_cast<unsigned char>(text[length])))
    return length;
  for (std::size_t back = 1; back <= 3 && back <= length; ++back) {
    const std::size_t start = length - back;
    const auto byte = static_cast<unsigned char>(text[start]);
    if (isUtf8Continuation(byte))
      continue;
    const std::size_t size = utf8Length(byte);
    if (size <= back || start + size > text.size())
      return length;
    for (std::size_t i = start + 1; i < start + size; ++i)
      if (!isUtf8Continuation(static_cast<unsigned char>(text[i])))
        return length;
    return start;
  }
  return length;
}

SaveResult notUpdated(const std::string& reason) {
  return SaveResult{SaveResult::Status::NotUpdated, 0, reason};
}

}  // namespace

LoadResult DescriptionStore::load() {
  loaded = true;
  dos::TextFile file = dos::openText(kFileName, dos::OpenMode::Read);
  if (!file) {
    unreadable = dos::fileExists(kFileName);
    return LoadResult{};
  }
  LoadResult result;
  std::string piece;
  while (dos::readLine(*file, piece, kPieceLimit)) {
    if (lines.size() < kTableSize) {
      lines.push_back(piece);
      if (lines.size() == kTableSize)
        result.filledTable = true;
    } else {
      unheld += piece;
    }
  }
  return result;
}

// The piece that ends the line beginning at `first`.
int DescriptionStore::lastPieceOf(int first) const {
  int last = first;
  while (!endsLine(lines[last]) && last + 1 < static_cast<int>(lines.size()))
    ++last;
  return last;
}

// The name an unquoted entry begins with: up to a blank, a tab, Ctrl-D or
// the line end.
std::string entryWord(const std::string& line) {
  const std::string::size_type end = line.find_first_of(std::string(" \t\n") + kTailMark);
  return line.substr(0, end);
}

// Every line start by the name it begins with, the first one kept, so that
// a run over a full table costs one look-up a file rather than a scan.
void DescriptionStore::indexLines() const {
  lineByName_.clear();
  linesByFoldedName_.clear();
  bool atLineStart = true;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (atLineStart) {
      const std::string word = entryWord(lines[i]);
      lineByName_.emplace(word, i);
      linesByFoldedName_[folded(word)].push_back(i);
    }
    atLineStart = endsLine(lines[i]);
  }
  indexedLines_ = lines.size();
}

// A line that runs on past the held pieces cannot be replaced whole.
bool DescriptionStore::holdsWholeLine(int first) const {
  return endsLine(lines[lastPieceOf(first)]) || unheld.empty();
}

// The first held line that is the entry of `key`, or -1: the entry of the
// name exactly, or else the first in other letter case that is no other
// file's. Only the starts of lines count.
int DescriptionStore::findLine(const std::string& key) const {
  const int exact = findExactLine(key);
  return exact >= 0 ? exact : findCaseVariantLine(key);
}

int DescriptionStore::findExactLine(const std::string& key) const {
  if (key.empty() || key.front() != '"') {
    if (indexedLines_ != lines.size())
      indexLines();
    const auto found = lineByName_.find(key);
    if (found == lineByName_.end())
      return -1;
    return holdsWholeLine(found->second) ? found->second : -1;
  }
  bool atLineStart = true;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const bool startsHere = atLineStart;
    atLineStart = endsLine(lines[i]);
    if (startsHere && startsWithName(lines[i], key, false) && holdsWholeLine(i))
      return i;
  }
  return -1;
}

int DescriptionStore::findCaseVariantLine(const std::string& key) const {
  const auto usable = [this, &key](int i) {
    return holdsWholeLine(i) && !namesAnotherFile(nameInEntry(lines[i], key));
  };
  if (key.empty() || key.front() != '"') {
    if (indexedLines_ != lines.size())
      indexLines();
    const auto found = linesByFoldedName_.find(folded(key));
    if (found == linesByFoldedName_.end())
      return -1;
    for (const int i : found->second)
      if (usable(i))
        return i;
    return -1;
  }
  bool atLineStart = true;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const bool startsHere = atLineStart;
    atLineStart = endsLine(lines[i]);
    if (startsHere && startsWithName(lines[i], key, true) && usable(i))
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

  // An entry in other letter case now starts with another name.
  const bool renamed = old.compare(0, key.size(), key) != 0;
  lines[first] = entry;
  lines.erase(lines.begin() + first + 1, lines.begin() + last + 1);
  if (last > first || renamed)
    indexedLines_ = kNotIndexed;
}

// Past the 500th piece nothing may be appended: the unheld rest of the file
// follows the held entries and must stay at the end.
bool DescriptionStore::isFull() const {
  return lines.size() >= kTableSize || !unheld.empty();
}

SetResult DescriptionStore::setEntry(const std::string& name, std::string text) {
  if (text.size() > kShortLength)
    text.resize(cutWithoutSplittingUtf8(text, kShortLength));
  text += '\n';

  const std::string key = entryName(name);
  const int found = findLine(key);
  if (found >= 0) {
    replaceLine(found, key, text);
    return SetResult::Stored;
  }
  if (isFull())
    return SetResult::TableFull;
  // A last line without a line end must not run into the new entry.
  if (!lines.empty() && !endsLine(lines.back()))
    lines.back() += '\n';
  lines.push_back(key + ' ' + text);
  if (indexedLines_ + 1 == lines.size()) {
    const int added = static_cast<int>(lines.size()) - 1;
    lineByName_.emplace(key, added);
    linesByFoldedName_[folded(key)].push_back(added);
    indexedLines_ = lines.size();
  }
  return SetResult::Stored;
}

std::string DescriptionStore::entryOf(const std::string& name) const {
  const int first = findLine(entryName(name));
  if (first < 0)
    return "";
  std::string entry;
  for (int i = first; i <= lastPieceOf(first); ++i)
    entry += lines[i];
  if (endsLine(entry))
    entry.pop_back();
  return entry;
}

bool DescriptionStore::writeScratch(const std::string& scratch) const {
  dos::TextFile out = dos::openText(scratch, dos::OpenMode::Write);
  if (!out)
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

SaveResult DescriptionStore::save() {
  if (lines.empty())
    return SaveResult{};
  if (unreadable)
    return notUpdated("the existing file could not be read");
  if (!writeScratch(kScratchName))
    return notUpdated("it could not be written");
  // An existing file under other letter case is the one replaced.
  if (!dos::replaceFile(kScratchName, kFileName)) {
    dos::removeFile(kScratchName);
    return notUpdated("it could not be replaced");
  }
  dos::setAttributes(kFileName, dos::attrHidden);
  return SaveResult{SaveResult::Status::Saved, static_cast<int>(lines.size()), {}};
}

std::string shortDescription(const std::string& firstLine, int textStart) {
  std::string line = firstLine.substr(0, kFirstLineLimit);
  deleteChars(line, 1, textStart);
  trimTrailing(line);
  return line;
}
