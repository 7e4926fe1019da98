/*
 * Takes the description text out of an archive by running two outside programs on it, and shapes
 * such text into the lines of a list record. A read goes in three steps: `lsar` lists the members
 * that could be a description, `lsar` again tests one of them, and `unar` unpacks it to its
 * output, which is held in memory. Each step gives a MemberDescription::Result, where Found means
 * go on and any other value ends the read. The text half works on bytes alone and starts no
 * program: descriptionLines splits and cleans, importedRecord wraps the lines to the width of the
 * list.
 */
#include "archive/member_description.h"

#include <algorithm>
#include <optional>

#include "util/files.h"
#include "util/json.h"
#include "util/process.h"
#include "util/text.h"

namespace {

// ---------------------------------------------------------------------------
// Reading the members

// The listing names only the members that may be a description, so it stays
// small; what is more than this is no listing to trust.
constexpr std::size_t maxListingBytes = 1024 * 1024;

// The order is the order of preference: listCandidates collects the members name by name, and the
// first with text wins.
const char* const descriptionNames[] = {"FILE_ID.DIZ", "DESC.SDI"};

// The lister's wildcard (letter case counts there) that lets the name
// through in any case: "[Ff][Ii]...".
std::string anyCasePattern(const std::string& name) {
  // A character without case stands for itself, so "DESC.SDI" becomes
  // "[Dd][Ee][Ss][Cc].[Ss][Dd][Ii]".
  std::string pattern;
  for (const char c : name) {
    if (asciiUpper(c) != asciiLower(c))
      pattern += std::string("[") + asciiUpper(c) + asciiLower(c) + "]";
    else
      pattern += c;
  }
  return pattern;
}

// The word that stands for the archive in the programs' argument vectors;
// the DOS layer puts in the name under which the program opens it.
const char archiveWord[] = "ARCHIVE";

dos::ProgramResult runOnArchive(std::vector<std::string> words, const std::string& archive,
                                std::size_t limit, std::chrono::seconds timeLimit) {
  dos::ProgramCall call;
  call.timeLimit = timeLimit;
  // The position must be taken before the words are moved into the call below. For {"lsar", "-ja",
  // "-nr", "--", "ARCHIVE"} it is 4.
  call.fileWord =
      static_cast<std::size_t>(std::find(words.begin(), words.end(), archiveWord) - words.begin());
  call.words = std::move(words);
  call.file = archive;
  call.outputLimit = limit;
  return dos::runProgram(call);
}

// A key that is absent counts as false, so callers can pass the result of find() straight in. A
// flag may come as a boolean or as a number, where anything but 0 is true.
bool isTrue(const json::Value* value) {
  if (value == nullptr)
    return false;
  return value->kind == json::Value::Kind::Boolean ? value->boolean : value->number != 0;
}

struct Candidate {
  long long index = 0;
  std::optional<double> size;  // as listed
};

// The member when it is a plain file at the top level named `name`.
std::optional<Candidate> candidateIfNamed(const json::Value& entry, const std::string& name) {
  // The index is later handed back to the programs as text, so it must be a whole number from 0
  // up: 2.5 is cast to 2, differs from itself and is refused.
  const json::Value* fileName = entry.find("XADFileName");
  const json::Value* index = entry.find("XADIndex");
  if (fileName == nullptr || fileName->kind != json::Value::Kind::String || index == nullptr ||
      index->kind != json::Value::Kind::Number || index->number < 0 ||
      index->number != static_cast<double>(static_cast<long long>(index->number)))
    return std::nullopt;
  // The whole listed name is compared, so "sub/FILE_ID.DIZ" does not match and only top-level
  // members pass.
  if (!equalsIgnoringAsciiCase(fileName->string, name) || isTrue(entry.find("XADIsDirectory")) ||
      isTrue(entry.find("XADIsLink")) || isTrue(entry.find("XADIsResourceFork")))
    return std::nullopt;
  Candidate candidate;
  candidate.index = static_cast<long long>(index->number);
  if (const json::Value* size = entry.find("XADFileSize");
      size != nullptr && size->kind == json::Value::Kind::Number)
    candidate.size = size->number;
  return candidate;
}

struct Listing {
  // Unreadable is the starting value, so each early return that sets nothing reports an archive
  // that could not be read.
  MemberDescription::Result result = MemberDescription::Result::Unreadable;
  std::vector<Candidate> candidates;  // FILE_ID.DIZ first, then DESC.SDI
};

Listing listCandidates(const std::string& archive, std::chrono::seconds timeLimit) {
  Listing listing;
  std::vector<std::string> words = {"lsar", "-ja", "-nr", "--", archiveWord};
  for (const char* name : descriptionNames)
    words.push_back(anyCasePattern(name));
  const dos::ProgramResult run = runOnArchive(words, archive, maxListingBytes, timeLimit);
  if (run.outcome == dos::ProgramResult::Outcome::NotFound) {
    listing.result = MemberDescription::Result::ReaderMissing;
    return listing;
  }
  if (run.outcome == dos::ProgramResult::Outcome::TimedOut) {
    listing.result = MemberDescription::Result::TimedOut;
    return listing;
  }
  if (run.outcome != dos::ProgramResult::Outcome::Exited)
    return listing;
  const std::optional<json::Value> document = json::parse(run.output);
  if (!document || document->kind != json::Value::Kind::Object)
    return listing;
  // This comes before the exit status and error checks: a file that is no archive may fail those
  // too, and would then be reported as Unreadable.
  if (document->find("lsarFormatName") == nullptr) {
    listing.result = MemberDescription::Result::NotAnArchive;
    return listing;
  }
  const json::Value* error = document->find("lsarError");
  const json::Value* contents = document->find("lsarContents");
  const json::Value* properties = document->find("lsarProperties");
  const bool corrupted = properties != nullptr && isTrue(properties->find("XADIsCorrupted"));
  // A listing with any sign of trouble is dropped whole, even when it names members.
  if (run.exitStatus != 0 || isTrue(error) || corrupted || contents == nullptr ||
      contents->kind != json::Value::Kind::Array)
    return listing;
  // The names form the outer loop, so FILE_ID.DIZ comes before DESC.SDI whatever their order in
  // the archive. Found with no candidates is possible; it says only that the listing was good.
  for (const char* name : descriptionNames)
    for (const json::Value& entry : contents->items)
      if (const std::optional<Candidate> candidate = candidateIfNamed(entry, name))
        listing.candidates.push_back(*candidate);
  listing.result = MemberDescription::Result::Found;
  return listing;
}

// Whether the lister finds the member's stored checksum right, for a member
// small enough to be read whole (of a longer one only the start is read).
MemberDescription::Result testMember(const std::string& archive, const Candidate& candidate,
                                     std::chrono::seconds timeLimit) {
  // Found here means only that nothing speaks against unpacking. It is also the answer without a
  // test, for a member of unknown size or of more than 65536 bytes.
  if (!candidate.size || *candidate.size > static_cast<double>(maxDescriptionBytes))
    return MemberDescription::Result::Found;
  const dos::ProgramResult run = runOnArchive(
      {"lsar", "-t", "-ja", "-nr", "-i", "--", archiveWord, std::to_string(candidate.index)},
      archive, maxListingBytes, timeLimit);
  if (run.outcome == dos::ProgramResult::Outcome::NotFound)
    return MemberDescription::Result::ReaderMissing;
  if (run.outcome == dos::ProgramResult::Outcome::TimedOut)
    return MemberDescription::Result::TimedOut;
  // A checksum that does not match shows up as an exit status other than 0.
  if (run.outcome != dos::ProgramResult::Outcome::Exited || run.exitStatus != 0)
    return MemberDescription::Result::Unreadable;
  return MemberDescription::Result::Found;
}

struct Extraction {
  MemberDescription::Result result = MemberDescription::Result::Unreadable;
  std::string bytes;
};

Extraction extractMember(const std::string& archive, const Candidate& candidate,
                         std::chrono::seconds timeLimit) {
  Extraction extraction;
  // `-o -` sends the member to standard output, so no file is made, and `-i` makes the last word
  // an index instead of a name. The output limit is what cuts a long description.
  const dos::ProgramResult run = runOnArchive(
      {"unar", "-o", "-", "-nr", "-i", "--", archiveWord, std::to_string(candidate.index)}, archive,
      maxDescriptionBytes, timeLimit);
  using Outcome = dos::ProgramResult::Outcome;
  if (run.outcome == Outcome::NotFound) {
    extraction.result = MemberDescription::Result::ReaderMissing;
    return extraction;
  }
  if (run.outcome == Outcome::TimedOut) {
    extraction.result = MemberDescription::Result::TimedOut;
    return extraction;
  }
  // A description longer than the limit is taken as far as it was read; a
  // shorter one must come out whole.
  const bool whole = run.outcome == Outcome::Exited && run.exitStatus == 0 &&
                     (!candidate.size || static_cast<double>(run.output.size()) == *candidate.size);
  // A member of 70000 bytes runs into the limit, ends as Stopped and keeps its start. One listed
  // with 3000 bytes that yields 2990 is neither stopped nor whole, and stays Unreadable.
  if (run.outcome == Outcome::Stopped || whole) {
    extraction.result = MemberDescription::Result::Found;
    extraction.bytes = run.output;
  }
  return extraction;
}

}  // namespace

