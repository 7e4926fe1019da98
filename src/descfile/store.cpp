#include "descfile/store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "util/names.h"
#include "util/replace.h"
#include "util/text.h"

namespace {

// Whether the file read again holds the very text read before.
bool sameText(const Result<std::string>& now, std::string_view text) {
  return now && *now == text;
}

// The short description comes from the first 79 characters of the record's
// first line, as a line read with a limit of 80 holds them.
constexpr std::size_t kFirstLineLimit = 79;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kTailMark = '\x04';   // Ctrl-D: the rest of the line is a tail
constexpr char kEndOfText = '\x1A';  // Ctrl-Z: what follows is no entry
// The line end of the lines the store writes itself.
constexpr std::string_view kLineEnd = "\r\n";
// What no name in an entry can hold: a line end, a CR, a double quote,
// Ctrl-D, Ctrl-Z.
constexpr std::string_view kUnfitInName = "\n\r\"\x04\x1a";

// A line ends in CR LF, LF or a lone CR; each line keeps its own.
std::string_view lineEndOf(std::string_view line) {
  if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n")
    return line.substr(line.size() - 2);
  if (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    return line.substr(line.size() - 1);
  return {};
}

std::string_view withoutLineEnd(std::string_view line) {
  return line.substr(0, line.size() - lineEndOf(line).size());
}

// Where the next line begins after the one that begins at `from`: behind
// its line end, or at `end`. The next CR and LF are kept from line to line,
// so that the text is searched once however its lines end.
class LineSplitter {
 public:
  LineSplitter(const std::string& text, std::size_t end) : text_(text), end_(end) {}

  std::size_t nextLine(std::size_t from) {
    nextLf_ = nextOf('\n', from, nextLf_);
    nextCr_ = nextOf('\r', from, nextCr_);
    if (nextCr_ < nextLf_)
      return nextCr_ + 1 == nextLf_ && nextLf_ < end_ ? nextLf_ + 1 : nextCr_ + 1;
    return nextLf_ < end_ ? nextLf_ + 1 : end_;
  }

 private:
  std::size_t nextOf(char c, std::size_t from, std::size_t known) const {
    if (known >= from && known != kUnknown)
      return known;
    const void* found = std::memchr(text_.data() + from, c, end_ - from);
    return found ? static_cast<const char*>(found) - text_.data() : end_;
  }

  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  const std::string& text_;
  const std::size_t end_;
  std::size_t nextLf_ = kUnknown;
  std::size_t nextCr_ = kUnknown;
};

// A blank, a tab, a line end (LF or CR) or Ctrl-D: what ends a bare name at
// the start of an entry.
bool endsNameInEntry(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == kTailMark;
}

// The name an entry begins with, as written: a quoted name with its quotes,
// else up to a blank, a tab, Ctrl-D or the line end. An entry holds the
// whole name, not just its beginning: "readme" is not the entry of
// "readme.txt".
std::string_view nameInEntry(std::string_view line) {
  if (!line.empty() && line.front() == '"') {
    const std::size_t close = line.find('"', 1);
    if (close != std::string_view::npos)
      return line.substr(0, close + 1);
  }
  std::size_t end = 0;
  while (end < line.size() && !endsNameInEntry(line[end]))
    ++end;
  return line.substr(0, end);
}

// The name itself of a name as written, without its quotes.
std::string_view unquoted(std::string_view written) {
  if (written.size() >= 2 && written.front() == '"' && written.back() == '"')
    written = written.substr(1, written.size() - 2);
  return written;
}

// Text that reads the same in either encoding and in which the store
// changes nothing when it is set again as it stands in its line: printable
// ASCII (no tab, no Ctrl-D).
bool isPlainText(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7e)
      return false;
  return true;
}

// The usual entry: a DOS name, a blank, a short description and CR LF,
// with room to spare.
constexpr std::size_t kUsualEntry = DescriptionStore::kShortLength + 24;

// Where names differ by letter case alone, an entry in other case may be the
// very entry of another file of the directory: one of exactly that name.
bool namesAnotherFile(std::string_view entryName) {
  if (dos::namesIgnoreCase())
    return false;
  const dos::EntryKind kind = dos::entryKind(dos::Exact(std::string(entryName)));
  return kind != dos::EntryKind::Missing && kind != dos::EntryKind::Directory;
}

// Every byte that no name can hold is at most a double quote.
bool isUnfitName(const std::string& name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) <= '"' && kUnfitInName.find(c) != std::string_view::npos)
      return true;
  return name.empty();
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
std::size_t cutWithoutSplittingUtf8(std::string_view text, std::size_t length) {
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

// The file the run takes for descript.ion, and the names in other letter
// case it leaves alone.
LoadResult chooseFile(const std::vector<std::string>* inOtherCase) {
  const dos::FileInAnyCase file = inOtherCase
                                      ? dos::fileInAnyCase(DescriptionStore::fileName, *inOtherCase)
                                      : dos::fileInAnyCase(DescriptionStore::fileName);
  LoadResult chosen;
  chosen.fileName = file.name;
  chosen.existed = file.exists;
  chosen.leftAlone = file.leftAlone;
  chosen.leftAloneAsAnothersFile = file.leftAloneAsAnothersFile;
  return chosen;
}

}  // namespace

