#include "archive/commenter.h"

#include <optional>
#include <string_view>
#include <utility>

#include "archive/formats/archive_file.h"
#include "archive/kinds.h"
#include "archive/private_copy.h"
#include "util/files.h"
#include "util/journal.h"
#include "util/names.h"
#include "util/process.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace {

// Listings and comments are copied in pieces of at most 199 characters.
constexpr int lineLimit = 200;

// A base that ends in the extension itself (X.ZIP of X.ZIP.ZIP) is the
// whole name of another archive to the archiver, which adds the extension
// only to a name without it.
bool baseNamesAnotherArchive(const std::string& base, const std::string& ext) {
  const std::string dotExt = "." + ext;
  return base.size() >= dotExt.size() &&
         equalsIgnoringAsciiCase(base.substr(base.size() - dotExt.size()), dotExt);
}

// Why the archive is not given to its archiver, whichever way it goes.
// `readOnlyByName`: whether a read-only archive is refused here, by its
// name (the built-in archivers refuse it on the archive they opened).
std::optional<std::string> refusalOf(const std::string& name, const std::string& base,
                                     const std::string& ext, bool readOnlyByName) {
  if (baseNamesAnotherArchive(base, ext))
    return "the archiver would take the name for that of another archive (" + base + ")";
  // DOS refuses to change a read-only file; Samba and the FAT driver keep
  // the attribute, a Windows client sets it.
  if (readOnlyByName && dos::isReadOnly(dos::Exact(name)))
    return readOnlyRefusal(name);
  return std::nullopt;
}

// The base name as it stands in the kind's command line, or why it cannot.
Result<std::string> commandWordOf(const ArchiveKind& kind, const std::string& base) {
  if (base.find_first_of(kind.misreadings.anywhere) != std::string::npos)
    return failure("the name holds a wildcard, which the archiver would expand to other archives");
  if (base.empty() || kind.misreadings.leading.find(base[0]) != std::string_view::npos)
    return failure(
        "the name cannot be passed to the archiver safely (it would be read as a switch)");
  return dos::quoteForCommandLine(base);
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines)
    joined += (joined.empty() ? "" : "; ") + line;
  return joined;
}

CommandPlan refused(const std::string& reason) {
  CommandPlan plan;
  plan.kind = CommandPlan::Kind::Refused;
  plan.reason = reason;
  plan.shown = "not run: " + reason;
  return plan;
}

// What is planned: a listing, a comment, or the comment that
// installComment stores now (for which the built-in archivers refuse a
// read-only archive on the archive they open, not by its name).
enum class Planned { Listing, Comment, CommentNow };

CommandPlan planOf(ArchiverWay way, const std::string& name, Planned planned) {
  const ArchiveKind* kind = kindOf(name);
  if (kind == nullptr)
    return CommandPlan{};
  std::string base;
  std::string ext;
  splitBaseExt(name, base, ext);
  const bool installing = planned != Planned::Listing;
  const bool onOpenArchive =
      planned == Planned::CommentNow && way == ArchiverWay::Own && kind->format != nullptr;
  if (const std::optional<std::string> reason =
          refusalOf(name, base, ext, installing && !onOpenArchive))
    return refused(*reason);
  CommandPlan plan;
  plan.kind = CommandPlan::Kind::Run;
  plan.archive = kind;
  plan.comment = installing;
  if (way == ArchiverWay::Own) {
    plan.shown = std::string(installing ? "comment: by " : "listing: by ") + ownWayName(*kind);
    return plan;
  }
  const Result<std::string> word = commandWordOf(*kind, base);
  if (!word)
    return refused(word.reason());
  const FixedLine& line = installing ? kind->commentLine : kind->listingLine;
  plan.line = shownLine(line, *word);
  plan.command = commandLine(line, *word);
  plan.shown = "run: " + plan.line;
  return plan;
}

// Text in DOS form: every line end a CR LF.
std::string dosText(std::string_view text) {
  std::string converted;
  for (const char c : text) {
    if (c == '\n')
      converted += '\r';
    converted += c;
  }
  return converted;
}

// The record as its archiver is given it, in DOS text: behind an empty line
// where the kind takes "comment" whole.
std::string commentText(CommentInput input, const std::vector<std::string>& recordLines) {
  std::string text = input == CommentInput::Whole ? "\n" : "";
  for (const std::string& line : recordLines) {
    text += line;
    text += '\n';
  }
  return dosText(text);
}

// The ZOO listing as the record search reads it: its first line dropped,
// and the first two characters of every further piece of at most 199
// characters, which are ZOO's own columns.
std::string convertedZooListing(dos::TextStream& raw) {
  std::string piece;
  std::string kept;
  dos::readLine(raw, piece, lineLimit);
  while (dos::readLine(raw, piece, lineLimit)) {
    deleteChars(piece, 1, 2);
    kept += piece;
  }
  return kept;
}