bool archiveReadersInstalled(std::chrono::seconds timeLimit) {
  // Only NotFound counts as missing. A program that exits with an error, runs too long or writes
  // more than the small output limit was still found, so the result does not depend on what it
  // prints.
  for (const char* program : {"lsar", "unar"}) {
    dos::ProgramCall call;
    call.words = {program, "-v"};
    call.outputLimit = 256;
    call.timeLimit = timeLimit;
    if (dos::runProgram(call).outcome == dos::ProgramResult::Outcome::NotFound)
      return false;
  }
  return true;
}

MemberDescription readMemberDescription(const std::string& name, std::chrono::seconds timeLimit) {
  MemberDescription description;
  const Listing listing = listCandidates(name, timeLimit);
  description.result = listing.result;
  description.program = "lsar";
  if (listing.result != MemberDescription::Result::Found)
    return description;
  for (const Candidate& candidate : listing.candidates) {
    // Set again for each candidate, since the round before left "unar" here; on a timeout the
    // caller reads from it which program was stopped.
    description.program = "lsar";
    description.result = testMember(name, candidate, timeLimit);
    if (description.result != MemberDescription::Result::Found)
      return description;
    const Extraction extraction = extractMember(name, candidate, timeLimit);
    description.result = extraction.result;
    description.program = "unar";
    // A failure ends the search at once: DESC.SDI is tried when FILE_ID.DIZ holds no text, not
    // when it cannot be read.
    if (extraction.result != MemberDescription::Result::Found)
      return description;
    description.lines = descriptionLines(extraction.bytes);
    if (!description.lines.empty())
      return description;
  }
  // Reached when there was no candidate, or when none of them held text.
  description.result = MemberDescription::Result::NoDescription;
  return description;
}

