#include "archive/own_way.h"

#include <string>
#include <utility>

#include "archive_ops.h"
#include "util/replace.h"

namespace {

// -----------------------------------------------------------------------
// The built-in archivers

ArchiverStep ownStep(const std::string& line) {
  ArchiverStep step;
  step.way = ArchiverWay::Own;
  step.line = line;
  step.outcome = ArchiverStep::Outcome::Done;
  return step;
}

ArchiverStep failedWith(ArchiverStep step, const std::string& message) {
  step.outcome = ArchiverStep::Outcome::Failed;
  step.output = lastLinesOf(message);
  step.changedMeanwhile = dos::isChangedDuringRun(message);
  return step;
}

std::string_view bytesOf(const Bytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

const OwnBackend& builtInOf(ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::Zip:
      return builtinZip();
    case ArchiveFormat::Pak:
      return builtinPak();
    case ArchiveFormat::Zoo:
      break;
  }
  return builtinZoo();
}

template <ArchiveFormat format>
ArchiverStep installBuiltIn(OwnWorkspace& workspace, const std::string& name,
                            const std::string& comment) {
  const ArchiverStep step = ownStep(std::string(builtInOf(format).name));
  const std::string error = setCommentAt(format, name, commentFromInput(format, toBytes(comment)),
                                         workspace.newFileNote());
  return error.empty() ? step : failedWith(step, error);
}

template <ArchiveFormat format>
ArchiveListing listBuiltIn(OwnWorkspace&, const std::string& name) {
  ArchiveListing listing;
  listing.step = ownStep(std::string(builtInOf(format).name));
  const Outcome listed = listingAt(format, name, name);
  if (!listed.ok())
    listing.step = failedWith(listing.step, listed.error);
  else
    listing.text = std::string(bytesOf(listed.data));
  return listing;
}

// -----------------------------------------------------------------------
// arj, started directly on a private copy

constexpr const char* kCopyName = "archive.arj";
constexpr const char* kCommentName = "comment";

ArchiverStep notRun(const std::string& reason) {
  return failedWithout(ArchiverWay::Own, reason);
}

// The archive read whole, and its copy in the private directory, for arj to
// work on: arj never sees the archive's own name, nor the file area. The
// copy goes with this, however the step ended.
struct ArjCopy {
  ArjCopy() = default;
  ArjCopy(const ArjCopy&) = delete;
  ArjCopy& operator=(const ArjCopy&) = delete;
  ~ArjCopy() {
    if (directory != nullptr)
      directory->clear();
  }

