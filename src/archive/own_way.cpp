/*
 * Stores a comment in an archive, lists an archive and works out its size with a comment, along
 * one of two routes. A kind with a format is handled in-process; a kind without one goes to arj,
 * which works on a private copy whose result is put in the archive's place afterwards. The
 * functions after the unnamed namespace choose the route by whether kind.format is null. Outcomes
 * travel back in an ArchiverStep, and OwnWorkspace carries the runner, time limit, journal and
 * private directory from one archive to the next, so the journal must be set before the steps that
 * are to be noted in it.
 */
#include "archive/own_way.h"

#include <string>
#include <utility>

#include "archive/formats/archive_file.h"
#include "archive/formats/format.h"
#include "archive/private_copy.h"
#include "util/replace.h"

namespace {

// -----------------------------------------------------------------------
// The built-in archivers

ArchiverStep ownStep(const std::string& line) {
  // The step starts as Done, so each failure path has to overturn the outcome itself.
  ArchiverStep step;
  step.way = ArchiverWay::Own;
  step.line = line;
  step.outcome = ArchiverStep::Outcome::Done;
  return step;
}

// The step comes in by value with its way and line already set, and both survive. The message goes
// into output, as if an archiver had printed it, and reason is left alone.
ArchiverStep failedWith(ArchiverStep step, const std::string& message, Failure::Kind kind) {
  step.outcome = ArchiverStep::Outcome::Failed;
  step.output = lastLinesOf(message);
  step.changedMeanwhile = kind == Failure::Kind::ChangedDuringRun;
  return step;
}

// The view borrows the memory of the bytes, so it holds only while they live and keep their size.
std::string_view bytesOf(const Bytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string builtInName(const ArchiveFormat& format) {
  return "the built-in " + std::string(format.name) + " archiver";
}

// The comment the built-in archiver stores of what it is given.
Bytes builtInComment(const ArchiveFormat& format, const std::string& comment) {
  return format.commentFromInput(toBytes(comment));
}

// The archive is opened once, for change: what DOS would refuse as
// read-only is refused on the open file, as it would be before anything
// ran, and the new archive takes its place with its time stamp.
ArchiverStep installBuiltIn(OwnWorkspace& workspace, const ArchiveFormat& format,
                            const std::string& name, const std::string& comment) {
  ArchiverStep step = ownStep(builtInName(format));
  OpenArchive archive;
  const Status opened = archive.open(name, true);
  // Asked before the open status is looked at: a read-only file may fail to open for change too,
  // and would then be reported with the general reason instead of the read-only refusal.
  if (archive.readOnlyForDos())
    return failedWithout(ArchiverWay::Own, readOnlyRefusal(name));
  if (!opened)
    return failedWith(step, opened.reason(), opened.kind());
  // Must come before setComment, which puts the new archive in place; whether the stamp was really
  // kept can only be asked after that.
  archive.keepModifiedTime();
  const Status set =
      setComment(format, archive, name, builtInComment(format, comment), workspace.newFileNote());
  if (!set)
    return failedWith(step, set.reason(), set.kind());
  step.stampKept = archive.modifiedTimeKept();
  return step;
}

ArchiveListing listBuiltIn(const ArchiveFormat& format, const std::string& name) {
  ArchiveListing listing;
  listing.step = ownStep(builtInName(format));
  const Result<Bytes> listed = listingAt(format, name, name);
  // On failure the text stays unset, which tells a failed listing from an empty one.
  if (!listed)
    listing.step = failedWith(listing.step, listed.reason(), listed.kind());
  else
    listing.text = std::string(bytesOf(*listed));
  return listing;
}

// -----------------------------------------------------------------------
// arj, started directly on a private copy: the program the ARJ row names,
// with arj's words

constexpr const char* kCopyName = "archive.arj";
// Lies in the same directory as the copy, so the two fixed names must differ.
constexpr const char* kCommentName = "comment";

ArchiverStep notRun(const std::string& reason) {
  return failedWithout(ArchiverWay::Own, reason);
}

// arj works on a copy of the archive in the private directory: it never
// sees the archive's own name, nor the file area.
Status copyForArj(OwnWorkspace& workspace, const std::string& name,
                  dos::ReplaceableFile::Access access, PrivateCopy& copy) {
  return copy.make(workspace, name, access, kCopyName);
}

// What arj says of the private copy, said of the archive itself.
std::string namingTheArchive(std::string output, const std::string& copyPath,
                             const std::string& name) {
  // The search goes on behind the inserted name, so a name that itself contains the path is not
  // replaced again and the loop ends. The path must not be empty, as an empty string is found
  // everywhere.
  for (std::string::size_type at = output.find(copyPath); at != std::string::npos;
       at = output.find(copyPath, at + name.size()))
    output.replace(at, copyPath.size(), name);
  return output;
}

// arj run with these words after the program's name on the copy of the
// archive `name`; the step as arj ended.
ArchiverStep runArj(OwnWorkspace& workspace, std::string_view program, const PrivateCopy& copy,
                    const std::string& name, const std::string& shown,
                    std::vector<std::string> words, std::size_t limit, std::string& output) {
  dos::ProgramCall call;
  call.words = std::move(words);
  // The program goes in front, so that the words become, for example, arj, c, the copy's path and
  // the -z switch.
  call.words.insert(call.words.begin(), std::string(program));
  call.outputLimit = limit;
  call.errorsToo = true;
  const dos::ProgramResult result = workspace.run(call);
  ArchiverStep step = ownStep(shown);
  step.timeLimit = workspace.timeLimit();
  switch (result.outcome) {
    // Drops the step built above for one that counts as not run, since no program was started.
    case dos::ProgramResult::Outcome::NotFound:
      return notRun("arj is not installed (no arj on PATH)");
    case dos::ProgramResult::Outcome::Failed:
      step.outcome = ArchiverStep::Outcome::Failed;
      step.reason = "arj could not be started, or was killed";
      return step;
    case dos::ProgramResult::Outcome::Stopped:
      step.outcome = ArchiverStep::Outcome::Failed;
      // Shifting by 20 bits turns bytes into whole megabytes: 1048576 gives 1.
      step.reason = "arj wrote more than " + std::to_string(limit >> 20) + " MB, and was stopped";
      return step;
    case dos::ProgramResult::Outcome::TimedOut:
      step.outcome = ArchiverStep::Outcome::Failed;
      // No reason is set here: the command's outcome and the time limit stored above tell what
      // happened.
      step.command.outcome = dos::CommandResult::Outcome::TimedOut;
      return step;
    case dos::ProgramResult::Outcome::Exited:
      break;
  }
  step.command.outcome = dos::CommandResult::Outcome::Exited;
  step.command.status = result.exitStatus;
  // The exit status speaks for itself, so reason stays empty and only arj's last lines are kept,
  // with the copy's path turned back into the archive's name.
  if (result.exitStatus != 0) {
    step.outcome = ArchiverStep::Outcome::Failed;
    step.output = lastLinesOf(namingTheArchive(result.output, copy.path(), name));
  }
  // Handed back only when arj exited, whatever its status, and with the copy's path still in it.
  // The other outcomes leave the caller's string untouched.
  output = result.output;
  return step;
}

// Goes in a fixed order: copy, comment file, arj, then the result into place. Until putInPlace
// nothing touches the archive itself, so each earlier failure can simply return.
ArchiverStep installWithArj(OwnWorkspace& workspace, std::string_view program,
                            const std::string& name, const std::string& comment) {
  PrivateCopy copy;
  if (Status copied = copyForArj(workspace, name, dos::ReplaceableFile::Access::Change, copy);
      !copied)
    return notRun(copied.reason());
  // arj reads the comment from this file, so it must be complete before arj starts; if it cannot
  // be written, the step counts as not run.
  if (Status written = copy.directory().write(kCommentName, comment); !written)
    return notRun(written.reason());
  std::string output;
  ArchiverStep step = runArj(workspace, program, copy, name, "arj c (on a private copy)",
                             {"c", copy.path(), "-z" + copy.directory().pathOf(kCommentName)},
                             kArchiverOutputLimit, output);
  // Returning here keeps a copy that arj left half written from reaching the archive.
  if (step.failed())
    return step;
  // arj's result takes the archive's place only when it changed anything;
  // the copy goes once the archive is whole, arj's result in its place or
  // the archive as it was.
  const Status placed = copy.putInPlace(workspace.newFileNote());
  step.stampKept = placed && copy.modifiedTimeKept();
  // Set to Failed first, so that the branches below need only give a reason and just the last one
  // restores Done. A cut comment is a failure although arj's result is already in place: 2044
  // bytes are reported, 2043 are not.
  step.outcome = ArchiverStep::Outcome::Failed;
  step.changedMeanwhile = placed.kind() == Failure::Kind::ChangedDuringRun;
  if (!placed)
    step.reason = placed.reason();
  else if (comment.size() > kArjCommentLimit)
    step.reason = "the comment was cut: it has " + std::to_string(comment.size()) +
                  " bytes, and arj keeps at most " + std::to_string(kArjCommentLimit);
  else
    step.outcome = ArchiverStep::Outcome::Done;
  return step;
}

ArchiveListing listWithArj(OwnWorkspace& workspace, std::string_view program,
                           const std::string& name) {
  ArchiveListing listing;
  PrivateCopy copy;
  // Read access is enough, as the copy is never put back.
  if (Status copied = copyForArj(workspace, name, dos::ReplaceableFile::Access::Read, copy);
      !copied) {
    listing.step = notRun(copied.reason());
    return listing;
  }
  std::string output;
  listing.step = runArj(workspace, program, copy, name, "arj v (on a private copy)",
                        {"v", copy.path()}, kListingLimit, output);
  // The text is set only after an exit with status 0; otherwise the step alone tells why there is
  // none.
  if (!listing.step.failed())
    listing.text = std::move(output);
  return listing;
}

}  // namespace

std::string readOnlyRefusal(const std::string& name) {
  return name + " is read-only (its DOS attribute, or no write permission); left unchanged";
}

std::string ownWayName(const ArchiveKind& kind) {
  // A kind without a format must name its program, which is spelled out here and started by the
  // functions below.
  if (kind.format != nullptr)
    return builtInName(*kind.format);
  return std::string(kind.program) + ", started directly on a private copy";
}

ArchiverStep installOwnWay(OwnWorkspace& workspace, const ArchiveKind& kind,
                           const std::string& name, const std::string& comment) {
  if (kind.format != nullptr)
    return installBuiltIn(workspace, *kind.format, name, comment);
  return installWithArj(workspace, kind.program, name, comment);
}

std::optional<std::uint64_t> ownSizeWithComment(const ArchiveKind& kind, const std::string& name,
                                                const std::string& comment) {
  // What arj makes of an archive is known only after it has run, so no size can be foretold.
  if (kind.format == nullptr)
    return std::nullopt;
  OpenArchive archive;
  if (!archive.open(name, false))
    return std::nullopt;
  const Result<CommentedArchive> made =
      kind.format->withComment(archive, builtInComment(*kind.format, comment));
  if (!made)
    return std::nullopt;
  return made->size();
}

Status builtInTakesComment(const ArchiveFormat& format, const std::string& name,
                           const std::string& comment) {
  // The comment goes through the same conversion as in installBuiltIn, so the check judges the
  // very bytes that would be stored.
  return checkCommentAt(format, name, builtInComment(format, comment));
}

ArchiveListing listOwnWay(OwnWorkspace& workspace, const ArchiveKind& kind,
                          const std::string& name) {
  if (kind.format != nullptr)
    return listBuiltIn(*kind.format, name);
  return listWithArj(workspace, kind.program, name);
}

OwnWorkspace::OwnWorkspace(ProgramRunner runner, std::chrono::seconds timeLimit)
    : runner_(std::move(runner)), timeLimit_(timeLimit) {
  // Calling an empty std::function throws, so an empty runner is replaced once, here.
  if (!runner_)
    runner_ = dos::runProgram;
}

// The call is a copy, so the workspace's limit replaces whatever limit the caller had set without
// changing the caller's own.
dos::ProgramResult OwnWorkspace::run(dos::ProgramCall call) const {
  call.timeLimit = timeLimit_;
  return runner_(call);
}

dos::NewFileNote OwnWorkspace::newFileNote() const {
  return dos::noteOf(journal_);
}

Result<const dos::PrivateDirectory*> OwnWorkspace::privateDirectory() {
  // A failure is not remembered: the next call tries again. The journal is read at this moment, so
  // one set later does not get the folder's note.
  if (!directory_) {
    Result<dos::PrivateDirectory> made = dos::PrivateDirectory::make(dos::folderNoteOf(journal_));
    if (!made)
      return failure(made.reason());
    directory_.emplace(made.take());
  }
  // The workspace keeps ownership; the pointer is dead after release().
  return &*directory_;
}

void OwnWorkspace::release() {
  directory_.reset();
}
