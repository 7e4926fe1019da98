#include "archive/commenter.h"

#include <optional>
#include <string_view>
#include <utility>

#include "archive/kinds.h"
#include "util/files.h"
#include "util/names.h"
#include "util/process.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace {

// Listings and comments are copied in pieces of at most 199 characters.
constexpr int lineLimit = 200;

// The run's own files live beside the archives, where a caller may have put
// anything under the same name: they are made only where the name is free,
// never through a link, and only what was made is removed.
dos::Exact own(std::string_view name) {
  return dos::Exact(std::string(name));
}

// A base that ends in the extension itself (X.ZIP of X.ZIP.ZIP) is the
// whole name of another archive to the archiver, which adds the extension
// only to a name without it.
bool baseNamesAnotherArchive(const std::string& base, const std::string& ext) {
  const std::string dotExt = "." + ext;
  return base.size() >= dotExt.size() &&
         equalsIgnoringAsciiCase(base.substr(base.size() - dotExt.size()), dotExt);
}

// Why the archive is not given to its archiver, whichever way it goes.
std::optional<std::string> refusalOf(const std::string& name, const std::string& base,
                                     const std::string& ext, bool installing) {
  if (baseNamesAnotherArchive(base, ext))
    return "the archiver would take the name for that of another archive (" + base + ")";
  // DOS refuses to change a read-only file; Samba and the FAT driver keep
  // the attribute, a Windows client sets it.
  if (installing && dos::isReadOnly(dos::Exact(name)))
    return name + " is read-only (its DOS attribute, or no write permission); left unchanged";
  return std::nullopt;
}

// The base name as it stands in the kind's command line, or why it cannot.
Result<std::string> commandWordOf(const ArchiveKind& kind, const std::string& base) {
  if (base.find_first_of(kind.misreadings.anywhere) != std::string::npos)
    return failure("the name holds a wildcard, which the archiver would expand to other archives");
  if (base.empty() || kind.misreadings.leading.find(base[0]) != std::string_view::npos)
    return failure(
        "the name cannot be passed to the archiver safely (it would be read as a switch)");
  std::optional<std::string> quoted = dos::quoteForCommandLine(base);
  if (!quoted)
    return failure("the name cannot be passed to the command processor safely");
  return std::move(*quoted);
}

CommandPlan refused(const std::string& reason) {
  CommandPlan plan;
  plan.kind = CommandPlan::Kind::Refused;
  plan.reason = reason;
  plan.shown = "not run: " + reason;
  return plan;
}

CommandPlan planOf(ArchiverWay way, const std::string& name, bool installing) {
  const ArchiveKind* kind = kindOf(name);
  if (kind == nullptr)
    return CommandPlan{};
  std::string base;
  std::string ext;
  splitBaseExt(name, base, ext);
  if (const std::optional<std::string> reason = refusalOf(name, base, ext, installing))
    return refused(*reason);
  CommandPlan plan;
  plan.kind = CommandPlan::Kind::Run;
  if (way == ArchiverWay::Own) {
    plan.shown =
        std::string(installing ? "comment: by " : "listing: by ") + std::string(kind->backend.name);
    return plan;
  }
  const Result<std::string> word = commandWordOf(*kind, base);
  if (!word)
    return refused(word.reason());
  plan.line =
      installing
          ? std::string(kind->commentCommand) + *word + std::string(kind->commentRedirections)
          : std::string(kind->listingCommand) + *word + std::string(kind->listingRedirections);
  plan.shown = "run: " + plan.line;
  return plan;
}

// The record as its archiver is given it, in DOS text: behind an empty line
// where the kind takes "comment" whole.
std::string commentText(CommentInput input, const std::vector<std::string>& recordLines) {
  std::string text = input == CommentInput::Whole ? "\r\n" : "";
  for (const std::string& line : recordLines) {
    for (const char c : line) {
      if (c == '\n')
        text += '\r';
      text += c;
    }
    text += "\r\n";
  }
  return text;
}

// Writes the run's own new file `name` in DOS text (LF as CR LF). False,
// with no file left behind, when it cannot be written.
bool writeTextFile(std::string_view name, const std::string& text) {
  dos::TextFile out = dos::openText(own(name), dos::OpenMode::Write);
  if (!out)
    return false;
  const bool written = dos::writeText(*out, text);
  if (dos::closeText(out) && written)
    return true;
  dos::removeFile(own(name));
  return false;
}