DescriptionStore::DescriptionStore(std::function<std::string()> scratchNames)
    : scratchNames_(std::move(scratchNames)) {}

std::string DescriptionStore::randomScratchName() {
  return dos::privateName(scratchPrefix);
}

// The file is read byte for byte: the lines before a Ctrl-Z are its
// entries, each with its own line end; the Ctrl-Z and all after it come back
// as they were.
LoadResult DescriptionStore::load(TextEncoding forNewFile,
                                  const std::vector<std::string>* inOtherCase) {
  loaded_ = true;
  forNewFile_ = forNewFile;
  LoadResult chosen = chooseFile(inOtherCase);
  file_ = chosen.fileName;
  readFile();
  return chosen;
}

void DescriptionStore::readFile() {
  indexed_ = true;
  lastName_.clear();
  text_.clear();
  lines_.clear();
  index_.clear();
  bodyStart_ = bodyEnd_ = readSize_ = 0;
  unreadable_ = tooLarge_ = false;
  readState_.reset();
  const dos::EntryKind kind = dos::entryKind(dos::Exact(file_));
  if (kind == dos::EntryKind::Missing) {
    startNewFile(forNewFile_);
    return;
  }
  // The state is taken before the bytes are read, so that whatever changes
  // the file after it shows when the file is written back.
  {
    dos::ReplaceableFile file;
    if (file.open(file_, dos::ReplaceableFile::Access::Read))
      readState_ = file.state();
  }
  if (readState_ && readState_->size > kLargestFile) {
    tooLarge_ = unreadable_ = true;
    return;
  }
  Result<std::string> bytes = readState_ ? dos::readRegularFile(dos::Exact(file_))
                                         : Result<std::string>(failure("it cannot be opened"));
  if (!bytes) {
    // A file that is there but cannot be read must not be replaced; what
    // is no regular file at all is refused by save.
    unreadable_ = kind == dos::EntryKind::Regular;
    if (!unreadable_)
      startNewFile(forNewFile_);
    return;
  }
  text_ = std::move(*bytes);
  if (text_.empty()) {
    startNewFile(forNewFile_);
    return;
  }
  readSize_ = text_.size();
  reserveForEntries();
  encoding_ = encodingOf(text_);
  bodyEnd_ = std::min(text_.find(kEndOfText), text_.size());
  bodyStart_ = afterByteOrderMark(text_);
  if (!holdLines()) {
    // A line or a count of lines too large to hold (past 4 GiB and 2^31):
    // the file is kept as it is.
    unreadable_ = true;
    lines_.clear();
    index_.clear();
  }
  indexed_ = !lines_.empty();
}

