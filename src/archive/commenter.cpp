#include "archive/commenter.h"

#include <initializer_list>
#include <optional>
#include <utility>

#include "util/files.h"
#include "util/names.h"
#include "util/process.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace {

// Listings and comments are copied in pieces of at most 199 characters.
constexpr int lineLimit = 200;

const char commentName[] = "comment";
const char outputName[] = "tcomment";
const char pakInputName[] = "VEXtest";
const char zooInputName[] = "VEXzoo";

// The run's own files live beside the archives, where a caller may have put
// anything under the same name: they are made only where the name is free,
// never through a link, and only what was made is removed.
dos::Exact own(const char* name) {
  return dos::Exact(name);
}

enum class ArchiveKind { None, Zip, Arj, Pak, Zoo };

ArchiveKind kindOf(const std::string& ext) {
  if (equalsIgnoringAsciiCase(ext, "ZIP"))
    return ArchiveKind::Zip;
  if (equalsIgnoringAsciiCase(ext, "ARJ"))
    return ArchiveKind::Arj;
  if (equalsIgnoringAsciiCase(ext, "PAK"))
    return ArchiveKind::Pak;
  if (equalsIgnoringAsciiCase(ext, "ZOO"))
    return ArchiveKind::Zoo;
  return ArchiveKind::None;
}

// The archive, named by its base name as it must stand in the command line;
// no value when the name cannot be passed safely.
struct Archive {
  ArchiveKind kind = ArchiveKind::None;
  std::optional<std::string> word;
};

// A base that ends in the extension itself (X.ZIP of X.ZIP.ZIP) is the
// whole name of another archive to the archiver, which adds the extension
// only to a name without it.
bool baseNamesAnotherArchive(const std::string& base, const std::string& ext) {
  const std::string dotExt = "." + ext;
  return base.size() >= dotExt.size() &&
         equalsIgnoringAsciiCase(base.substr(base.size() - dotExt.size()), dotExt);
}

Archive archiveOf(const std::string& name) {
  std::string base;
  std::string ext;
  splitBaseExt(name, base, ext);
  Archive archive;
  archive.kind = kindOf(ext);
  if (archive.kind != ArchiveKind::None && !baseNamesAnotherArchive(base, ext))
    archive.word = dos::quoteForCommandLine(base);
  return archive;
}

// Creates `to` from the lines of `from` after its first one, each piece of
// at most 199 characters passed through `edit`. False, with `to` not left
// behind, when `from` cannot be opened or `to` cannot be written.
bool copyAfterFirstLine(const char* from, const char* to, void (*edit)(std::string& piece)) {
  dos::TextFile in = dos::openText(own(from), dos::OpenMode::Read);
  if (!in)
    return false;
  dos::TextFile out = dos::openText(own(to), dos::OpenMode::Write);
  if (!out)
    return false;
  std::string piece;
  bool written = true;
  dos::readLine(*in, piece, lineLimit);
  while (written && dos::readLine(*in, piece, lineLimit)) {
    edit(piece);
    written = dos::writeText(*out, piece);
  }
  written = dos::closeText(out) && written;
  if (!written)
    dos::removeFile(own(to));
  return written;
}

// The ZOO listing has two columns of its own in front of every line.
void dropZooColumns(std::string& piece) {
  deleteChars(piece, 1, 2);
}

// PAK reads the name of its comment file, behind an at sign, from its input.
bool writePakIndirection() {
  dos::TextFile out = dos::openText(own(pakInputName), dos::OpenMode::Write);
  if (!out)
    return false;
  const bool written = dos::writeText(*out, "@comment\n");
  if (dos::closeText(out) && written)
    return true;
  dos::removeFile(own(pakInputName));
  return false;
}

// The record as an archiver reads it from the file `name`: the record's
// lines, behind an empty line where `emptyLineFirst` says so. False, with no
// file left behind, when it cannot be written.
bool writeRecordFile(const char* name, bool emptyLineFirst,
                     const std::vector<std::string>& recordLines) {
  dos::TextFile out = dos::openText(own(name), dos::OpenMode::Write);
  if (!out)
    return false;
  bool written = !emptyLineFirst || dos::writeLine(*out, "");
  for (const std::string& line : recordLines)
    written = dos::writeLine(*out, line) && written;
  if (dos::closeText(out) && written)
    return true;
  dos::removeFile(own(name));
  return false;
}

