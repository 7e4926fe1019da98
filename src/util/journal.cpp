// The journal of what a run makes under a name. One record a line, written
// through as it is made, so that a run killed at any moment leaves every
// record of what it made:
//
//   F DEVICE FILE CHANGED NAME    a file of the work directory (or folder)
//   P DEVICE FILE NAMED NAME      a file about to be given that name
//   M 0 0 MOMENT PATH             a private folder about to be made
//   D DEVICE FILE CHANGED PATH    a private folder
//
// the numbers in decimal, the name (bytes of any kind) in hexadecimal.
#include "util/journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/dos_host.h"
#include "util/files.h"
#include "util/names.h"

namespace dos {

namespace {

std::string hexOf(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    hex += digits[byte >> 4];
    hex += digits[byte & 0xF];
  }
  return hex;
}

std::optional<std::string> bytesOfHex(const std::string& hex) {
  if (hex.size() % 2 != 0)
    return std::nullopt;
  const auto value = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    const int high = value(hex[at]);
    const int low = value(hex[at + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// The key the journal of a folder is kept under, as currentDirectoryKey
// gives it for the work directory.
std::string folderKeyOf(const FileIdentity& folder) {
  char key[64];
  std::snprintf(key, sizeof key, "%llx-%llx", static_cast<unsigned long long>(folder.device),
                static_cast<unsigned long long>(folder.file));
  return key;
}

struct Entry {
  char kind = 0;
  FileIdentity identity;
  std::string name;
};

// The words of a line, split at blanks.
std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::string::size_type at = 0;
  while (at < line.size()) {
    const std::string::size_type end = std::min(line.find(' ', at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

template <typename Number>
std::optional<Number> numberOf(const std::string& word) {
  Number value{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size())
    return std::nullopt;
  return value;
}

std::optional<Entry> entryOf(const std::string& line) {
  const std::vector<std::string> words = wordsOf(line);
  if (words.size() != 5 || words[0].size() != 1 ||
      std::string_view("FPMD").find(words[0][0]) == std::string_view::npos)
    return std::nullopt;
  const std::optional<std::uint64_t> device = numberOf<std::uint64_t>(words[1]);
  const std::optional<std::uint64_t> file = numberOf<std::uint64_t>(words[2]);
  const std::optional<std::int64_t> changed = numberOf<std::int64_t>(words[3]);
  const std::optional<std::string> name = bytesOfHex(words[4]);
  if (!device || !file || !changed || !name || name->empty())
    return std::nullopt;
  return Entry{words[0][0], {*device, *file, *changed}, *name};
}

// The lines of the journal at `path` that `parse` takes, in their order.
template <typename Parsed, typename Parse>
std::vector<Parsed> linesIn(const std::string& path, Parse parse) {
  std::vector<Parsed> parsed;
  std::FILE* file = openHostFile(path, OpenMode::Read);
  if (file == nullptr)
    return parsed;
  std::string line;
  for (int c = std::fgetc(file);; c = std::fgetc(file)) {
    if (c == EOF || c == '\n') {
      if (const std::optional<Parsed> entry = parse(line))
        parsed.push_back(*entry);
      line.clear();
      if (c == EOF)
        break;
    } else {
      line += static_cast<char>(c);
    }
  }
  std::fclose(file);
  return parsed;
}

std::vector<Entry> entriesIn(const std::string& path) {
  return linesIn<Entry>(path, entryOf);
}

}  // namespace

Result<Journal> Journal::ofCurrentDirectory() {
  const Result<std::string> directory = stateDirectory();
  if (!directory)
    return failure(directory.reason());
  return ofCurrentDirectoryIn(*directory);
}

std::function<Result<Journal>()> Journal::openerForRun() {
  auto directory = std::make_shared<std::optional<std::string>>();
  return [directory]() -> Result<Journal> {
    if (*directory) {
      Result<Journal> journal = ofCurrentDirectoryIn(**directory);
      if (journal)
        return journal;
    }
    const Result<std::string> made = stateDirectory();
    if (!made)
      return failure(made.reason());
    *directory = *made;
    return ofCurrentDirectoryIn(*made);
  };
}

Result<Journal> Journal::ofCurrentDirectoryIn(const std::string& directory) {
  const Result<std::string> key = currentDirectoryKey();
  if (!key)
    return failure(key.reason());
  return atKey(directory, *key);
}

Result<Journal> Journal::ofFolder(const HeldFolder& folder) {
  const Result<std::string> directory = stateDirectory();
  if (!directory)
    return failure(directory.reason());
  return ofFolderIn(folder, *directory);
}

Result<Journal> Journal::ofFolderIn(const HeldFolder& folder, const std::string& directory) {
  const Result<FileIdentity> identity = identityOf(folder);
  if (!identity)
    return failure(identity.reason());
  Result<Journal> journal = atKey(directory, folderKeyOf(*identity));
  if (journal)
    journal->folder_ = folder;
  return journal;
}

Result<Journal> Journal::atKey(const std::string& directory, const std::string& key) {
  const std::string path = directory + pathSeparator() + "work-" + key;
  std::FILE* file = openHostFile(path, OpenMode::Append);
  if (file == nullptr)
    return failure("cannot open " + path);
  return Journal(path, file);
}

Journal::Journal(Journal&& other) noexcept
    : folder_(std::move(other.folder_)),
      path_(std::move(other.path_)),
      file_(std::exchange(other.file_, nullptr)),
      lost_(std::move(other.lost_)),
      rewrites_(other.rewrites_),
      rewriteUndone_(other.rewriteUndone_) {}

Journal& Journal::operator=(Journal&& other) noexcept {
  if (this != &other) {
    close();
    folder_ = std::move(other.folder_);
    path_ = std::move(other.path_);
    file_ = std::exchange(other.file_, nullptr);
    lost_ = std::move(other.lost_);
    rewrites_ = other.rewrites_;
    rewriteUndone_ = other.rewriteUndone_;
  }
  return *this;
}

Journal::~Journal() {
  close();
}

void Journal::close() {
  if (file_ != nullptr)
    std::fclose(std::exchange(file_, nullptr));
}

void Journal::record(char kind, const std::string& name, const FileIdentity& identity) {
  if (file_ == nullptr)
    return;
  const std::string line = std::string(1, kind) + " " + std::to_string(identity.device) + " " +
                           std::to_string(identity.file) + " " + std::to_string(identity.changed) +
                           " " + hexOf(name) + "\n";
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
    lose("cannot write " + path_ + (errno != 0 ? ": " + std::string(std::strerror(errno)) : ""));
}

void Journal::lose(const std::string& reason) {
  close();
  if (!lost_)
    lost_ = reason;
}

void Journal::recordFile(const std::string& name, const FileIdentity& identity) {
  if (isEntryName(name))
    record('F', name, identity);
}

void Journal::recordNaming(const std::string& name, const FileIdentity& identity) {
  if (isEntryName(name))
    record('P', name, identity);
}

NewFileNote Journal::note() {
  NewFileNote note = [this](const std::string& name, const FileIdentity& identity, bool complete) {
    if (complete)
      recordFile(name, identity);
    else
      recordNaming(name, identity);
  };
  note.keeper.keep = [this](const std::string& name, const FileIdentity& file, std::size_t from,
                            std::string_view oldTail, std::string_view newTail) {
    return keepRewrite(name, file, from, oldTail, newTail);
  };
  note.keeper.done = [this] { dropRewrite(); };
  return note;
}

std::string Journal::rewriteCopyPath(int number) const {
  return path_ + ".rewrite-" + std::to_string(number);
}

// The copy is complete before its record is written: a record always
// stands for a whole copy, and a copy without one is removed by the next
// run.
bool Journal::keepRewrite(const std::string& name, const FileIdentity& file, std::size_t from,
                          std::string_view oldTail, std::string_view newTail) {
  // A journal that was lost goes on as a run without one does.
  if (file_ == nullptr)
    return true;
  if (!isEntryName(name))
    return false;
  const std::string copyPath = rewriteCopyPath(rewrites_);
  std::FILE* copy = openHostFile(copyPath, OpenMode::Write);
  if (copy == nullptr)
    return false;
  const bool written = std::fwrite(oldTail.data(), 1, oldTail.size(), copy) == oldTail.size() &&
                       std::fwrite(newTail.data(), 1, newTail.size(), copy) == newTail.size();
  if (std::fclose(copy) != 0 || !written) {
    removeHostFile(copyPath);
    return false;
  }
  const std::string line = "R " + std::to_string(file.device) + " " + std::to_string(file.file) +
                           " " + std::to_string(from) + " " + std::to_string(oldTail.size()) + " " +
                           std::to_string(newTail.size()) + " " + std::to_string(rewrites_) + " " +
                           hexOf(name) + "\n";
  ++rewrites_;
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
    lose("cannot write " + path_ + (errno != 0 ? ": " + std::string(std::strerror(errno)) : ""));
    removeHostFile(copyPath);
    return false;
  }
  rewriteUndone_ = true;
  return true;
}

// The rewrite is done (or undone): its copy goes; its record stands for
// nothing any more.
void Journal::dropRewrite() {
  if (rewrites_ > 0)
    removeHostFile(rewriteCopyPath(rewrites_ - 1));
  rewriteUndone_ = false;
}

PrivateDirectory::Note Journal::folderNote() {
  return [this](const std::string& path, const FileIdentity& identity, bool made) {
    record(made ? 'D' : 'M', path, identity);
  };
}

namespace {

// How far the change time of a file named may be from the moment its
// record says (file times are taken from a coarse clock, and a run may be
// held up for a moment between the record and the naming).
constexpr std::int64_t kNamingSlack = std::int64_t{10} * 1000000000;

// Whether what is there now changed last at the moment the record says.
bool changedAsRecorded(const FileIdentity& now, const Entry& entry) {
  const std::int64_t apart = now.changed - entry.identity.changed;
  return apart >= -kNamingSlack && apart <= kNamingSlack;
}

// What a record stands for: its file, as it is now (`now`, made at `born`
// where the host tells), where that is still the one recorded.
std::optional<FileIdentity> recordedFileNow(const Entry& entry, const std::vector<Entry>& all,
                                            const std::optional<FileIdentity>& now,
                                            const std::optional<std::int64_t>& born) {
  if (!now || !sameInode(*now, entry.identity))
    return std::nullopt;
  if (entry.kind == 'F')
    return now == entry.identity ? now : std::nullopt;
  // A file about to be named: only while no record of it complete stands
  // for it, and only when it changed last no later than the journal's last
  // record of it, or was made no later than that (a run killed between
  // naming it and recording it complete, which it does right after): the
  // run held the file open at each record, so that a
  // stranger's file that took the inode and the name after the run was
  // killed changed last, and was made, after them, and is never taken for
  // it.
  std::int64_t lastRecord = entry.identity.changed;
  for (const Entry& other : all) {
    if (other.name != entry.name || !sameInode(other.identity, entry.identity))
      continue;
    if (other.kind == 'F')
      return std::nullopt;
    if (other.kind == 'P')
      lastRecord = std::max(lastRecord, other.identity.changed);
  }
  return now->changed <= lastRecord || (born && *born <= lastRecord) ? now : std::nullopt;
}

// What a folder's record stands for: the folder, as it is now, where that
// is still the one recorded. A folder about to be made is the one at the
// path only while no record of it made stands for it, and only when it is
// the user's own and changed last as it was made (nothing was put in it
// before its record as made).
std::optional<FileIdentity> recordedFolderNow(const Entry& entry, const std::vector<Entry>& all) {
  const std::optional<FileIdentity> now = folderIdentityOf(entry.name);
  if (!now)
    return std::nullopt;
  if (entry.kind == 'D')
    return sameInode(*now, entry.identity) ? now : std::nullopt;
  for (const Entry& other : all)
    if (other.kind == 'D' && other.name == entry.name)
      return std::nullopt;
  return changedAsRecorded(*now, entry) ? now : std::nullopt;
}

}  // namespace

namespace {

// A rewrite in place that a run recorded before it wrote a byte.
struct RewriteEntry {
  FileIdentity file;
  std::size_t from = 0;
  std::size_t oldLength = 0;
  std::size_t newLength = 0;
  int number = 0;
  std::string name;
};

std::optional<RewriteEntry> rewriteOf(const std::string& line) {
  const std::vector<std::string> words = wordsOf(line);
  if (words.size() != 8 || words[0] != "R")
    return std::nullopt;
  const std::optional<std::uint64_t> device = numberOf<std::uint64_t>(words[1]);
  const std::optional<std::uint64_t> file = numberOf<std::uint64_t>(words[2]);
  const std::optional<std::size_t> from = numberOf<std::size_t>(words[3]);
  const std::optional<std::size_t> oldLength = numberOf<std::size_t>(words[4]);
  const std::optional<std::size_t> newLength = numberOf<std::size_t>(words[5]);
  const std::optional<int> number = numberOf<int>(words[6]);
  const std::optional<std::string> name = bytesOfHex(words[7]);
  if (!device || !file || !from || !oldLength || !newLength || !number || *number < 0 || !name ||
      !isEntryName(*name))
    return std::nullopt;
  return RewriteEntry{{*device, *file, 0}, *from, *oldLength, *newLength, *number, *name};
}

std::vector<RewriteEntry> rewritesIn(const std::string& path) {
  return linesIn<RewriteEntry>(path, rewriteOf);
}

// The copy of a rewrite, whole: its old bytes, then its new ones.
std::optional<std::string> copyOf(const std::string& path, std::size_t length) {
  std::FILE* file = openHostFile(path, OpenMode::Read);
  if (file == nullptr)
    return std::nullopt;
  std::string bytes(length + 1, '\0');
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (got != length)
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

enum class RewriteFound { Done, Midway, Changed };

// How a rewrite left the file's bytes from where it began: all of the new
// ones; or each byte the old one or the new one (the room reserved for the
// new ones reads as zeros), its length either's or the longer one's; or
// anything else, which is another's change.
RewriteFound howLeft(std::string_view tail, std::string_view oldTail, std::string_view newTail) {
  if (tail == newTail)
    return RewriteFound::Done;
  const std::size_t longer = std::max(oldTail.size(), newTail.size());
  if (tail.size() != oldTail.size() && tail.size() != newTail.size() && tail.size() != longer)
    return RewriteFound::Changed;
  for (std::size_t at = 0; at < tail.size(); ++at) {
    const char old = at < oldTail.size() ? oldTail[at] : '\0';
    if (tail[at] != old && (at >= newTail.size() || tail[at] != newTail[at]))
      return RewriteFound::Changed;
  }
  return RewriteFound::Midway;
}

std::string cannotRead(const RewriteEntry& entry) {
  return entry.name + " could not be read to undo what a killed run wrote over in place";
}

// One rewrite put right where the file is still the one it wrote over; the
// line that says what became of it, or none.
std::optional<std::string> repairRewrite(const RewriteEntry& entry, const std::string& copy,
                                         const NewFileNote& note,
                                         const std::optional<FileIdentity>& now,
                                         const std::optional<HeldFolder>& folder) {
  if (!now || !sameInode(*now, entry.file))
    return std::nullopt;
  ReplaceableFile file;
  const ReplaceableFile::Access access = ReplaceableFile::Access::Read;
  if (!(folder ? file.open(folder->handle(), entry.name, access) : file.open(entry.name, access)) ||
      !sameInode(file.state().identity, entry.file) ||
      file.state().size > entry.from + std::max(entry.oldLength, entry.newLength) ||
      file.state().size < entry.from)
    return cannotRead(entry);
  // Only what the rewrite covered is read: the file from where it began.
  const std::uint64_t left = file.state().size - entry.from;
  const Result<std::vector<unsigned char>> tail =
      file.readRange(entry.from, static_cast<std::size_t>(left));
  if (!tail || tail->size() != left)
    return cannotRead(entry);
  const std::string_view bytes(reinterpret_cast<const char*>(tail->data()), tail->size());
  const std::string_view oldTail = std::string_view(copy).substr(0, entry.oldLength);
  const std::string_view newTail = std::string_view(copy).substr(entry.oldLength);
  switch (howLeft(bytes, oldTail, newTail)) {
    case RewriteFound::Done:
      return entry.name + ": what a killed run wrote over in place was complete";
    case RewriteFound::Changed:
      return entry.name + " changed since a killed run began to write over it; left as it is";
    case RewriteFound::Midway:
      break;
  }
  // The bytes before it are copied as they are (rewritten in place, they
  // are not even read).
  if (Status undone = file.replaceKeeping(entry.from, oldTail, {}, note); !undone)
    return "cannot undo what a killed run wrote over in " + entry.name + ": " + undone.reason();
  return "undid what a killed run wrote over in " + entry.name + "; it holds what it held before";
}

}  // namespace

std::vector<std::string> Journal::repairRewrites() {
  std::vector<std::string> said;
  // The copies' new files are recorded like any other, not kept again.
  const NewFileNote naming = note().naming;
  int copies = 0;
  for (const RewriteEntry& entry : rewritesIn(path_)) {
    copies = std::max(copies, entry.number + 1);
    const std::string copyPath = rewriteCopyPath(entry.number);
    if (const std::optional<std::string> copy =
            copyOf(copyPath, entry.oldLength + entry.newLength)) {
      if (std::optional<std::string> line =
              repairRewrite(entry, *copy, naming, identityNow(entry.name), folder_))
        said.push_back(std::move(*line));
    }
    removeHostFile(copyPath);
  }
  // A copy whose record was never written.
  removeHostFile(rewriteCopyPath(copies));
  return said;
}

std::vector<std::string> Journal::removeLeftovers() {
  std::vector<std::string> removed;
  const std::vector<Entry> entries = entriesIn(path_);
  for (const Entry& entry : entries) {
    if (entry.kind == 'D' || entry.kind == 'M') {
      if (const std::optional<FileIdentity> now = recordedFolderNow(entry, entries);
          now && removeFolderIfSame(entry.name, *now))
        removed.push_back(entry.name);
    } else if (!isEntryName(entry.name)) {
      continue;
    } else {
      const std::optional<FileIdentity> found = identityNow(entry.name);
      const std::optional<std::int64_t> born =
          found ? birthTimeNow(entry.name, *found) : std::nullopt;
      if (const std::optional<FileIdentity> now = recordedFileNow(entry, entries, found, born);
          now && removeIfStill(entry.name, *now))
        removed.push_back(entry.name);
    }
  }
  // What was left is gone, or no longer the run's: the records go.
  close();
  file_ = openHostFile(path_, OpenMode::Write);
  if (file_ == nullptr)
    lose("cannot open " + path_ + " anew");
  return removed;
}

std::optional<FileIdentity> Journal::identityNow(const std::string& name) const {
  return folder_ ? identityOf(FileInFolder(*folder_, name)) : identityOf(Exact(name));
}

std::optional<std::int64_t> Journal::birthTimeNow(const std::string& name,
                                                  const FileIdentity& identity) const {
  return folder_ ? birthTimeOf(FileInFolder(*folder_, name), identity)
                 : birthTimeOf(Exact(name), identity);
}

bool Journal::removeIfStill(const std::string& name, const FileIdentity& identity) const {
  return folder_ ? removeIfSame(FileInFolder(*folder_, name), identity).ok()
                 : removeIfSame(Exact(name), identity).ok();
}

void Journal::finish() {
  close();
  if (!rewriteUndone_)
    removeHostFile(path_);
}

}  // namespace dos
