#include "descfile/store.h"

#include <algorithm>
#include <optional>

#include "util/files.h"
#include "util/names.h"
#include "util/replace.h"
#include "util/text.h"

namespace {

// Both names are taken exactly: a "DESCRIPT.ION" is a caller's file where
// names differ in letter case, and a link is never followed.
const dos::Exact kFile(DescriptionStore::fileName);

constexpr std::size_t kTableSize = 500;
constexpr int kPieceLimit = 4000;  // pieces of at most 3999 characters
// The short description comes from the first 79 characters of the record's
// first line, as a line read with a limit of 80 holds them.
constexpr std::size_t kFirstLineLimit = 79;
constexpr std::size_t kShortLength = 40;
constexpr char kTailMark = '\x04';   // Ctrl-D: the rest of the line is a tail
constexpr char kEndOfText = '\x1A';  // Ctrl-Z: what follows is no entry
// The line end of the lines the store writes itself.
const char kLineEnd[] = "\r\n";

// A line ends in CR LF, LF or a lone CR; each line keeps its own.
bool endsLine(const std::string& entry) {
  return !entry.empty() && (entry.back() == '\n' || entry.back() == '\r');
}

std::string lineEndOf(const std::string& entry) {
  if (entry.size() >= 2 && entry.compare(entry.size() - 2, 2, "\r\n") == 0)
    return "\r\n";
  return endsLine(entry) ? std::string(1, entry.back()) : std::string(kLineEnd);
}

std::string withoutLineEnd(const std::string& entry) {
  std::string text = entry;
  while (endsLine(text))
    text.pop_back();
  return text;
}

// The length of the piece of `text` that starts at `from` (and ends before
// `end`): up to and including its line end, at most kPieceLimit - 1
// characters, a line end counting as one.
std::size_t pieceLength(const std::string& text, std::size_t from, std::size_t end) {
  std::size_t at = from;
  for (int characters = 0; at < end && characters < kPieceLimit - 1; ++characters, ++at) {
    if (text[at] == '\n')
      return at + 1 - from;
    if (text[at] == '\r')
      return (at + 1 < end && text[at + 1] == '\n' ? at + 2 : at + 1) - from;
  }
  return at - from;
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
  return next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == kTailMark;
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
// very entry of another file of the directory: one of exactly that name.
bool namesAnotherFile(const std::string& entryName) {
  if (dos::namesIgnoreCase())
    return false;
  const dos::EntryKind kind = dos::entryKind(dos::Exact(entryName));
  return kind != dos::EntryKind::Missing && kind != dos::EntryKind::Directory;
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

// The name an unquoted entry begins with: up to a blank, a tab, Ctrl-D or
// the line end.
std::string entryWord(const std::string& line) {
  const std::string::size_type end = line.find_first_of(std::string(" \t\n\r") + kTailMark);
  return line.substr(0, end);
}

SaveResult notUpdated(const std::string& reason) {
  return SaveResult{SaveResult::Status::NotUpdated, 0, reason};
}

}  // namespace

// The file is read byte for byte: the lines before a Ctrl-Z are its
// entries, each with its own line end; the Ctrl-Z and all after it come back
// as they were.
LoadResult DescriptionStore::load() {
  loaded = true;
  const std::optional<std::string> bytes = dos::readRegularFile(kFile);
  if (!bytes) {
    // A file that is there but cannot be read must not be replaced; what
    // is no regular file at all is refused by save.
    unreadable = dos::entryKind(kFile) == dos::EntryKind::Regular;
    return LoadResult{};
  }
  const std::size_t end = std::min(bytes->find(kEndOfText), bytes->size());
  afterEnd = bytes->substr(end);
  LoadResult result;
  for (std::size_t at = 0; at < end;) {
    if (lines.size() == kTableSize) {
      unheld = bytes->substr(at, end - at);
      break;
    }
    const std::size_t length = pieceLength(*bytes, at, end);
    lines.push_back(bytes->substr(at, length));
    if (lines.size() == kTableSize)
      result.filledTable = true;
    at += length;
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

  // The new entry ends as the old one did (a last line without a line end
  // gets the store's own).
  std::string entry = key + ' ';
  const int tailAt = indexOfChar(old, kTailMark);
  if (tailAt < 0) {
    entry += text;
  } else {
    std::string description = text;
    trimTrailing(description);
    if (!description.empty())
      entry += description + ' ';
    entry += withoutLineEnd(old.substr(static_cast<std::size_t>(tailAt)));
  }
  entry += lineEndOf(old);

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
  if (name.find_first_of(std::string("\n\r\"") + kTailMark + kEndOfText) != std::string::npos)
    return SetResult::NameUnfit;
  if (text.size() > kShortLength)
    text.resize(cutWithoutSplittingUtf8(text, kShortLength));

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
    lines.back() += kLineEnd;
  lines.push_back(key + ' ' + text + kLineEnd);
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
  return withoutLineEnd(entry);
}

std::string DescriptionStore::contents() const {
  std::size_t size = unheld.size() + afterEnd.size();
  for (const std::string& entry : lines)
    size += entry.size();
  std::string bytes;
  bytes.reserve(size);
  for (const std::string& entry : lines)
    bytes += entry;
  return bytes + unheld + afterEnd;
}

SaveResult DescriptionStore::save() {
  if (lines.empty())
    return SaveResult{};
  if (unreadable)
    return notUpdated("the existing file could not be read");
  const dos::EntryKind old = dos::entryKind(kFile);
  if (old != dos::EntryKind::Missing && old != dos::EntryKind::Regular)
    return notUpdated("it is no regular file");
  // The new file is made beside the old one only where its name is free, so
  // never through a link, and takes the old one's place as it was (mode,
  // owner, group, attributes). Where it cannot (a file of another owner, or
  // one with more names), the old file is written over in place instead.
  if (const Status replaced = dos::replaceContents(fileName, contents(), scratchName); !replaced)
    return notUpdated("it could not be written: " + replaced.reason());
  dos::setAttributes(kFile, dos::attrHidden);
  return SaveResult{SaveResult::Status::Saved, static_cast<int>(lines.size()), {}};
}

std::string shortDescription(const std::string& firstLine, int textStart) {
  std::string line = firstLine.substr(0, kFirstLineLimit);
  deleteChars(line, 1, textStart);
  trimTrailing(line);
  return line;
}
