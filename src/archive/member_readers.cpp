/*
 * Tells an archive's kind by its first bytes and reads the description members out of ZIP, ARJ and
 * ARC or PAK archives. ZIP is read in the process itself; for the others a private copy is made, a
 * program lists it, and a second run fetches each wanted member. Each reader picks members through
 * descriptionMembers, so the order of preference is the same for all. A failure at any step ends
 * the read with a result and a reason and without members, and PrivateCopy empties the private
 * directory on every way out.
 */
#include "archive/member_readers.h"

#include <algorithm>

#include "archive/formats/zip.h"
#include "archive/zip_member.h"
#include "util/names.h"
#include "util/text.h"

// Goes by content, not by file name, and takes an archive of any length: one too short for a mark
// is Other. For ZIP both the mark of a member's header and that of the end record count, since an
// archive without members begins with the latter.
MemberKind memberKindOf(std::string_view archive) {
  archive = archive.substr(0, kKindBytes);
  if (archive.size() >= 4 && archive.substr(0, 2) == "PK" &&
      (archive.substr(2, 2) == "\x03\x04" || archive.substr(2, 2) == "\x05\x06"))
    return MemberKind::Zip;
  if (archive.size() >= 2 && archive.substr(0, 2) == "\x60\xea")
    return MemberKind::Arj;
  // ARC and PAK: a header mark, then a method from 1 to 11.
  if (archive.size() >= 2 && archive[0] == '\x1a' && archive[1] >= 1 && archive[1] <= 11)
    return MemberKind::ArcOrPak;
  // This also takes in a ZIP archive with something in front of its first header, such as a
  // self-extracting program.
  return MemberKind::Other;
}

// Gives positions in `names`, best description first and at most one for each wanted name. For
// "desc.sdi", "README", "File_Id.Diz" the result is 2, 0: the order is that of the wanted names,
// not that of the archive.
std::vector<std::size_t> descriptionMembers(const std::vector<std::string>& names) {
  std::vector<std::size_t> found;
  for (const char* wanted : kDescriptionNames)
    for (std::size_t i = 0; i < names.size(); ++i)
      if (equalsIgnoringAsciiCase(names[i], wanted)) {
        found.push_back(i);
        // Only the first member of a name counts; later ones that differ at most in letter case
        // are passed over.
        break;
      }
  return found;
}

namespace {

// The fixed names of the private copy and of nothing else: the programs
// never see a name from the file area.
constexpr const char* kArjCopy = "archive.arj";
constexpr const char* kArcCopy = "archive.arc";
// 1 MiB as output limit for the listings, and for arj's unpacking run, whose output is messages
// and not the member.
constexpr std::size_t kListingOutput = std::size_t{1} << 20;

// The last line of a program's output that holds anything, its control
// bytes shown as blanks, for a reason.
std::string lastWords(const std::string& output) {
  std::string last;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find_first_of("\r\n", start);
    if (end == std::string::npos)
      end = output.size();
    std::string line = output.substr(start, end - start);
    // Comes before the trimming, so that tabs and other control bytes at the ends are cut with the
    // blanks.
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 0x20)
        c = ' ';
    // On a line of blanks only, the search finds nothing and the erase takes the whole line, which
    // then does not replace the last one found.
    line.erase(0, line.find_first_not_of(' '));
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    if (!line.empty())
      last = line;
    start = end + 1;
  }
  return last;
}

// The members stay empty: descriptions fetched before the failure are not passed on.
MemberRead failedRead(MemberRead::Result result, const std::string& reason) {
  MemberRead read;
  read.result = result;
  read.reason = reason;
  return read;
}

// The private copy, removed with what the programs left beside it however
// the reading ended.
class PrivateCopy {
 public:
  PrivateCopy() = default;
  // Two objects for one directory would each clear it, the first while the other still needs the
  // files.
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  ~PrivateCopy() {
    // Null when no private directory could be had, and then there is nothing to clear.
    if (directory_ != nullptr)
      directory_->clear();
  }

