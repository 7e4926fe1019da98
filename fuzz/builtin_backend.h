// What the ZIP, PAK and ZOO targets share: the built-in archiver of the
// program's own way run on the archive as a file of a scratch directory (on
// a tmpfs where there is one, so that a run costs no disk flush), with the
// first part of the input as the record's lines. It must store exactly the
// bytes the archive's format writer gives for what the program hands over
// (the comment behind an empty line, or for ZOO the record alone) and leave
// nothing else behind, leave a refused archive as it was, hand back a
// listing exactly for an archive that reads, find the record in it, and
// change nothing when the comment is stored once more.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive/commenter.h"
#include "archive/formats/bytes.h"
#include "fuzz_input.h"
#include "records/search.h"
#include "util/text_stream.h"

namespace builtin_fuzz {

namespace fs = std::filesystem;

// The record's lines that the first part of the input gives.
inline std::vector<std::string> recordLinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty())
    lines.push_back(line);
  return lines;
}

// What the program hands the archiver: the record in DOS text, behind an
// empty line unless the kind takes the record alone.
inline std::string handedOver(const std::vector<std::string>& lines, bool behindEmptyLine) {
  std::string text = behindEmptyLine ? "\r\n" : "";
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

// A first line that the record search must find again in the listing:
// short, plain text, beginning with the archive's name and a blank.
inline bool findableFirstLine(const std::vector<std::string>& lines, const std::string& name) {
  if (lines.empty() || lines[0].size() > 100 || lines[0].rfind(name + " ", 0) != 0)
    return false;
  for (const char c : lines[0])
    if (c < 0x20 || c > 0x7E)
      return false;
  return true;
}

inline std::string readBack(const std::string& name) {
  return readFile(name);
}

// `written(archive, handed)` is the format writer's result for the bytes
// handed over; `reads(archive)` whether the format's reader takes them.
template <typename Written, typename Reads>
void checkBuiltInArchiver(const std::string& name, const TwoParts& parts, bool behindEmptyLine,
                          Written written, Reads reads) {
  for (const auto& item : fs::directory_iterator("."))
    fs::remove_all(item.path());
  writeFile(name, parts.rest);
  const std::vector<std::string> lines = recordLinesOf(parts.first);
  const Result<Bytes> expected =
      written(toBytes(parts.rest), toBytes(handedOver(lines, behindEmptyLine)));

  ArchiveCommenter commenter;
  const ArchiverStep step = commenter.installComment(name, lines);
  const std::string after = readBack(name);
  require(std::distance(fs::directory_iterator("."), fs::directory_iterator()) == 1,
          "nothing is left beside the archive");
  if (!expected.ok()) {
    require(step.failed() && !step.output.empty(), "a refusal fails the step with a reason");
    require(after == parts.rest, "a refused archive is left as it was");
  } else {
    require(!step.failed(), "what the writer takes is stored");
    require(after == toString(*expected), "the archive holds exactly the writer's bytes");
  }

  const ArchiveListing listing = commenter.listArchive(name);
  require(listing.text.has_value() == reads(toBytes(after)),
          "a listing is handed back exactly for an archive that reads");
  if (listing.text) {
    std::string text;
    dos::appendAsRead(text, *listing.text);
    const std::optional<Record> record = findInListing(text, name);
    if (expected.ok() && findableFirstLine(lines, name))
      require(record && record->name == name, "the stored record is found in the listing");
  }

  if (expected.ok()) {
    require(!commenter.installComment(name, lines).failed(), "the same comment is stored again");
    require(readBack(name) == after, "storing the same comment again changes nothing");
  }
  commenter.removeScratchFiles();
}

}  // namespace builtin_fuzz