  dos::ReplaceableFile archive;
  const dos::PrivateDirectory* directory = nullptr;
};

Status copyForArj(OwnWorkspace& workspace, const std::string& name,
                  dos::ReplaceableFile::Access access, ArjCopy& copy) {
  if (Status opened = copy.archive.open(name, access); !opened)
    return opened;
  if (Status read = copy.archive.read(); !read)
    return read;
  const Result<const dos::PrivateDirectory*> directory = workspace.privateDirectory();
  if (!directory)
    return failure(directory.reason());
  copy.directory = *directory;
  return copy.directory->write(kCopyName, bytesOf(copy.archive.contents()));
}

// What arj says of the private copy, said of the archive itself.
std::string namingTheArchive(std::string output, const std::string& copyPath,
                             const std::string& name) {
  for (std::string::size_type at = output.find(copyPath); at != std::string::npos;
       at = output.find(copyPath, at + name.size()))
    output.replace(at, copyPath.size(), name);
  return output;
}

// arj run with these words after the program's name on the copy of the
// archive `name`; the step as arj ended.
ArchiverStep runArj(OwnWorkspace& workspace, const ArjCopy& copy, const std::string& name,
                    const std::string& shown, std::vector<std::string> words, std::size_t limit,
                    std::string& output) {
  dos::ProgramCall call;
  call.words = std::move(words);
  call.words.insert(call.words.begin(), "arj");
  call.outputLimit = limit;
  call.errorsToo = true;
  const dos::ProgramResult result = workspace.run(call);
  ArchiverStep step = ownStep(shown);
  step.timeLimit = workspace.timeLimit();
  switch (result.outcome) {
    case dos::ProgramResult::Outcome::NotFound:
      return notRun("arj is not installed (no arj on PATH)");
    case dos::ProgramResult::Outcome::Failed:
      step.outcome = ArchiverStep::Outcome::Failed;
      step.reason = "arj could not be started, or was killed";
      return step;
    case dos::ProgramResult::Outcome::Stopped:
      step.outcome = ArchiverStep::Outcome::Failed;
      step.reason = "arj wrote more than " + std::to_string(limit >> 20) + " MB, and was stopped";
      return step;
    case dos::ProgramResult::Outcome::TimedOut:
      step.outcome = ArchiverStep::Outcome::Failed;
      step.command.outcome = dos::CommandResult::Outcome::TimedOut;
      return step;
    case dos::ProgramResult::Outcome::Exited:
      break;
  }
  step.command.outcome = dos::CommandResult::Outcome::Exited;
  step.command.status = result.exitStatus;
  if (result.exitStatus != 0) {
    step.outcome = ArchiverStep::Outcome::Failed;
    step.output =
        lastLinesOf(namingTheArchive(result.output, copy.directory->pathOf(kCopyName), name));
  }
  output = result.output;
  return step;
}

ArchiverStep installWithArj(OwnWorkspace& workspace, const std::string& name,
                            const std::string& comment) {
  ArjCopy copy;
  if (Status copied = copyForArj(workspace, name, dos::ReplaceableFile::Access::Change, copy);
      !copied)
    return notRun(copied.reason());
  if (Status written = copy.directory->write(kCommentName, comment); !written)
    return notRun(written.reason());
  std::string output;
  ArchiverStep step =
      runArj(workspace, copy, name, "arj c (on a private copy)",
             {"c", copy.directory->pathOf(kCopyName), "-z" + copy.directory->pathOf(kCommentName)},
             kArchiverOutputLimit, output);
  if (step.failed())
    return step;
  const Result<std::string> commented = copy.directory->read(kCopyName);
  Status placed = commented ? success() : Status(failure(commented.reason()));
  // arj's result takes the archive's place only when it changed anything;
  // the copy goes once the archive is whole, arj's result in its place or
  // the archive as it was.
  if (commented && *commented != bytesOf(copy.archive.contents()))
    placed = copy.archive.replace(*commented, {}, workspace.newFileNote());
  step.outcome = ArchiverStep::Outcome::Failed;
  step.changedMeanwhile = !placed && dos::isChangedDuringRun(placed.reason());
  if (!placed)
    step.reason = placed.reason();
  else if (comment.size() > kArjCommentLimit)
    step.reason = "the comment was cut: it has " + std::to_string(comment.size()) +
                  " bytes, and arj keeps at most " + std::to_string(kArjCommentLimit);
  else
    step.outcome = ArchiverStep::Outcome::Done;
  return step;
}

ArchiveListing listWithArj(OwnWorkspace& workspace, const std::string& name) {
  ArchiveListing listing;
  ArjCopy copy;
  if (Status copied = copyForArj(workspace, name, dos::ReplaceableFile::Access::Read, copy);
      !copied) {
    listing.step = notRun(copied.reason());
    return listing;
  }
  std::string output;
  listing.step = runArj(workspace, copy, name, "arj v (on a private copy)",
                        {"v", copy.directory->pathOf(kCopyName)}, kListingLimit, output);
  if (!listing.step.failed())
    listing.text = std::move(output);
  return listing;
}

}  // namespace

const OwnBackend& builtinZip() {
  static constexpr OwnBackend backend{"the built-in ZIP archiver",
                                      installBuiltIn<ArchiveFormat::Zip>,
                                      listBuiltIn<ArchiveFormat::Zip>};
  return backend;
}

const OwnBackend& builtinPak() {
  static constexpr OwnBackend backend{"the built-in PAK archiver",
                                      installBuiltIn<ArchiveFormat::Pak>,
                                      listBuiltIn<ArchiveFormat::Pak>};
  return backend;
}

const OwnBackend& builtinZoo() {
  static constexpr OwnBackend backend{"the built-in ZOO archiver",
                                      installBuiltIn<ArchiveFormat::Zoo>,
                                      listBuiltIn<ArchiveFormat::Zoo>};
  return backend;
}

const OwnBackend& arjStartedDirectly() {
  static constexpr OwnBackend backend{"arj, started directly on a private copy", installWithArj,
                                      listWithArj};
  return backend;
}

OwnWorkspace::OwnWorkspace(ProgramRunner runner, std::chrono::seconds timeLimit)
    : runner_(std::move(runner)), timeLimit_(timeLimit) {
  if (!runner_)
    runner_ = dos::runProgram;
}

dos::ProgramResult OwnWorkspace::run(dos::ProgramCall call) const {
  call.timeLimit = timeLimit_;
  return runner_(call);
}

dos::NewFileNote OwnWorkspace::newFileNote() const {
  return dos::noteOf(journal_);
}

Result<const dos::PrivateDirectory*> OwnWorkspace::privateDirectory() {
  if (!directory_) {
    Result<dos::PrivateDirectory> made = dos::PrivateDirectory::make(dos::folderNoteOf(journal_));
    if (!made)
      return failure(made.reason());
    directory_.emplace(made.take());
  }
  return &*directory_;
}

void OwnWorkspace::release() {
  directory_.reset();
}