  Status make(OwnWorkspace& workspace, const char* name, const OpenArchive& archive) {
    const Result<const dos::PrivateDirectory*> directory = workspace.privateDirectory();
    if (!directory)
      return failure(directory.reason());
    // Set before the copying starts, so that a copy that fails halfway is cleared as well.
    directory_ = *directory;
    return archive.copyTo(directory_->pathOf(name));
  }
  // May be called only after make has succeeded; before that the pointer is null.
  const dos::PrivateDirectory& directory() const { return *directory_; }

 private:
  const dos::PrivateDirectory* directory_ = nullptr;
};

// A program's run as a reader sees it: read, or why not.
struct ProgramRun {
  MemberRead::Result result = MemberRead::Result::Read;
  std::string output;
  std::string reason;
};

// Runs `words`, the program first and then its arguments, and turns the outcome into a result and
// a reason. `errorsToo` asks for the error messages along with the output; a caller whose output
// is the member's text must leave it false.
ProgramRun runReader(OwnWorkspace& workspace, std::vector<std::string> words, std::size_t limit,
                     bool errorsToo) {
  // Copied before `words` is moved into the call, as the reasons below still need the name.
  const std::string program = words.front();
  dos::ProgramCall call;
  call.words = std::move(words);
  call.outputLimit = limit;
  call.errorsToo = errorsToo;
  const dos::ProgramResult result = workspace.run(call);
  ProgramRun run;
  switch (result.outcome) {
    case dos::ProgramResult::Outcome::NotFound:
      run.result = MemberRead::Result::ReaderMissing;
      run.reason = program + " is not on PATH";
      return run;
    case dos::ProgramResult::Outcome::TimedOut:
      run.result = MemberRead::Result::TimedOut;
      run.reason = program + " ran longer than its time limit and was stopped";
      return run;
    case dos::ProgramResult::Outcome::Failed:
      run.result = MemberRead::Result::Unreadable;
      run.reason = program + " could not be started, or was killed";
      return run;
    // A run that ended as Stopped counts as read, just like an exit with status 0, and its output
    // is used as far as it goes.
    case dos::ProgramResult::Outcome::Stopped:
    case dos::ProgramResult::Outcome::Exited:
      break;
  }
  run.output = result.output;
  if (result.outcome == dos::ProgramResult::Outcome::Exited && result.exitStatus != 0) {
    run.result = MemberRead::Result::Unreadable;
    // The program's last line explains the failure only when its messages were asked for. Without
    // them the output is text from the archive, which does not belong in a reason.
    const std::string words = lastWords(result.output);
    run.reason = program + " ended with status " + std::to_string(result.exitStatus) +
                 (words.empty() || !errorsToo ? "" : ": " + words);
  }
  return run;
}

// Only for runs that did not end as Read: a run that did would come out as a success without
// members.
MemberRead fromRun(const ProgramRun& run) {
  return failedRead(run.result, run.reason);
}