// A new file in UTF-8 begins with a byte order mark, so that its readers
// (and the next run) take it as UTF-8 whatever its entries hold.
void DescriptionStore::startNewFile(TextEncoding encoding) {
  encoding_ = encoding;
  indexed_ = false;
  if (encoding == TextEncoding::Utf8)
    text_ = kByteOrderMark;
  bodyStart_ = bodyEnd_ = readSize_ = text_.size();
  reserveForEntries();
}

void DescriptionStore::expectEntries(std::size_t count) {
  expected_ = count;
  if (loaded_)
    reserveForEntries();
}

// The room is only set aside: what no entry fills is never touched.
void DescriptionStore::reserveForEntries() {
  if (expected_ <= (std::numeric_limits<std::size_t>::max() - text_.size()) / kUsualEntry / 2)
    text_.reserve(text_.size() + expected_ * kUsualEntry);
  expected_ = 0;
}

bool DescriptionStore::holdLines() {
  LineSplitter splitter(text_, bodyEnd_);
  for (std::size_t at = bodyStart_; at < bodyEnd_;) {
    const std::size_t next = splitter.nextLine(at);
    if (next - at > std::numeric_limits<std::uint32_t>::max() ||
        lines_.size() == static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      return false;
    addLine(at, next - at);
    at = next;
  }
  return true;
}

void DescriptionStore::addLine(std::size_t at, std::size_t length) {
  lines_.push_back(Line{at, static_cast<std::uint32_t>(length)});
  if (indexed_)
    indexLine(static_cast<std::int32_t>(lines_.size() - 1));
}

void DescriptionStore::indexLine(std::int32_t line) {
  const std::string_view name = nameOfLine(line);
  if (!name.empty())
    index_.add(line, name, [this](std::int32_t other) { return nameOfLine(other); });
}

// A file that held no entries takes only the run's new ones, one for each
// file the directory search found, in the byte order of their names: while
// the names come so, none can be the name of a line before, and none is
// looked up. A name out of that order has the lines indexed from then on.
bool DescriptionStore::isSurelyNewName(const std::string& name) {
  if (indexed_)
    return false;
  if (lines_.empty() || name > lastName_) {
    lastName_ = name;
    return true;
  }
  indexed_ = true;
  lastName_.clear();
  for (std::size_t line = 0; line < lines_.size(); ++line)
    indexLine(static_cast<std::int32_t>(line));
  return false;
}

std::string_view DescriptionStore::nameOfLine(std::int32_t line) const {
  return nameInEntry(lineAt(static_cast<std::size_t>(line)));
}

// The first line that is the entry of `key`, or -1: the entry of the name
// exactly, or else the first in other letter case that is no other file's.
// Only the starts of lines count.
std::int32_t DescriptionStore::findLine(std::string_view key) const {
  if (!indexed_)
    return unindexedLine(key);
  const std::int32_t first =
      index_.first(key, [this](std::int32_t line) { return nameOfLine(line); });
  for (std::int32_t line = first; line != NameTable::kNone; line = index_.next(line))
    if (nameOfLine(line) == key)
      return line;
  for (std::int32_t line = first; line != NameTable::kNone; line = index_.next(line))
    if (lines_[static_cast<std::size_t>(line)].length != 0 &&
        !namesAnotherFile(unquoted(nameOfLine(line))))
      return line;
  return NameTable::kNone;
}

// findLine among lines not indexed: those of names set in byte order. The
// last is the one asked for (a dry run shows the entry it set); the others
// are searched one by one.
std::int32_t DescriptionStore::unindexedLine(std::string_view key) const {
  if (lines_.empty())
    return NameTable::kNone;
  const auto last = static_cast<std::int32_t>(lines_.size() - 1);
  if (nameOfLine(last) == key)
    return last;
  for (std::int32_t line = 0; line < last; ++line)
    if (nameOfLine(line) == key)
      return line;
  for (std::int32_t line = 0; line <= last; ++line) {
    const std::string_view name = nameOfLine(line);
    if (equalsIgnoringAsciiCase(name, key) && !namesAnotherFile(unquoted(name)))
      return line;
  }
  return NameTable::kNone;
}

// The new entry keeps the old one's tail and ends as the old one did (a last
// line without a line end gets the store's own). An entry in other letter
// case now starts with the name as given; its name stays the same for the
// index, which folds the case.
std::size_t DescriptionStore::replaceLine(std::size_t line, const std::string& key,
                                          std::string_view text) {
  const std::string_view old = lineAt(line);
  std::string entry = key + ' ';
  const std::size_t tailAt = old.find(kTailMark);
  if (tailAt == std::string_view::npos) {
    entry += text;
  } else {
    std::string description(text);
    trimTrailing(description);
    if (!description.empty())
      entry += description + ' ';
    entry += withoutLineEnd(old.substr(tailAt));
  }
  const std::string_view end = lineEndOf(old);
  entry += end.empty() ? kLineEnd : end;
  putLine(line, entry);
  return line;
}

// A line the run writes goes behind everything held. The text may move as
// it grows: the lines know their places by offsets.
std::size_t DescriptionStore::place(std::string_view bytes) {
  const std::size_t at = text_.size();
  text_.append(bytes);
  return at;
}

// A line as long as the old one takes its place, and so does one whose old
// one is the last bytes held, which then end where it ends; any other goes
// to the end. The text as read keeps its bytes but for lines of the same
// length.
void DescriptionStore::putLine(std::size_t line, std::string_view entry) {
  Line& held = lines_[line];
  if (entry.size() == held.length) {
    std::memcpy(text_.data() + held.at, entry.data(), entry.size());
    return;
  }
  if (held.at >= readSize_ && held.at + held.length == text_.size()) {
    text_.resize(held.at);
    text_.append(entry);
  } else {
    held.at = place(entry);
  }
  held.length = static_cast<std::uint32_t>(entry.size());
}

// A last line without a line end must not run into the new entry: where it
// is the last of the text, the line end goes behind it there.
std::size_t DescriptionStore::appendLine(const std::string& key, std::string_view text) {
  if (!lines_.empty() && lineEndOf(lineAt(lines_.size() - 1)).empty()) {
    Line& last = lines_.back();
    if (last.at + last.length == text_.size()) {
      text_.append(kLineEnd);
      last.length += static_cast<std::uint32_t>(kLineEnd.size());
    } else {
      putLine(lines_.size() - 1, std::string(lineAt(lines_.size() - 1)) + std::string(kLineEnd));
    }
  }
  const std::size_t at = text_.size();
  text_.append(key);
  text_ += ' ';
  text_.append(text);
  text_.append(kLineEnd);
  addLine(at, text_.size() - at);
  return lines_.size() - 1;
}

SetResult DescriptionStore::setEntry(const std::string& name, std::string_view text,
                                     TextEncoding textEncoding, std::size_t longest) {
  if (isUnfitName(name))
    return SetResult::NameUnfit;
  const std::size_t line = applyEntry(name, text, textEncoding, longest);
  lines_[line].setInRun = true;
  if (isPlainText(text) && line < kKept) {
    entriesSet_.push_back(static_cast<std::uint32_t>(line));
  } else {
    entriesSet_.push_back(kKept | static_cast<std::uint32_t>(kept_.size()));
    kept_.push_back({name, std::string(text), textEncoding, longest});
  }
  return SetResult::Stored;
}

// The entries the run set, as they are to be set again: the name and text
// of the line each was set in (without the line's tail), or as given.
std::vector<DescriptionStore::EntrySet> DescriptionStore::entriesSetAgain() const {
  std::vector<EntrySet> sets;
  sets.reserve(entriesSet_.size());
  for (const std::uint32_t set : entriesSet_) {
    if ((set & kKept) != 0) {
      sets.push_back(kept_[set & ~kKept]);
      continue;
    }
    const std::string_view line = withoutLineEnd(lineAt(set));
    const std::string_view key = nameInEntry(line);
    std::string_view text = line.substr(std::min(line.size(), key.size() + 1));
    if (const std::size_t tailAt = text.find(kTailMark); tailAt != std::string_view::npos) {
      text = text.substr(0, tailAt);
      if (!text.empty())
        text.remove_suffix(1);  // the blank in front of the tail
    }
    sets.push_back({std::string(unquoted(key)), std::string(text), encoding_, kLongLength});
  }
  return sets;
}

std::size_t DescriptionStore::applyEntry(const std::string& name, std::string_view text,
                                         TextEncoding textEncoding, std::size_t longest) {
  std::string converted;
  if (needsRecoding(text, textEncoding, encoding_)) {
    converted = recoded(text, textEncoding, encoding_);
    text = converted;
  }
  if (text.size() > longest)
    text = text.substr(0, cutWithoutSplittingUtf8(text, longest));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  const bool surelyNew = isSurelyNewName(name);
  // A name with blanks stands in double quotes, as descript.ion readers
  // expect.
  const std::string key = nameAsWritten(name);
  const std::int32_t found = surelyNew ? NameTable::kNone : findLine(key);
  if (found != NameTable::kNone)
    return replaceLine(static_cast<std::size_t>(found), key, text);
  return appendLine(key, text);
}

std::string DescriptionStore::entryOf(const std::string& name) const {
  if (isUnfitName(name))
    return "";
  const std::int32_t line = findLine(nameAsWritten(name));
  if (line == NameTable::kNone)
    return "";
  return std::string(withoutLineEnd(lineAt(static_cast<std::size_t>(line))));
}

// Whether the lines stand one after the other in their order from the
// start of the body, the text ending where they end (or, as read, at its
// Ctrl-Z and what follows it): the text is then the file to be written.
bool DescriptionStore::linesInOrder() const {
  std::size_t at = bodyStart_;
  for (const Line& line : lines_) {
    if (line.at != at)
      return false;
    at += line.length;
  }
  const bool tail = bodyEnd_ < readSize_;
  return tail ? at == bodyEnd_ && text_.size() == readSize_ : at == text_.size();
}

// The file's bytes as they are to be written: the byte order mark, the
// lines in their order, the Ctrl-Z and what follows it.
std::string DescriptionStore::contents() const {
  const std::string_view head = std::string_view(text_).substr(0, bodyStart_);
  const std::string_view tail = std::string_view(text_).substr(bodyEnd_, readSize_ - bodyEnd_);
  std::size_t size = head.size() + tail.size();
  for (const Line& line : lines_)
    size += line.length;
  std::string bytes;
  bytes.reserve(size);
  bytes.append(head);
  for (std::size_t line = 0; line < lines_.size(); ++line)
    bytes.append(lineAt(line));
  bytes.append(tail);
  return bytes;
}

std::vector<std::string> DescriptionStore::entriesWhere(
    const std::function<bool(std::string_view)>& picked, bool setInRun) const {
  std::vector<std::string> entries;
  for (std::size_t line = 0; line < lines_.size(); ++line) {
    if (!setInRun && lines_[line].setInRun)
      continue;
    const std::string_view name = nameOfLine(static_cast<std::int32_t>(line));
    if (!name.empty() && picked(unquoted(name)))
      entries.emplace_back(withoutLineEnd(lineAt(line)));
  }
  return entries;
}

// A line taken out stays in the table, empty: the index keeps its number.
void DescriptionStore::removeEntries(const std::function<bool(std::string_view)>& picked) {
  for (std::size_t line = 0; line < lines_.size(); ++line) {
    const std::string_view name = nameOfLine(static_cast<std::int32_t>(line));
    if (name.empty() || !picked(unquoted(name)))
      continue;
    lines_[line].length = 0;
    removed_ = true;
  }
}

// Whether a file has appeared where there was none when it was read.
bool DescriptionStore::changedSinceRead() const {
  return !readState_ && dos::entryKind(dos::Exact(file_)) != dos::EntryKind::Missing;
}

Result<std::size_t> DescriptionStore::save(const dos::NewFileNote& note) {
  // How many times a file that others keep changing is read again.
  constexpr int kRereads = 5;
  for (int reread = 0;; ++reread) {
    if (lines_.empty() && !removed_)
      return std::size_t{0};
    if (tooLarge_)
      return failure("it is larger than 1 GiB and is not read");
    if (unreadable_)
      return failure("the existing file could not be read");
    const dos::EntryKind old = dos::entryKind(dos::Exact(file_));
    if (old != dos::EntryKind::Missing && old != dos::EntryKind::Regular)
      return failure("it is no regular file");
    // Entries taken out are written back only over the very text they were
    // taken from: one who changed the file since keeps what they wrote.
    if (removed_ && !sameText(dos::readRegularFile(dos::Exact(file_)),
                              std::string_view(text_).substr(0, readSize_)))
      return failure("it changed since it was read; no entry was taken out");
    // The new file is made beside the old one only where its name is free,
    // so never through a link, and takes the old one's place as it was
    // (mode, owner, group, attributes). Where it cannot (a file of another
    // owner, or one with more names), the old file is written over in place
    // instead.
    const std::size_t written = lines_.size();
    Status replaced = changedSinceRead() ? Status(dos::changedDuringRun(file_))
                      : linesInOrder()   ? writeFile(text_, note)
                                         : writeFile(contents(), note);
    if (replaced) {
      // The file is written; one that cannot be hidden is still the list.
      static_cast<void>(dos::setAttributes(dos::Exact(file_), dos::attrHidden));
      lines_.clear();
      index_.clear();
      return written;
    }
    if (removed_ && replaced.kind() == Failure::Kind::ChangedDuringRun)
      return failure("it changed since it was read; no entry was taken out");
    if (replaced.kind() != Failure::Kind::ChangedDuringRun || reread == kRereads)
      return failure("it could not be written: " + replaced.reason());
    // Someone else wrote it meanwhile: the run's entries go into what it
    // holds now.
    const std::vector<EntrySet> sets = entriesSetAgain();
    entriesSet_.clear();
    kept_.clear();
    readFile();
    for (const EntrySet& set : sets)
      static_cast<void>(setEntry(set.name, set.text, set.textEncoding, set.longest));
  }
}

// The new copy goes under a name of the run's own making; one that
// something in the directory holds already is passed over for another.
Status DescriptionStore::writeFile(std::string_view bytes, const dos::NewFileNote& note) {
  constexpr int kScratchTries = 100;
  Status written = failure("no name of the run's own is free");
  for (int tries = 0; tries < kScratchTries; ++tries) {
    const dos::Exact name(scratchNames_());
    if (dos::entryKind(name) != dos::EntryKind::Missing)
      continue;
    written =
        dos::replaceContents(file_, bytes, name.name, note, readState_ ? &*readState_ : nullptr);
    // Done, or failed for a reason other than the name taken meanwhile.
    if (written || dos::entryKind(name) == dos::EntryKind::Missing)
      return written;
  }
  return written;
}

std::string shortDescription(const std::string& firstLine, int textStart) {
  std::string line = firstLine.substr(0, kFirstLineLimit);
  deleteChars(line, 1, textStart);
  trimTrailing(line);
  return line;
}

std::string longDescription(const Record& record) {
  std::string text = record.text;
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
    text.pop_back();
  return text;
}
