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

// A file that runs no command: 0 when it is no archive of the four kinds,
// -1 (logged) when its base name cannot be passed safely.
std::optional<int> resultWithoutCommand(const Archive& archive) {
  if (archive.kind == ArchiveKind::None)
    return 0;
  if (!archive.word)
    return -1;
  return std::nullopt;
}

// ARJ, PAK and ZOO report 4 for a run that started.
int startedOrFailed(int runResult) { return runResult == 0 ? 4 : -1; }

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

ArchiveCommenter::ArchiveCommenter(CommandRunner runner) : runner_(std::move(runner)) {
  if (!runner_)
    runner_ = dos::runCommand;
}

int ArchiveCommenter::runThenRemove(const std::string& line,
                                    std::initializer_list<const char*> scratch) {
  const int result = runner_(line);
  for (const char* file : scratch)
    dos::removeFile(file);
  return result;
}

int ArchiveCommenter::installComment(const std::string& name,
                                     const std::vector<std::string>& recordLines) {
  const Archive archive = archiveOf(name);
  if (const std::optional<int> result = resultWithoutCommand(archive))
    return *result;
  madeComment_ = true;
  if (!writeCommentFile(recordLines))
    return -1;
  const std::string& base = *archive.word;
  switch (archive.kind) {
    case ArchiveKind::Zip:
      return runThenRemove("pkzip -z " + base + " <comment >tcomment", {"tcomment"});
    case ArchiveKind::Arj:
      return startedOrFailed(runThenRemove("arj c " + base + " -zcomment >tcomment", {"tcomment"}));
    case ArchiveKind::Pak:
      if (!writePakIndirection())
        return -1;
      return startedOrFailed(
          runThenRemove("pak h " + base + " <VEXtest >tcomment", {"VEXtest", "tcomment"}));
    case ArchiveKind::Zoo:
      if (!copyAfterFirstLine(commentName, "VEXzoo", keepPiece))
        return -1;
      return startedOrFailed(
          runThenRemove("zoo -comment " + base + " <VEXzoo >tcomment", {"VEXzoo", "tcomment"}));
    case ArchiveKind::None:
      break;
  }
  return 0;
}

int ArchiveCommenter::listArchive(const std::string& name) {
  const Archive archive = archiveOf(name);
  if (const std::optional<int> result = resultWithoutCommand(archive))
    return *result;
  madeListing_ = true;
  dos::removeFile(listingName);
  const std::string& base = *archive.word;
  switch (archive.kind) {
    case ArchiveKind::Zip:
      return runner_("pkzip -v " + base + " >labelist");
    case ArchiveKind::Pak:
      return runner_("pak /v " + base + " >labelist");
    case ArchiveKind::Arj:
      return runner_("arj v " + base + " >labelist");
    case ArchiveKind::Zoo: {
      madeComment_ = true;
      // A run that did not start left no new listing in "comment": nothing
      // to convert.
      if (runner_("zoo -l " + base + " >comment") != 0)
        return -1;
      return copyAfterFirstLine(commentName, listingName, dropZooColumns) ? 0 : -1;
    }
    case ArchiveKind::None:
      break;
  }
  return 0;
}

void ArchiveCommenter::removeScratchFiles() {
  if (madeComment_)
    dos::removeFile(commentName);
  if (madeListing_)
    dos::removeFile(listingName);
  madeComment_ = madeListing_ = false;
}
