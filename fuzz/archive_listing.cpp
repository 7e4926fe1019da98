// An archive's listing as -g reads it. The input is the archive's file name
// and what its archiver writes as the listing (see fuzz_input.h). The
// commenter gathers the listing in memory (the ZOO listing without its first
// line and first two columns), the record search runs over it, the record
// found is laid out, and no file is made for any of it.

#include <filesystem>
#include <string>

#include "archive/commenter.h"
#include "fuzz_input.h"
#include "records/layout.h"
#include "records/search.h"
#include "util/process.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace fs = std::filesystem;

namespace {

// Text as DOS reads it: CR dropped, Ctrl-Z ending it.
std::string cooked(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    if (c == '\x1a')
      break;
    if (c != '\r')
      text += c;
  }
  return text;
}

// The ZOO listing as the program keeps it: every piece of at most 199
// characters after the first one, without its first two characters.
std::string convertedZooListing(const std::string& text) {
  std::string converted;
  std::string::size_type start = 0;
  for (bool first = true; start < text.size(); first = false) {
    std::string::size_type end = std::min(text.find('\n', start), text.size() - 1) + 1;
    end = std::min(end, start + 199);
    if (!first)
      converted += text.substr(start, end - start).substr(std::min<std::size_t>(2, end - start));
    start = end;
  }
  return converted;
}

// The kind of archive goes by the extension as the program splits names.
bool isZooName(const std::string& name) {
  std::string base, ext;
  splitBaseExt(name, base, ext);
  return equalsIgnoringAsciiCase(ext, "ZOO");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TwoParts parts = splitInput(data, size);
  const std::string& name = parts.first;
  if (name.find_first_of(std::string("/\0", 2)) != std::string::npos)
    return 0;  // no file has such a name
  for (const auto& item : fs::directory_iterator("."))
    fs::remove_all(item.path());

  std::string planned;
  ArchiveCommenter commenter([&parts, &planned](const dos::CommandCall& call) {
    // The line is the fixed one without its redirection: the listing is
    // what the archiver writes to its standard output, gathered.
    require(call.line == planned, "the command processor gets the line planned");
    require(!call.input, "a listing reads no standard input");
    dos::CommandResult result;
    result.outcome = dos::CommandResult::Outcome::Exited;
    result.output = parts.rest;
    return result;
  });
  const CommandPlan plan = commenter.planListing(name);
  planned = plan.command;
  require(plan.kind != CommandPlan::Kind::Run ||
              (plan.line.rfind(plan.command, 0) == 0 &&
               (plan.line.substr(plan.command.size()) == " >labelist" ||
                plan.line.substr(plan.command.size()) == " >comment")),
          "the line shown is the line run and its redirection");
  const ArchiveListing listing = commenter.listArchive(name);
  require(fs::is_empty("."), "no file is made for the listing");
  if (!listing.step.failed() && isArchiveName(name)) {
    require(listing.text.has_value(), "the listing is kept");
    std::string text;
    dos::appendAsRead(text, *listing.text);
    const std::string kept = cooked(*listing.text);
    if (isZooName(name))
      require(kept == convertedZooListing(cooked(parts.rest)),
              "the ZOO listing is converted line by line");
    else
      require(kept == cooked(parts.rest), "the listing is kept as the archiver wrote it");
    if (const std::optional<Record> record = findInListing(text, name)) {
      require(equalsIgnoringAsciiCase(record->name, name),
              "the record found is of the whole name, in any case of A-Z");
      require(!formatRecord(*record).lines.empty(), "the record is laid out");
    }
  }
  commenter.removeScratchFiles();
  require(fs::is_empty("."), "no scratch file is left behind");
  return 0;
}
