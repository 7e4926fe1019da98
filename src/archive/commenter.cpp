#include "archive/commenter.h"

#include <initializer_list>
#include <optional>
#include <utility>

#include "util/text.h"

namespace {

// Listings and comments are copied in pieces of at most 199 characters.
constexpr int lineLimit = 200;

const char commentName[] = "comment";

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

Archive archiveOf(const std::string& name) {
  std::string base;
  std::string ext;
  splitBaseExt(name, base, ext);
  Archive archive;
  archive.kind = kindOf(ext);
  if (archive.kind != ArchiveKind::None)
    archive.word = dos::quoteForCommandLine(base);
  return archive;
}

// Creates `to` from the lines of `from` after its first one, each piece of
// at most 199 characters passed through `edit`. False, with `to` not left
// behind, when `from` cannot be opened or `to` cannot be written.
bool copyAfterFirstLine(const std::string& from, const std::string& to,
                        void (*edit)(std::string& piece)) {
  dos::TextFile in = dos::openText(from, dos::OpenMode::Read);
  if (!in)
    return false;
  dos::TextFile out = dos::openText(to, dos::OpenMode::Write);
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
    dos::removeFile(to);
  return written;
}

void keepPiece(std::string&) {}

// The ZOO listing has two columns of its own in front of every line.
void dropZooColumns(std::string& piece) { deleteChars(piece, 1, 2); }

// PAK reads the name of its comment file, behind an at sign, from its input.
bool writePakIndirection() {
  dos::TextFile out = dos::openText("VEXtest", dos::OpenMode::Write);
  if (!out)
    return false;
  const bool written = dos::writeText(*out, "@comment\n");
  if (dos::closeText(out) && written)
    return true;
  dos::removeFile("VEXtest");
  return false;
}

// The record as the archivers read it: an empty line, then the record's
// lines. False, with no file left behind, when it cannot be written.
bool writeCommentFile(const std::vector<std::string>& recordLines) {
  dos::TextFile out = dos::openText(commentName, dos::OpenMode::Write);
  if (!out)
    return false;
  bool written = dos::writeLine(*out, "");
  for (const std::string& line : recordLines)
    written = dos::writeLine(*out, line) && written;
  if (dos::closeText(out) && written)
    return true;
  dos::removeFile(commentName);
  return false;
}

}  // namespace

bool isArchiveName(const std::string& name) {
  return archiveOf(name).kind != ArchiveKind::None;
}

namespace {

const char refusedName[] =
    "the name cannot be passed to the archiver safely (it would be read as a switch)";

CommandPlan planOf(const std::string& name, std::string (*lineOf)(ArchiveKind, const std::string&)) {
  const Archive archive = archiveOf(name);
  CommandPlan plan;
  if (archive.kind == ArchiveKind::None)
    return plan;
  if (!archive.word) {
    plan.kind = CommandPlan::Kind::Refused;
    plan.reason = refusedName;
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
  step.result = -1;
  step.reason = reason;
  return step;
}

std::string cannotWrite(const char* scratch) {
  return std::string("the scratch file \"") + scratch + "\" cannot be written";
}

// The step's result once its command ran: the kind's success value when
// the command ended with status 0, else -1.
ArchiverStep ranStep(const std::string& line, const dos::CommandResult& command, int success) {
  ArchiverStep step;
  step.line = line;
  step.command = command;
  step.result = command.succeeded() ? success : -1;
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

dos::CommandResult ArchiveCommenter::runThenRemove(const std::string& line,
                                                   std::initializer_list<const char*> scratch) {
  const dos::CommandResult result = runner_(line);
  for (const char* file : scratch)
    dos::removeFile(file);
  return result;
}

ArchiverStep ArchiveCommenter::installComment(const std::string& name,
                                              const std::vector<std::string>& recordLines) {
  const CommandPlan plan = planComment(name);
  if (plan.kind == CommandPlan::Kind::NoArchive)
    return ArchiverStep{};
  if (plan.kind == CommandPlan::Kind::Refused)
    return failedWithout(plan.reason);
  madeComment_ = true;
  if (!writeCommentFile(recordLines))
    return failedWithout(cannotWrite(commentName));
  switch (archiveOf(name).kind) {
    case ArchiveKind::Zip:
      return ranStep(plan.line, runThenRemove(plan.line, {"tcomment"}), 0);
    case ArchiveKind::Arj:
      return ranStep(plan.line, runThenRemove(plan.line, {"tcomment"}), 4);
    case ArchiveKind::Pak:
      if (!writePakIndirection())
        return failedWithout(cannotWrite("VEXtest"));
      return ranStep(plan.line, runThenRemove(plan.line, {"VEXtest", "tcomment"}), 4);
    case ArchiveKind::Zoo:
      if (!copyAfterFirstLine(commentName, "VEXzoo", keepPiece))
        return failedWithout(cannotWrite("VEXzoo"));
      return ranStep(plan.line, runThenRemove(plan.line, {"VEXzoo", "tcomment"}), 4);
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
  madeListing_ = true;
  dos::removeFile(listingName);
  if (archiveOf(name).kind != ArchiveKind::Zoo)
    return ranStep(plan.line, runner_(plan.line), 0);
  madeComment_ = true;
  ArchiverStep step = ranStep(plan.line, runner_(plan.line), 0);
  // A listing that failed is not converted, nor searched.
  if (!step.failed() && !copyAfterFirstLine(commentName, listingName, dropZooColumns)) {
    step.result = -1;
    step.reason = "its listing in \"comment\" cannot be converted into \"labelist\"";
  }
  return step;
}

void ArchiveCommenter::removeScratchFiles() {
  if (madeComment_)
    dos::removeFile(commentName);
  if (madeListing_)
    dos::removeFile(listingName);
  madeComment_ = madeListing_ = false;
}