// The file a command line's output redirection writes to, made by the run
// first so that the command processor writes into the run's own file.
bool prepareOutput(const char* name) {
  return dos::createNewFile(own(name));
}

// The run's earlier file of that name goes, so that a new one can be made.
void dropEarlier(const char* name, bool made) {
  if (made)
    dos::removeFile(own(name));
}

}  // namespace

bool isArchiveName(const std::string& name) {
  return archiveOf(name).kind != ArchiveKind::None;
}

std::vector<std::string> ArchiveCommenter::scratchNames(const std::string& name, bool installing,
                                                        bool listing) {
  std::vector<std::string> names;
  const ArchiveKind kind = archiveOf(name).kind;
  if (kind == ArchiveKind::None)
    return names;
  if (installing) {
    names = {commentName, outputName};
    if (kind == ArchiveKind::Pak)
      names.push_back(pakInputName);
    if (kind == ArchiveKind::Zoo)
      names.push_back(zooInputName);
  }
  if (listing) {
    names.push_back(listingName);
    if (kind == ArchiveKind::Zoo)
      names.push_back(commentName);
  }
  return names;
}

namespace {

// Why the name's base cannot be put into a command line.
std::string refusalOf(const std::string& name) {
  std::string base;
  std::string ext;
  splitBaseExt(name, base, ext);
  if (base.find_first_of("*?[") != std::string::npos)
    return "the name holds a wildcard, which the archiver would expand to other archives";
  if (baseNamesAnotherArchive(base, ext))
    return "the archiver would take the name for that of another archive (" + base + ")";
  return "the name cannot be passed to the archiver safely (it would be read as a switch)";
}

CommandPlan planOf(const std::string& name,
                   std::string (*lineOf)(ArchiveKind, const std::string&)) {
  const Archive archive = archiveOf(name);
  CommandPlan plan;
  if (archive.kind == ArchiveKind::None)
    return plan;
  if (!archive.word) {
    plan.kind = CommandPlan::Kind::Refused;
    plan.reason = refusalOf(name);
    return plan;
  }
  plan.kind = CommandPlan::Kind::Run;
  plan.line = lineOf(archive.kind, *archive.word);
  return plan;
}

std::string commentLine(ArchiveKind kind, const std::string& base) {
  switch (kind) {
    case ArchiveKind::Zip:
      return "pkzip -z " + base + " <comment >tcomment";
    case ArchiveKind::Arj:
      return "arj c " + base + " -zcomment >tcomment";
    case ArchiveKind::Pak:
      return "pak h " + base + " <VEXtest >tcomment";
    case ArchiveKind::Zoo:
      return "zoo -comment " + base + " <VEXzoo >tcomment";
    case ArchiveKind::None:
      break;
  }
  return "";
}

std::string listingLine(ArchiveKind kind, const std::string& base) {
  switch (kind) {
    case ArchiveKind::Zip:
      return "pkzip -v " + base + " >labelist";
    case ArchiveKind::Pak:
      return "pak /v " + base + " >labelist";
    case ArchiveKind::Arj:
      return "arj v " + base + " >labelist";
    case ArchiveKind::Zoo:
      return "zoo -l " + base + " >comment";
    case ArchiveKind::None:
      break;
  }
  return "";
}

ArchiverStep failedWithout(const std::string& reason) {
  ArchiverStep step;
  step.outcome = ArchiverStep::Outcome::Failed;
  step.reason = reason;
  return step;
}

std::string cannotWrite(const char* scratch) {
  return std::string("the scratch file \"") + scratch + "\" cannot be written";
}

// The output file of the command line is the run's own, made first.
std::string cannotMakeOutput(const char* scratch) {
  return std::string("the scratch file \"") + scratch + "\" cannot be made";
}

// The step once its command ran: done when the command ended with status 0.
ArchiverStep ranStep(const std::string& line, const dos::CommandResult& command) {
  ArchiverStep step;
  step.line = line;
  step.command = command;
  step.outcome = command.succeeded() ? ArchiverStep::Outcome::Done : ArchiverStep::Outcome::Failed;
  return step;
}

}  // namespace