// The record's lines, each ended by LF, as a text stream writes them;
// behind an empty line where `emptyLineFirst` says so.
std::string linesText(const std::vector<std::string>& recordLines, bool emptyLineFirst) {
  std::string text;
  if (emptyLineFirst)
    text += '\n';
  for (const std::string& line : recordLines) {
    text += line;
    text += '\n';
  }
  return text;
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

// The file a command line's output redirection writes to, made by the run
// first so that the command processor writes into the run's own file.
bool prepareOutput(std::string_view name) {
  return dos::createNewFile(own(name));
}

// The run's earlier file of that name goes, so that a new one can be made.
void dropEarlier(std::string_view name, bool made) {
  if (made)
    dos::removeFile(own(name));
}

// What an archiver wrote into a file of the run: the last lines of it.
std::vector<std::string> outputIn(std::string_view name) {
  return lastLinesOf(dos::readRegularFile(own(name)).value_or(""));
}

ArchiverStep failedWithout(ArchiverWay way, const std::string& reason) {
  ArchiverStep step;
  step.way = way;
  step.outcome = ArchiverStep::Outcome::Failed;
  step.reason = reason;
  return step;
}

std::string cannotWrite(std::string_view scratch) {
  return "the scratch file \"" + std::string(scratch) + "\" cannot be written";
}

// The output file of the command line is the run's own, made first.
std::string cannotMakeOutput(std::string_view scratch) {
  return "the scratch file \"" + std::string(scratch) + "\" cannot be made";
}

// The step once its command ran: done when the command ended with a status
// that means success for the kind.
ArchiverStep ranStep(const ArchiveKind& kind, const std::string& line,
                     const dos::CommandResult& command) {
  ArchiverStep step;
  step.line = line;
  step.command = command;
  const bool succeeded =
      command.outcome == dos::CommandResult::Outcome::Exited && meansSuccess(kind, command.status);
  step.outcome = succeeded ? ArchiverStep::Outcome::Done : ArchiverStep::Outcome::Failed;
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

ArchiveCommenter::ArchiveCommenter(Setup setup)
    : setup_(std::move(setup)), workspace_(setup_.runProgram) {
  if (!setup_.runCommand)
    setup_.runCommand = dos::runCommand;
}

ArchiveCommenter::ArchiveCommenter(CommandRunner runner)
    : ArchiveCommenter(Setup{ArchiverWay::Path, std::move(runner), dos::runProgram}) {}

CommandPlan ArchiveCommenter::planComment(const std::string& name) const {
  return planOf(setup_.way, name, true);
}

CommandPlan ArchiveCommenter::planListing(const std::string& name) const {
  return planOf(setup_.way, name, false);
}

std::vector<std::string> ArchiveCommenter::scratchNames(const std::string& name, bool installing,
                                                        bool listing) const {
  std::vector<std::string> names;
  const ArchiveKind* kind = kindOf(name);
  if (kind == nullptr || setup_.way == ArchiverWay::Own)
    return names;
  if (installing) {
    names = {std::string(commentFileName), std::string(commentOutputName)};
    if (!kind->extraInput.empty())
      names.emplace_back(kind->extraInput);
  }
  if (listing) {
    names.emplace_back(listingFileName);
    if (kind->listingRoute == ListingRoute::ThroughComment)
      names.emplace_back(commentFileName);
  }
  return names;
}

// Runs the line with its output going to "tcomment", made first, then
// removes that and the file made for the command; what the archiver wrote
// there is kept in `output` when it failed. No value when the output file
// cannot be made (then nothing runs).
std::optional<dos::CommandResult> ArchiveCommenter::runThenRemove(
    const std::string& line, const std::string& extraInput, std::vector<std::string>& output) {
  std::optional<dos::CommandResult> result;
  if (prepareOutput(commentOutputName)) {
    result = setup_.runCommand(line);
    if (!result->succeeded())
      output = outputIn(commentOutputName);
    dos::removeFile(own(commentOutputName));
  }
  if (!extraInput.empty())
    dos::removeFile(own(extraInput));
  return result;
}

ArchiverStep ArchiveCommenter::installOutside(const std::string& name, const std::string& line,
                                              const std::vector<std::string>& recordLines) {
  const ArchiveKind& kind = *kindOf(name);
  dropEarlier(commentFileName, madeComment_);
  madeComment_ = writeTextFile(commentFileName, linesText(recordLines, true));
  if (!madeComment_)
    return failedWithout(ArchiverWay::Path, cannotWrite(commentFileName));
  const std::string extraInput(kind.extraInput);
  if (!extraInput.empty()) {
    const std::string text = !kind.extraInputText.empty()
                                 ? std::string(kind.extraInputText)
                                 : linesText(recordLines, kind.commentInput == CommentInput::Whole);
    if (!writeTextFile(extraInput, text))
      return failedWithout(ArchiverWay::Path, cannotWrite(extraInput));
  }
  std::vector<std::string> output;
  const std::optional<dos::CommandResult> command = runThenRemove(line, extraInput, output);
  if (!command)
    return failedWithout(ArchiverWay::Path, cannotMakeOutput(commentOutputName));
  ArchiverStep step = ranStep(kind, line, *command);
  if (step.failed())
    step.output = std::move(output);
  return step;
}

ArchiverStep ArchiveCommenter::installComment(const std::string& name,
                                              const std::vector<std::string>& recordLines) {
  const CommandPlan plan = planComment(name);
  if (plan.kind == CommandPlan::Kind::NoArchive)
    return ArchiverStep{};
  if (plan.kind == CommandPlan::Kind::Refused)
    return failedWithout(setup_.way, plan.reason);
  if (setup_.way == ArchiverWay::Path)
    return installOutside(name, plan.line, recordLines);
  const ArchiveKind& kind = *kindOf(name);
  return kind.backend.install(workspace_, name, commentText(kind.commentInput, recordLines));
}

ArchiveListing ArchiveCommenter::listOutside(const std::string& name, const std::string& line) {
  const ArchiveKind& kind = *kindOf(name);
  ArchiveListing listing;
  dropEarlier(listingFileName, madeListing_);
  madeListing_ = false;
  if (kind.listingRoute == ListingRoute::Direct) {
    madeListing_ = prepareOutput(listingFileName);
    if (!madeListing_) {
      listing.step = failedWithout(ArchiverWay::Path, cannotMakeOutput(listingFileName));
      return listing;
    }
    listing.step = ranStep(kind, line, setup_.runCommand(line));
    if (listing.step.failed())
      listing.step.output = outputIn(listingFileName);
    return listing;
  }
  dropEarlier(commentFileName, madeComment_);
  madeComment_ = prepareOutput(commentFileName);
  if (!madeComment_) {
    listing.step = failedWithout(ArchiverWay::Path, cannotMakeOutput(commentFileName));
    return listing;
  }
  listing.step = ranStep(kind, line, setup_.runCommand(line));
  // A listing that failed is not converted, nor searched.
  if (listing.step.failed()) {
    listing.step.output = outputIn(commentFileName);
    return listing;
  }
  dos::TextFile raw = dos::openText(own(commentFileName), dos::OpenMode::Read);
  madeListing_ = raw && writeTextFile(listingFileName, convertedZooListing(*raw));
  if (!madeListing_) {
    listing.step.outcome = ArchiverStep::Outcome::Failed;
    listing.step.reason = "its listing in \"comment\" cannot be converted into \"labelist\"";
  }
  return listing;
}

ArchiveListing ArchiveCommenter::listArchive(const std::string& name) {
  const CommandPlan plan = planListing(name);
  if (plan.kind == CommandPlan::Kind::NoArchive)
    return ArchiveListing{};
  if (plan.kind == CommandPlan::Kind::Refused)
    return ArchiveListing{failedWithout(setup_.way, plan.reason), std::nullopt};
  if (setup_.way == ArchiverWay::Path)
    return listOutside(name, plan.line);
  const ArchiveKind& kind = *kindOf(name);
  ArchiveListing listing = kind.backend.list(workspace_, name);
  if (listing.text && kind.listingRoute == ListingRoute::ThroughComment) {
    dos::TextFile raw = dos::memoryTextToRead(*listing.text);
    listing.text = convertedZooListing(*raw);
  }
  return listing;
}

void ArchiveCommenter::removeScratchFiles() {
  dropEarlier(commentFileName, madeComment_);
  dropEarlier(listingFileName, madeListing_);
  madeComment_ = madeListing_ = false;
  workspace_.release();
}
