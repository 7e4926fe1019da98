// An archive's listing as -g reads it. The input is the archive's file name
// and what its archiver writes as the listing (see fuzz_input.h). The
// commenter leaves the listing in "labelist" (the ZOO listing without its
// first line and first two columns), the record search runs over it, the
// record found is laid out, and no scratch file is left behind.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
  std::string dir = (fs::temp_directory_path() / "labelist-fuzz-listing.XXXXXX").string();
  require(::mkdtemp(dir.data()) != nullptr, "a scratch directory is made");
  fs::current_path(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TwoParts parts = splitInput(data, size);
  const std::string& name = parts.first;
  if (name.find_first_of(std::string("/\0", 2)) != std::string::npos)
    return 0;  // no file has such a name
  for (const auto& item : fs::directory_iterator("."))
    fs::remove_all(item.path());

  ArchiveCommenter commenter([&parts](const std::string& line) {
    // The archiver writes its listing where the command line sends it.
    writeFile(line.substr(line.rfind('>') + 1), parts.rest);
    return dos::CommandResult{dos::CommandResult::Outcome::Exited, 0};
  });
  const ArchiverStep step = commenter.listArchive(name).step;
  if (!step.failed() && isArchiveName(name)) {
    require(fs::exists(ArchiveCommenter::listingName), "a listing is left in labelist");
    const std::string kept = cooked(readFile(ArchiveCommenter::listingName));
    if (isZooName(name))
      require(kept == convertedZooListing(cooked(parts.rest)),
              "the ZOO listing is converted line by line");
    else
      require(kept == cooked(parts.rest), "the listing is kept as the archiver wrote it");
    const Result<dos::Text> listing = dos::readText(ArchiveCommenter::listingName);
    require(listing.ok(), "the listing opens");
    if (const std::optional<Record> record = findInListing(listing->bytes, name)) {
      require(equalsIgnoringAsciiCase(record->name, name),
              "the record found is of the whole name, in any case of A-Z");
      require(!formatRecord(*record).lines.empty(), "the record is laid out");
    }
  }
  commenter.removeScratchFiles();
  require(fs::is_empty("."), "no scratch file is left behind");
  return 0;
}