CommandPlan ArchiveCommenter::planComment(const std::string& name) {
  return planOf(name, commentLine);
}

CommandPlan ArchiveCommenter::planListing(const std::string& name) {
  return planOf(name, listingLine);
}

ArchiveCommenter::ArchiveCommenter(CommandRunner runner) : runner_(std::move(runner)) {
  if (!runner_)
    runner_ = dos::runCommand;
}

// Runs the line with its output going to "tcomment", made first, then
// removes that and the files made for the command. No value when the output
// file cannot be made (then nothing runs).
std::optional<dos::CommandResult> ArchiveCommenter::runThenRemove(
    const std::string& line, std::initializer_list<const char*> madeForIt) {
  std::optional<dos::CommandResult> result;
  if (prepareOutput(outputName)) {
    result = runner_(line);
    dos::removeFile(own(outputName));
  }
  for (const char* file : madeForIt)
    dos::removeFile(own(file));
  return result;
}

ArchiverStep ArchiveCommenter::ranComment(const std::string& line,
                                          std::initializer_list<const char*> madeForIt) {
  const std::optional<dos::CommandResult> command = runThenRemove(line, madeForIt);
  if (!command)
    return failedWithout(cannotMakeOutput(outputName));
  return ranStep(line, *command);
}

ArchiverStep ArchiveCommenter::installComment(const std::string& name,
                                              const std::vector<std::string>& recordLines) {
  const CommandPlan plan = planComment(name);
  if (plan.kind == CommandPlan::Kind::NoArchive)
    return ArchiverStep{};
  if (plan.kind == CommandPlan::Kind::Refused)
    return failedWithout(plan.reason);
  dropEarlier(commentName, madeComment_);
  madeComment_ = writeRecordFile(commentName, true, recordLines);
  if (!madeComment_)
    return failedWithout(cannotWrite(commentName));
  switch (archiveOf(name).kind) {
    case ArchiveKind::Zip:
    case ArchiveKind::Arj:
      return ranComment(plan.line, {});
    case ArchiveKind::Pak:
      if (!writePakIndirection())
        return failedWithout(cannotWrite(pakInputName));
      return ranComment(plan.line, {pakInputName});
    case ArchiveKind::Zoo:
      // ZOO takes the record without the empty line in front.
      if (!writeRecordFile(zooInputName, false, recordLines))
        return failedWithout(cannotWrite(zooInputName));
      return ranComment(plan.line, {zooInputName});
    case ArchiveKind::None:
      break;
  }
  return ArchiverStep{};
}

ArchiverStep ArchiveCommenter::listArchive(const std::string& name) {
  const CommandPlan plan = planListing(name);
  if (plan.kind == CommandPlan::Kind::NoArchive)
    return ArchiverStep{};
  if (plan.kind == CommandPlan::Kind::Refused)
    return failedWithout(plan.reason);
  dropEarlier(listingName, madeListing_);
  madeListing_ = false;
  if (archiveOf(name).kind != ArchiveKind::Zoo) {
    madeListing_ = prepareOutput(listingName);
    if (!madeListing_)
      return failedWithout(cannotMakeOutput(listingName));
    return ranStep(plan.line, runner_(plan.line));
  }
  dropEarlier(commentName, madeComment_);
  madeComment_ = prepareOutput(commentName);
  if (!madeComment_)
    return failedWithout(cannotMakeOutput(commentName));
  ArchiverStep step = ranStep(plan.line, runner_(plan.line));
  // A listing that failed is not converted, nor searched.
  if (step.failed())
    return step;
  madeListing_ = copyAfterFirstLine(commentName, listingName, dropZooColumns);
  if (!madeListing_) {
    step.outcome = ArchiverStep::Outcome::Failed;
    step.reason = "its listing in \"comment\" cannot be converted into \"labelist\"";
  }
  return step;
}

void ArchiveCommenter::removeScratchFiles() {
  dropEarlier(commentName, madeComment_);
  dropEarlier(listingName, madeListing_);
  madeComment_ = madeListing_ = false;
}