// Both separators count, so "DOCS\FILE_ID.DIZ" is nested too, on whatever system this runs.
bool atTopLevel(const std::string& name) {
  return name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

// Needs neither a copy nor a program, which is why the workspace goes unused.
MemberRead readZipMembers(OwnWorkspace&, const ArchiveSource& archive, std::size_t maxDescription) {
  const Result<ZipLayout> read = readZip(archive);
  if (!read)
    return failedRead(MemberRead::Result::Unreadable, "the ZIP reader finds it " + read.reason());
  const ZipLayout& layout = *read;
  std::vector<std::string> names;
  // A nested member leaves an empty name instead of being dropped, so that a position in `names`
  // is also the position in `layout.members`. An empty name matches no description name.
  for (const ZipMember& member : layout.members)
    names.push_back(atTopLevel(member.name) ? member.name : std::string());
  MemberRead members;
  members.result = MemberRead::Result::Read;
  for (const std::size_t index : descriptionMembers(names)) {
    const ZipMember& member = layout.members[index];
    ZipEntry entry;
    entry.localHeader = member.localHeader;
    entry.packed = member.packed;
    entry.size = member.size;
    entry.method = member.method;
    entry.flags = member.flags;
    entry.crc = member.crc;
    // One member that cannot be read fails the whole read, even when a better one was read before
    // it.
    Result<std::string> bytes = zipMemberBytes(archive, entry, maxDescription);
    if (!bytes)
      return failedRead(
          MemberRead::Result::Unreadable,
          "the ZIP reader cannot read " + nameAsWritten(member.name) + ": " + bytes.reason());
    members.members.push_back(bytes.take());
  }
  return members;
}

namespace {

// -------------------------------------------------------------------------
// arj: "arj v" lists the members as "001) NAME", "arj e" unpacks one into
// the private directory.

std::vector<std::string> arjMemberNames(const std::string& listing) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos)
      end = listing.size();
    std::string_view line(listing.data() + start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    // A member line has at least three digits, then ") ". In "001) FILE_ID.DIZ" the digits end at
    // 3 and the name begins at 5; with 1000 members or more the number just grows. Headings and
    // totals do not fit the pattern and are passed over. The rest of the line is the name, blanks
    // included.
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
      ++digits;
    if (digits >= 3 && line.substr(digits, 2) == ") ")
      names.emplace_back(line.substr(digits + 2));
    start = end + 1;
  }
  return names;
}

}  // namespace

MemberRead readWithArj(OwnWorkspace& workspace, const OpenArchive& archive,
                       std::size_t maxDescription) {
  PrivateCopy copy;
  if (Status made = copy.make(workspace, kArjCopy, archive); !made)
    return failedRead(MemberRead::Result::Unreadable, made.reason());
  const std::string copyPath = copy.directory().pathOf(kArjCopy);
  const ProgramRun listed = runReader(workspace, {"arj", "v", copyPath}, kListingOutput, true);
  if (listed.result != MemberRead::Result::Read)
    return fromRun(listed);
  std::vector<std::string> names = arjMemberNames(listed.output);
  // Nested names can be dropped outright here, unlike in readZipMembers, because arj is given the
  // name and not a position.
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& name) { return !atTopLevel(name); }),
              names.end());
  MemberRead read;
  read.result = MemberRead::Result::Read;
  for (const std::size_t index : descriptionMembers(names)) {
    // The name is one of the description names in some letter case: no
    // switch and no wildcard.
    const std::string& name = names[index];
    // The target ends in a path separator to mark it as a directory, and "-y" answers arj's
    // questions, as nobody is there to do so.
    const ProgramRun unpacked =
        runReader(workspace,
                  {"arj", "e", "-y", copyPath,
                   copy.directory().path() + std::string(1, dos::pathSeparator()), name},
                  kListingOutput, true);
    if (unpacked.result != MemberRead::Result::Read)
      return fromRun(unpacked);
    // Read back under the spelling of the listing, which is also the one arj was given.
    Result<std::string> bytes = copy.directory().read(name);
    if (!bytes)
      return failedRead(MemberRead::Result::Unreadable,
                        "arj left no " + name + ": " + bytes.reason());
    std::string member = bytes.take();
    // arj unpacks the member whole, so the limit is applied to what was read back.
    if (member.size() > maxDescription)
      member.resize(maxDescription);
    read.members.push_back(std::move(member));
  }
  return read;
}