// The step once its command ran: done when the command ended with a status
// that means success for the kind.
ArchiverStep ranStep(const ArchiveKind& kind, const std::string& line,
                     const dos::CommandResult& command, std::chrono::seconds timeLimit) {
  ArchiverStep step;
  step.line = line;
  step.command = command;
  step.command.output.clear();
  step.command.errors.clear();
  step.timeLimit = timeLimit;
  const bool succeeded =
      command.outcome == dos::CommandResult::Outcome::Exited && meansSuccess(kind, command.status);
  step.outcome = succeeded ? ArchiverStep::Outcome::Done : ArchiverStep::Outcome::Failed;
  // What the archiver wrote follows the line that names the failure.
  if (!succeeded)
    step.output = lastLinesOf(command.output + "\n" + command.errors);
  return step;
}

}  // namespace

bool isArchiveName(const std::string& name) {
  return kindOf(name) != nullptr;
}

Result<ArchiverWay> archiverWayOf(const std::optional<std::string>& setting) {
  if (!setting || setting->empty())
    return ArchiverWay::Own;
  if (equalsIgnoringAsciiCase(*setting, "path"))
    return ArchiverWay::Path;
  return failure("LABELIST_ARCHIVERS=" + *setting +
                 " names no way of running the archivers (\"path\" runs those on PATH; unset, "
                 "the program's own are used)");
}

Result<std::chrono::seconds> archiverTimeLimitOf(const std::optional<std::string>& setting) {
  if (!setting || setting->empty())
    return kDefaultTimeLimit;
  long long seconds = 0;
  bool whole = setting->size() <= 7;
  for (const char c : *setting) {
    whole = whole && c >= '0' && c <= '9';
    if (whole)
      seconds = seconds * 10 + (c - '0');
  }
  if (!whole || seconds < 1 || seconds > kLongestTimeLimit)
    return failure("LABELIST_TIMEOUT=" + *setting +
                   " is no time limit (a whole number of seconds from 1 to " +
                   std::to_string(kLongestTimeLimit) + "; unset, 600)");
  return std::chrono::seconds(seconds);
}

std::string secondsText(std::chrono::seconds limit) {
  return std::to_string(limit.count()) + (limit.count() == 1 ? " second" : " seconds");
}

ArchiveCommenter::ArchiveCommenter(Setup setup)
    : setup_(std::move(setup)), workspace_(setup_.runProgram, setup_.timeLimit) {
  if (!setup_.runCommand)
    setup_.runCommand = dos::runCommand;
}

ArchiveCommenter::ArchiveCommenter(CommandRunner runner)
    : ArchiveCommenter(Setup{ArchiverWay::Path, std::move(runner), dos::runProgram}) {}

CommandPlan ArchiveCommenter::planComment(const std::string& name) const {
  return planOf(setup_.way, name, Planned::Comment);
}

CommandPlan ArchiveCommenter::planListing(const std::string& name) const {
  return planOf(setup_.way, name, Planned::Listing);
}

CommandPlan ArchiveCommenter::checkedComment(const std::string& name,
                                             const std::vector<std::string>& recordLines) {
  return checkedPlan(planComment(name), name, recordLines);
}

CommandPlan ArchiveCommenter::checkedListing(const std::string& name) {
  return checkedPlan(planListing(name), name, {});
}

CommandPlan ArchiveCommenter::checkedPlan(CommandPlan plan, const std::string& name,
                                          const std::vector<std::string>& recordLines) {
  if (plan.kind != CommandPlan::Kind::Run)
    return plan;
  const ArchiveKind& kind = *plan.archive;
  if (setup_.way == ArchiverWay::Own && kind.format == nullptr) {
    const std::string program(kind.program);
    if (!setup_.findProgram(program))
      return refused(program + " is not installed (no " + program + " on PATH)");
    return plan;
  }
  if (setup_.way == ArchiverWay::Own) {
    // The built-in archiver is asked, reading only, whether it takes the
    // archive as the step itself would: for a comment the new archive made
    // in memory, for a listing the listing in memory.
    std::optional<std::vector<std::string>> refusal;
    if (plan.comment) {
      if (const Status taken =
              builtInTakesComment(*kind.format, name, commentText(kind.commentInput, recordLines));
          !taken)
        refusal = lastLinesOf(taken.reason());
    } else if (ArchiveListing listed = listOwnWay(workspace_, kind, name); listed.step.failed()) {
      refusal = std::move(listed.step.output);
    }
    if (refusal)
      return refused(ownWayName(kind) + " would refuse it: " + joinedLines(*refusal));
    return plan;
  }
  if (const Result<std::string> processor = dos::findCommandProcessor(); !processor)
    return refused(processor.reason());
  const std::string program = plan.line.substr(0, plan.line.find(' '));
  if (!setup_.findProgram(program))
    return refused(program + " is not on PATH");
  return plan;
}

