#include "archive/commenter.h"

#include <initializer_list>
#include <optional>
#include <utility>

#include "util/dos.h"
#include "util/text.h"

namespace {

// Listings and comments are copied in pieces of at most 199 characters.
constexpr int lineLimit = 200;

enum class ArchiveKind { None, Zip, Arj, Pak, Zoo };

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringCase(const std::string& word, const std::string& upper) {
  if (word.size() != upper.size())
    return false;
  for (std::string::size_type i = 0; i < word.size(); ++i)
    if (upperAscii(word[i]) != upper[i])
      return false;
  return true;
}

ArchiveKind kindOf(const std::string& ext) {
  if (equalsIgnoringCase(ext, "ZIP"))
    return ArchiveKind::Zip;
  if (equalsIgnoringCase(ext, "ARJ"))
    return ArchiveKind::Arj;
  if (equalsIgnoringCase(ext, "PAK"))
    return ArchiveKind::Pak;
  if (equalsIgnoringCase(ext, "ZOO"))
    return ArchiveKind::Zoo;
  return ArchiveKind::None;
}

CommandRunner& currentRunner() {
  static CommandRunner runner = dos::runCommand;
  return runner;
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

int runThenRemove(const std::string& line, std::initializer_list<const char*> scratch) {
  const int result = currentRunner()(line);
  for (const char* file : scratch)
    dos::removeFile(file);
  return result;
}

// ARJ, PAK and ZOO report 4 for a run that started.
int startedOrFailed(int runResult) { return runResult == 0 ? 4 : -1; }

// Creates `to` from the lines of `from` after its first one, each piece of
// at most 199 characters passed through `edit`. False, with `to` not left
// behind, when `from` cannot be opened or `to` cannot be written.
bool copyAfterFirstLine(const std::string& from, const std::string& to,
                        void (*edit)(std::string& piece)) {
  dos::TextStream* in = dos::openText(from, dos::OpenMode::Read);
  if (!in)
    return false;
  dos::TextStream* out = dos::openText(to, dos::OpenMode::Write);
  if (!out) {
    dos::closeText(in);
    return false;
  }
  std::string piece;
  bool written = true;
  dos::readLine(*in, piece, lineLimit);
  while (written && dos::readLine(*in, piece, lineLimit)) {
    edit(piece);
    written = dos::writeText(*out, piece);
  }
  dos::closeText(in);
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
  dos::TextStream* out = dos::openText("VEXtest", dos::OpenMode::Write);
  if (!out)
    return false;
  const bool written = dos::writeText(*out, "@comment\n");
  if (dos::closeText(out) && written)
    return true;
  dos::removeFile("VEXtest");
  return false;
}

}  // namespace

void setCommandRunner(CommandRunner runner) {
  currentRunner() = runner ? std::move(runner) : CommandRunner(dos::runCommand);
}

int ArchiveCommenter::installComment(const std::string& name) {
  const Archive archive = archiveOf(name);
  if (const std::optional<int> result = resultWithoutCommand(archive))
    return *result;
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
      if (!copyAfterFirstLine("comment", "VEXzoo", keepPiece))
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
  const std::string& base = *archive.word;
  switch (archive.kind) {
    case ArchiveKind::Zip:
      return currentRunner()("pkzip -v " + base + " >labelist");
    case ArchiveKind::Pak:
      return currentRunner()("pak /v " + base + " >labelist");
    case ArchiveKind::Arj:
      return currentRunner()("arj v " + base + " >labelist");
    case ArchiveKind::Zoo: {
      // A run that did not start left no new listing in "comment": nothing
      // to convert.
      if (currentRunner()("zoo -l " + base + " >comment") != 0)
        return -1;
      return copyAfterFirstLine("comment", "labelist", dropZooColumns) ? 0 : -1;
    }
    case ArchiveKind::None:
      break;
  }
  return 0;
}