// ---------------------------------------------------------------------------
// The text of a description

namespace {

constexpr char escape = '\x1b';

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The length of the ANSI sequence ESC [ parameters intermediates final at
// `pos`; 0 when none starts there.
std::size_t ansiSequenceLength(std::string_view line, std::size_t pos) {
  // `pos` must lie inside the line; only the byte after it is checked against the end.
  if (line[pos] != escape || pos + 1 >= line.size() || line[pos + 1] != '[')
    return 0;
  std::size_t end = pos + 2;
  while (end < line.size() && line[end] >= 0x30 && line[end] <= 0x3F)
    ++end;
  while (end < line.size() && line[end] >= 0x20 && line[end] <= 0x2F)
    ++end;
  // The final byte counts too: ESC [ 1;33;44 m is 2 + 7 + 1 = 10 bytes. A sequence cut off by the
  // end of the line gives 0, so its text is kept.
  if (end < line.size() && line[end] >= 0x40 && line[end] <= 0x7E)
    return end + 1 - pos;
  return 0;
}

std::string cleanLine(std::string_view raw) {
  std::string line;
  for (std::size_t pos = 0; pos < raw.size(); ++pos) {
    if (const std::size_t length = ansiSequenceLength(raw, pos)) {
      // One less than the length, because the loop's own step passes the last byte.
      pos += length - 1;
      continue;
    }
    // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative and turn
    // into blanks.
    const unsigned char byte = static_cast<unsigned char>(raw[pos]);
    line += byte < 0x20 && byte != '\t' ? ' ' : raw[pos];
  }
  // Done after the replacement, so that control bytes at the end of the line, now blanks, go as
  // well.
  while (!line.empty() && isBlank(line.back()))
    line.pop_back();
  return line;
}

// The list is read in lines of at most this many bytes.
constexpr std::size_t maxListLine = 198;
const std::string continuationIndent = "     ";

// Takes from `text` what fits in `room` bytes, cut at its last blank there
// when it has one; the blanks at the cut go.
std::string takePiece(std::string& text, std::size_t room) {
  if (text.size() <= room) {
    std::string piece;
    piece.swap(text);
    return piece;
  }
  std::size_t cut = room;
  // The search includes position `room` itself: with room 5, "abcde fgh" has its blank at 5 and
  // still gives the full "abcde".
  const std::size_t blank = text.find_last_of(" \t", room);
  // A blank within the leading indent is no place to cut, as the piece would be empty. Thus the
  // cut is at least 1 when `room` is, each call shortens `text`, and the loop in importedRecord
  // ends.
  if (blank != std::string::npos && blank > text.find_first_not_of(" \t"))
    cut = blank;
  std::string piece = text.substr(0, cut);
  while (!piece.empty() && isBlank(piece.back()))
    piece.pop_back();
  std::size_t rest = cut;
  while (rest < text.size() && isBlank(text[rest]))
    ++rest;
  text.erase(0, rest);
  return piece;
}

}  // namespace

std::vector<std::string> descriptionLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
      end = bytes.size();
    // Each line is cleaned after the split, so an ANSI sequence cannot reach across a line end.
    std::string line = cleanLine(bytes.substr(start, end - start));
    if (line.find_first_not_of(" \t") != std::string::npos)
      lines.push_back(std::move(line));
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
        bytes[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> importedRecord(const std::string& name, std::uint64_t size,
                                        std::uint16_t dosDate,
                                        const std::vector<std::string>& lines) {
  std::vector<std::string> record;
  if (lines.empty())
    return record;
  const std::string head =
      name + " " + std::to_string(size) + " " + dos::dosDateText(dosDate) + " ";
  // Only the first line loses its indent, as it follows the head; the others keep theirs behind
  // the five blanks.
  std::string first = lines[0];
  first.erase(0, first.find_first_not_of(" \t"));
  // The sizes are unsigned, so a head of 198 bytes or more must give 0 here instead of wrapping
  // round. "A.ZIP 1 03-15-91 " has 17 bytes and leaves 181.
  const std::size_t room = head.size() < maxListLine ? maxListLine - head.size() : 0;
  std::string firstPiece = room > 0 ? takePiece(first, room) : std::string();
  // Without text behind it the head goes in without its last blank.
  record.push_back(firstPiece.empty() ? head.substr(0, head.size() - 1) : head + firstPiece);
  const std::size_t continuationRoom = maxListLine - continuationIndent.size();
  // Works on its own copy, which takePiece eats up piece by piece; each piece has 198 - 5 = 193
  // bytes of room. An empty text adds no line.
  auto addContinuation = [&](std::string text) {
    while (!text.empty())
      record.push_back(continuationIndent + takePiece(text, continuationRoom));
  };
  // By now `first` holds only what did not fit behind the head, which may be nothing or, with no
  // room there, the whole line.
  addContinuation(first);
  for (std::size_t i = 1; i < lines.size(); ++i)
    addContinuation(lines[i]);
  return record;
}