namespace {

// -------------------------------------------------------------------------
// nomarch and arc: a listing whose lines begin with the member's name, and
// the member written to standard output.

std::string firstWord(std::string_view line) {
  // With no blank in the line the search gives npos, and the whole line is the word. Stopping at a
  // CR drops the one that linesOf leaves.
  const std::size_t end = line.find_first_of(" \t\r");
  return std::string(line.substr(0, end));
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line end adds no empty line, but empty lines between others are kept: "a\n\nb\n" gives
  // "a", "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// nomarch -l: one member a line.
std::vector<std::string> nomarchMemberNames(const std::string& listing) {
  std::vector<std::string> names;
  for (const std::string& line : linesOf(listing))
    if (!line.empty() && line[0] != ' ')
      names.push_back(firstWord(line));
  return names;
}

// arc l: the members between the two lines of '=' under the heading.
std::vector<std::string> arcMemberNames(const std::string& listing) {
  std::vector<std::string> names;
  // 0 while in the heading, 1 among the members, 2 from the totals on; names are taken only at 1.
  int rulers = 0;
  for (const std::string& line : linesOf(listing)) {
    // On an empty or blank line the search gives npos, and min turns that into the line's length;
    // substr would throw for a start behind the end.
    const std::string_view trimmed =
        std::string_view(line).substr(std::min(line.size(), line.find_first_not_of(' ')));
    if (!trimmed.empty() && trimmed[0] == '=') {
      ++rulers;
      continue;
    }
    if (rulers == 1 && !line.empty() && line[0] != ' ')
      names.push_back(firstWord(line));
  }
  return names;
}

using NameReader = std::vector<std::string> (*)(const std::string& listing);

// The steps that nomarch and arc share. `listWords` and `printWords` are the program with its
// switches, to which the copy's path and, for printing, the member's name are added; `namesOf`
// reads that program's form of listing. `formFeedAfter` says that the program ends a printed
// member with a form feed of its own.
MemberRead readArcWith(OwnWorkspace& workspace, const OpenArchive& archive,
                       std::size_t maxDescription, const std::vector<std::string>& listWords,
                       const std::vector<std::string>& printWords, NameReader namesOf,
                       bool formFeedAfter) {
  PrivateCopy copy;
  if (Status made = copy.make(workspace, kArcCopy, archive); !made)
    return failedRead(MemberRead::Result::Unreadable, made.reason());
  const std::string copyPath = copy.directory().pathOf(kArcCopy);
  std::vector<std::string> words = listWords;
  words.push_back(copyPath);
  const ProgramRun listed = runReader(workspace, words, kListingOutput, true);
  if (listed.result != MemberRead::Result::Read)
    return fromRun(listed);
  const std::vector<std::string> names = namesOf(listed.output);
  MemberRead read;
  read.result = MemberRead::Result::Read;
  for (const std::size_t index : descriptionMembers(names)) {
    words = printWords;
    words.push_back(copyPath);
    words.push_back(names[index]);
    // One byte over the limit leaves room for the form feed: a description of exactly 65536 bytes
    // arrives as 65537 and is whole once that is taken off. Error messages are left out, as they
    // would mix with the text.
    const ProgramRun printed = runReader(workspace, words, maxDescription + 1, false);
    if (printed.result != MemberRead::Result::Read)
      return fromRun(printed);
    std::string member = printed.output;
    // Taken off before the cut to size, and only one, so that a form feed of the member's own
    // stays.
    if (formFeedAfter && !member.empty() && member.back() == '\f')
      member.pop_back();
    if (member.size() > maxDescription)
      member.resize(maxDescription);
    read.members.push_back(std::move(member));
  }
  return read;
}

}  // namespace

MemberRead readWithNomarch(OwnWorkspace& workspace, const OpenArchive& archive,
                           std::size_t maxDescription) {
  // The last argument is false, so a form feed at the end of nomarch's output is kept as part of
  // the member.
  return readArcWith(workspace, archive, maxDescription, {"nomarch", "-U", "-l"},
                     {"nomarch", "-U", "-p"}, nomarchMemberNames, false);
}

MemberRead readWithArc(OwnWorkspace& workspace, const OpenArchive& archive,
                       std::size_t maxDescription) {
  // Here a form feed at the end is taken as arc's own and removed, and the names are looked for
  // between the rulers of its listing.
  return readArcWith(workspace, archive, maxDescription, {"arc", "l"}, {"arc", "p"}, arcMemberNames,
                     true);
}
