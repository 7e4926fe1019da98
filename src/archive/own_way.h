// The program's own way with the archives: a kind with a format
// (archive/formats/: ZIP, PAK, ZOO) is read and written in-process, as the
// stand-in archivers do it (the same bytes, refusals and kept owner, mode,
// attributes and links); for ARJ the program its row names, arj, is started
// directly on a private copy of the archive. Nothing is made in the file
// area but the new archive that takes the old one's place.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archiver_step.h"
#include "archive/kinds.h"
#include "util/files.h"
#include "util/journal.h"
#include "util/private_directory.h"
#include "util/process.h"
#include "util/replace.h"
#include "util/result.h"

// How programs are started: dos::runProgram, unless a test gives another.
using ProgramRunner = std::function<dos::ProgramResult(const dos::ProgramCall&)>;

// What the own way keeps from archive to archive of a work directory: the
// program runner and its time limit, the journal of what they make under a
// name, and the private directory arj works in, made at its first use and
// removed by release().
class OwnWorkspace {
 public:
  OwnWorkspace(ProgramRunner runner, std::chrono::seconds timeLimit);

  // Runs the program, under the time limit.
  dos::ProgramResult run(dos::ProgramCall call) const;
  std::chrono::seconds timeLimit() const { return timeLimit_; }
  // The private directory, made at its first use; its reason when it
  // cannot be made. What a step puts in it goes when the step ends.
  Result<const dos::PrivateDirectory*> privateDirectory();
  void release();

  void useJournal(dos::Journal* journal) { journal_ = journal; }
  // Notes a file that takes an archive's place under a name of its own
  // before it does, in the journal.
  dos::NewFileNote newFileNote() const;

 private:
  ProgramRunner runner_;
  std::chrono::seconds timeLimit_;
  dos::Journal* journal_ = nullptr;
  std::optional<dos::PrivateDirectory> directory_;
};

// Why an archive DOS would not change is refused, whichever way it goes.
std::string readOnlyRefusal(const std::string& name);

// As the dry run's plan names the own way with the kind: "the built-in ZIP
// archiver", "arj, started directly on a private copy".
std::string ownWayName(const ArchiveKind& kind);

// Stores `comment` (what the archiver is given of the record, as the kind's
// row says) as the comment of the archive `name`, a file of the current
// directory as the directory search found it.
ArchiverStep installOwnWay(OwnWorkspace& workspace, const ArchiveKind& kind,
                           const std::string& name, const std::string& comment);

// The size the archive would have with `comment`, where the kind's format
// is written in-process: its new bytes are made in memory and not written.
// None for arj, and where the archive or the comment would be refused.
std::optional<std::uint64_t> ownSizeWithComment(const ArchiveKind& kind, const std::string& name,
                                                const std::string& comment);

// Whether the built-in archiver of the kind's format would store `comment`
// as the comment of the archive `name`: success, or why it would refuse the
// archive or the comment, as installOwnWay says it. The archive is read,
// never changed; the new one is made in memory and not written.
Status builtInTakesComment(const ArchiveFormat& format, const std::string& name,
                           const std::string& comment);

// The archive's listing, with its comment as lines of their own.
ArchiveListing listOwnWay(OwnWorkspace& workspace, const ArchiveKind& kind,
                          const std::string& name);

// arj keeps a comment of at most this many bytes, and cuts a longer one
// without a word.
constexpr std::size_t kArjCommentLimit = 2043;