void ArchiveCommenter::useJournal(dos::Journal* journal) {
  workspace_.useJournal(journal);
}

ArchiverStep ArchiveCommenter::installOutside(const std::string& name, const CommandPlan& plan,
                                              const std::vector<std::string>& recordLines) {
  const ArchiveKind& kind = *plan.archive;
  const std::string comment = commentText(kind.commentInput, recordLines);
  PrivateCopy copy;
  if (Status copied = copy.make(workspace_, name, dos::ReplaceableFile::Access::Change, name);
      !copied)
    return failedWithout(ArchiverWay::Path, copied.reason());
  if (kind.opensCommentByName) {
    if (Status written = copy.directory().write(std::string(commentFileName), comment); !written)
      return failedWithout(ArchiverWay::Path, written.reason());
  }
  dos::CommandCall call;
  call.line = plan.command;
  call.directory = copy.directory().path();
  if (!kind.commentLine.input.empty())
    call.input = kind.inputText.empty() ? comment : dosText(kind.inputText);
  call.outputLimit = kArchiverOutputLimit;
  call.timeLimit = setup_.timeLimit;
  ArchiverStep step = ranStep(kind, plan.line, setup_.runCommand(call), setup_.timeLimit);
  if (step.failed())
    return step;
  if (const Status placed = copy.putInPlace(workspace_.newFileNote()); !placed) {
    step.outcome = ArchiverStep::Outcome::Failed;
    step.reason = placed.reason();
  } else {
    step.stampKept = copy.modifiedTimeKept();
  }
  return step;
}

std::optional<std::uint64_t> ArchiveCommenter::sizeWithComment(
    const std::string& name, const std::vector<std::string>& recordLines) const {
  if (setup_.way != ArchiverWay::Own)
    return std::nullopt;
  const CommandPlan plan = planComment(name);
  if (plan.kind != CommandPlan::Kind::Run)
    return std::nullopt;
  const ArchiveKind& kind = *plan.archive;
  return ownSizeWithComment(kind, name, commentText(kind.commentInput, recordLines));
}

ArchiverStep ArchiveCommenter::installComment(const std::string& name,
                                              const std::vector<std::string>& recordLines) {
  const CommandPlan plan = planOf(setup_.way, name, Planned::CommentNow);
  if (plan.kind == CommandPlan::Kind::NoArchive)
    return ArchiverStep{};
  if (plan.kind == CommandPlan::Kind::Refused)
    return failedWithout(setup_.way, plan.reason);
  if (setup_.way == ArchiverWay::Path)
    return installOutside(name, plan, recordLines);
  const ArchiveKind& kind = *plan.archive;
  return installOwnWay(workspace_, kind, name, commentText(kind.commentInput, recordLines));
}

ArchiveListing ArchiveCommenter::listOutside(const std::string& name, const CommandPlan& plan) {
  const ArchiveKind& kind = *plan.archive;
  PrivateCopy copy;
  if (Status copied = copy.make(workspace_, name, dos::ReplaceableFile::Access::Read, name);
      !copied)
    return ArchiveListing{failedWithout(ArchiverWay::Path, copied.reason()), std::nullopt};
  dos::CommandCall call;
  call.line = plan.command;
  call.directory = copy.directory().path();
  call.errorsApart = true;
  call.outputLimit = kListingLimit;
  call.timeLimit = setup_.timeLimit;
  const dos::CommandResult result = setup_.runCommand(call);
  ArchiveListing listing;
  listing.step = ranStep(kind, plan.line, result, setup_.timeLimit);
  // A listing that failed is not converted, nor searched.
  if (!listing.step.failed())
    listing.text = result.output;
  return listing;
}

ArchiveListing ArchiveCommenter::listArchive(const std::string& name) {
  const CommandPlan plan = planListing(name);
  if (plan.kind == CommandPlan::Kind::NoArchive)
    return ArchiveListing{};
  if (plan.kind == CommandPlan::Kind::Refused)
    return ArchiveListing{failedWithout(setup_.way, plan.reason), std::nullopt};
  const ArchiveKind& kind = *plan.archive;
  ArchiveListing listing = setup_.way == ArchiverWay::Path ? listOutside(name, plan)
                                                           : listOwnWay(workspace_, kind, name);
  if (listing.text && kind.listingRoute == ListingRoute::ThroughComment) {
    dos::TextFile raw = dos::memoryTextToRead(*listing.text);
    listing.text = convertedZooListing(*raw);
  }
  return listing;
}

void ArchiveCommenter::removeScratchFiles() {
  workspace_.release();
}
