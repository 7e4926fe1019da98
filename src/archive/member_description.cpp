#include "archive/member_description.h"

#include <algorithm>
#include <optional>

#include "archive/member_readers.h"
#include "util/files.h"
#include "util/json.h"
#include "util/process.h"
#include "util/replace.h"
#include "util/text.h"

namespace {

// ---------------------------------------------------------------------------
// Reading the members

// The listing names only the members that may be a description, so it stays
// small; what is more than this is no listing to trust.
constexpr std::size_t maxListingBytes = 1024 * 1024;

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
  std::string name;            // as listed
  std::optional<double> size;  // as listed
};

// The member when it is a plain file at the top level named `name`.
std::optional<Candidate> candidateIfNamed(const json::Value& entry, const std::string& name) {
  const json::Value* fileName = entry.find("XADFileName");
  const json::Value* index = entry.find("XADIndex");
  if (fileName == nullptr || fileName->kind != json::Value::Kind::String || index == nullptr ||
      index->kind != json::Value::Kind::Number || index->number < 0 ||
      index->number != static_cast<double>(static_cast<long long>(index->number)))
    return std::nullopt;
  if (!equalsIgnoringAsciiCase(fileName->string, name) || isTrue(entry.find("XADIsDirectory")) ||
      isTrue(entry.find("XADIsLink")) || isTrue(entry.find("XADIsResourceFork")))
    return std::nullopt;
  Candidate candidate;
  candidate.index = static_cast<long long>(index->number);
  candidate.name = fileName->string;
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
  for (const char* name : kDescriptionNames)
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
  if (document->find("lsarFormatName") == nullptr) {
    listing.result = MemberDescription::Result::NotAnArchive;
    return listing;
  }
  const json::Value* error = document->find("lsarError");
  const json::Value* contents = document->find("lsarContents");
  const json::Value* properties = document->find("lsarProperties");
  const bool corrupted = properties != nullptr && isTrue(properties->find("XADIsCorrupted"));
  if (run.exitStatus != 0 || isTrue(error) || corrupted || contents == nullptr ||
      contents->kind != json::Value::Kind::Array)
    return listing;
  for (const char* name : kDescriptionNames)
    for (const json::Value& entry : contents->items)
      if (const std::optional<Candidate> candidate = candidateIfNamed(entry, name))
        listing.candidates.push_back(*candidate);
  listing.result = MemberDescription::Result::Found;
  return listing;
}

// Whether the lister finds the member's stored checksum right, for a member
// small enough to be read whole (of a longer one only the start is read).
// What lsar's test found wrong with the member, in its words
// ("wrong_checksum" as "wrong checksum"); empty where it says nothing.
std::string testResultOf(const std::string& output) {
  const std::optional<json::Value> document = json::parse(output);
  const json::Value* contents = document && document->kind == json::Value::Kind::Object
                                    ? document->find("lsarContents")
                                    : nullptr;
  if (contents == nullptr || contents->kind != json::Value::Kind::Array || contents->items.empty())
    return "";
  const json::Value* result = contents->items.front().find("lsarTestResult");
  if (result == nullptr || result->kind != json::Value::Kind::String)
    return "";
  std::string words;
  for (const char c : result->string)
    words += c == '_' ? ' ' : static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return words;
}

// The result where the reader did not run to its end: it is not there, or
// it ran past the time limit.
std::optional<MemberDescription::Result> unfinishedResult(const dos::ProgramResult& run) {
  if (run.outcome == dos::ProgramResult::Outcome::NotFound)
    return MemberDescription::Result::ReaderMissing;
  if (run.outcome == dos::ProgramResult::Outcome::TimedOut)
    return MemberDescription::Result::TimedOut;
  return std::nullopt;
}

struct Test {
  MemberDescription::Result result = MemberDescription::Result::Found;
  std::string reason;
};

Test testMember(const std::string& archive, const Candidate& candidate,
                std::chrono::seconds timeLimit) {
  Test test;
  if (!candidate.size || *candidate.size > static_cast<double>(maxDescriptionBytes))
    return test;
  const dos::ProgramResult run = runOnArchive(
      {"lsar", "-t", "-ja", "-nr", "-i", "--", archiveWord, std::to_string(candidate.index)},
      archive, maxListingBytes, timeLimit);
  if (const std::optional<MemberDescription::Result> unfinished = unfinishedResult(run)) {
    test.result = *unfinished;
  } else if (run.outcome != dos::ProgramResult::Outcome::Exited || run.exitStatus != 0) {
    test.result = MemberDescription::Result::Unreadable;
    const std::string found = testResultOf(run.output);
    test.reason = "lsar finds " + nameAsWritten(candidate.name) + " damaged" +
                  (found.empty() ? "" : " (" + found + ")");
  }
  return test;
}

struct Extraction {
  MemberDescription::Result result = MemberDescription::Result::Unreadable;
  std::string bytes;
};

Extraction extractMember(const std::string& archive, const Candidate& candidate,
                         std::chrono::seconds timeLimit) {
  Extraction extraction;
  const dos::ProgramResult run = runOnArchive(
      {"unar", "-o", "-", "-nr", "-i", "--", archiveWord, std::to_string(candidate.index)}, archive,
      maxDescriptionBytes, timeLimit);
  using Outcome = dos::ProgramResult::Outcome;
  if (const std::optional<MemberDescription::Result> unfinished = unfinishedResult(run)) {
    extraction.result = *unfinished;
    return extraction;
  }
  // A description longer than the limit is taken as far as it was read; a
  // shorter one must come out whole.
  const bool whole = run.outcome == Outcome::Exited && run.exitStatus == 0 &&
                     (!candidate.size || static_cast<double>(run.output.size()) == *candidate.size);
  if (run.outcome == Outcome::Stopped || whole) {
    extraction.result = MemberDescription::Result::Found;
    extraction.bytes = run.output;
  }
  return extraction;
}

}  // namespace

namespace {

// lsar and unar: the listing names the candidates, each tested and then
// unpacked.
MemberDescription readWithLsar(const std::string& name, std::chrono::seconds timeLimit) {
  MemberDescription description;
  const Listing listing = listCandidates(name, timeLimit);
  description.result = listing.result;
  description.program = "lsar";
  if (listing.result == MemberDescription::Result::Unreadable)
    description.reason = "lsar could not list it";
  if (listing.result != MemberDescription::Result::Found)
    return description;
  for (const Candidate& candidate : listing.candidates) {
    description.program = "lsar";
    const Test test = testMember(name, candidate, timeLimit);
    description.result = test.result;
    description.reason = test.reason;
    if (description.result != MemberDescription::Result::Found)
      return description;
    const Extraction extraction = extractMember(name, candidate, timeLimit);
    description.result = extraction.result;
    description.program = "unar";
    if (extraction.result == MemberDescription::Result::Unreadable)
      description.reason = "unar could not unpack " + nameAsWritten(candidate.name);
    if (extraction.result != MemberDescription::Result::Found)
      return description;
    description.lines = descriptionLines(extraction.bytes);
    if (!description.lines.empty())
      return description;
  }
  description.result = MemberDescription::Result::NoDescription;
  return description;
}

using Reader = MemberRead (*)(OwnWorkspace&, const OpenArchive&, std::size_t);

MemberRead readZipOf(OwnWorkspace& workspace, const OpenArchive& archive,
                     std::size_t maxDescription) {
  return readZipMembers(workspace, archive, maxDescription);
}

// The readers of the kind, best first; lsar and unar come after them all.
std::vector<std::pair<const char*, Reader>> readersOf(MemberKind kind) {
  switch (kind) {
    case MemberKind::Zip:
      return {{"the ZIP reader", readZipOf}};
    case MemberKind::Arj:
      return {{"arj", readWithArj}};
    case MemberKind::ArcOrPak:
      return {{"nomarch", readWithNomarch}, {"arc", readWithArc}};
    case MemberKind::Other:
      break;
  }
  return {};
}

// The archive `name` opened to be read, and its first bytes, which tell its
// kind: all that is read of it here.
Result<Bytes> firstBytesOf(OpenArchive& archive, const std::string& name) {
  if (Status opened = archive.open(name, false); !opened)
    return failure(opened.reason());
  return archive.read(
      0, static_cast<std::size_t>(std::min<std::uint64_t>(kKindBytes, archive.size())));
}

MemberDescription fromMembers(const MemberRead& read) {
  MemberDescription description;
  description.result = MemberDescription::Result::NoDescription;
  for (const std::string& member : read.members) {
    description.lines = descriptionLines(member);
    if (!description.lines.empty()) {
      description.result = MemberDescription::Result::Found;
      break;
    }
  }
  return description;
}

}  // namespace

MemberDescription readMemberDescription(const std::string& name, OwnWorkspace& workspace,
                                        bool lsarAvailable) {
  MemberDescription failed;
  failed.result = MemberDescription::Result::NotAnArchive;
  OpenArchive archive;
  const Result<Bytes> first = firstBytesOf(archive, name);
  if (!first) {
    failed.result = MemberDescription::Result::Unreadable;
    failed.reason = first.reason();
    return failed;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(first->data()), first->size());
  for (const auto& [program, reader] : readersOf(memberKindOf(bytes))) {
    const MemberRead read = reader(workspace, archive, maxDescriptionBytes);
    switch (read.result) {
      case MemberRead::Result::Read:
        return fromMembers(read);
      case MemberRead::Result::NotAnArchive:
      case MemberRead::Result::ReaderMissing:
        continue;
      case MemberRead::Result::Unreadable:
        failed.result = MemberDescription::Result::Unreadable;
        break;
      case MemberRead::Result::TimedOut:
        failed.result = MemberDescription::Result::TimedOut;
        break;
    }
    failed.reason = read.reason;
    failed.program = program;
  }
  if (!lsarAvailable) {
    if (failed.result == MemberDescription::Result::NotAnArchive)
      failed.result = MemberDescription::Result::ReaderMissing;
    return failed;
  }
  MemberDescription description = readWithLsar(name, workspace.timeLimit());
  const bool lsarTried = description.result != MemberDescription::Result::ReaderMissing &&
                         description.result != MemberDescription::Result::NotAnArchive;
  // A reader that refused the archive before lsar had its say: its reason
  // stands where lsar did not try.
  if (lsarTried || failed.result == MemberDescription::Result::NotAnArchive)
    return description;
  return failed;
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

// The length of a pipe colour code "|00" to "|23" at `pos`; 0 when none
// starts there.
std::size_t pipeCodeLength(std::string_view line, std::size_t pos) {
  if (line[pos] != '|' || pos + 2 >= line.size())
    return 0;
  const char tens = line[pos + 1];
  const char ones = line[pos + 2];
  if (tens < '0' || tens > '2' || ones < '0' || ones > '9' || (tens == '2' && ones > '3'))
    return 0;
  return 3;
}

// The line with its ANSI sequences and pipe codes dropped, its other control
// bytes but tab made blanks.
std::string withoutCodes(std::string_view raw) {
  std::string line;
  for (std::size_t pos = 0; pos < raw.size(); ++pos) {
    std::size_t length = ansiSequenceLength(raw, pos);
    if (length == 0)
      length = pipeCodeLength(raw, pos);
    if (length != 0) {
      pos += length - 1;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(raw[pos]);
    line += byte < 0x20 && byte != '\t' ? ' ' : raw[pos];
  }
  return line;
}

// The length of the UTF-8 sequence of two to four bytes at `pos` (its code
// point in `codePoint`); 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos, char32_t& codePoint) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (pos + length > text.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80)
      return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  codePoint = value;
  return length;
}

// A text is taken for UTF-8 when it holds bytes from 0x80 up and all of them
// are in whole UTF-8 sequences; any other is code page 437.
bool isUtf8(std::string_view text) {
  bool multibyte = false;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (static_cast<unsigned char>(text[pos]) < 0x80)
      continue;
    char32_t codePoint = 0;
    const std::size_t length = utf8SequenceLength(text, pos, codePoint);
    if (length == 0)
      return false;
    multibyte = true;
    pos += length - 1;
  }
  return multibyte;
}

// The box-drawing characters of code page 437, 0xB0 to 0xDF, as Unicode
// has them.
constexpr char16_t boxDrawingCodePoints[] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};

// The length of the box-drawing character at `pos`, in the text's encoding;
// 0 when there is none.
std::size_t boxCharacterLength(std::string_view line, std::size_t pos, bool utf8) {
  const unsigned char byte = static_cast<unsigned char>(line[pos]);
  if (!utf8)
    return byte >= 0xB0 && byte <= 0xDF ? 1 : 0;
  char32_t codePoint = 0;
  const std::size_t length = utf8SequenceLength(line, pos, codePoint);
  if (length == 0)
    return 0;
  for (const char16_t box : boxDrawingCodePoints)
    if (codePoint == box)
      return length;
  return 0;
}

// Where the run of blanks and box-drawing characters at the line's start
// ends, when it holds any box-drawing character; 0 otherwise.
std::size_t leadingFrameEnd(std::string_view line, bool utf8) {
  bool framed = false;
  std::size_t pos = 0;
  while (pos < line.size()) {
    if (isBlank(line[pos])) {
      ++pos;
    } else if (const std::size_t length = boxCharacterLength(line, pos, utf8)) {
      framed = true;
      pos += length;
    } else {
      break;
    }
  }
  return framed ? pos : 0;
}

// Where the run of blanks and box-drawing characters at the line's end
// begins (blanks alone included).
std::size_t trailingFrameStart(std::string_view line, bool utf8) {
  // The characters are found from the front, so that a UTF-8 sequence is
  // never taken apart.
  std::size_t frameStart = 0;
  bool inFrame = true;
  for (std::size_t pos = 0; pos < line.size();) {
    std::size_t length = isBlank(line[pos]) ? 1 : boxCharacterLength(line, pos, utf8);
    const bool frames = length != 0;
    if (!frames) {
      char32_t codePoint = 0;
      length = utf8 ? std::max<std::size_t>(utf8SequenceLength(line, pos, codePoint), 1) : 1;
    }
    if (frames && !inFrame)
      frameStart = pos;
    else if (!frames)
      frameStart = pos + length;
    inFrame = frames;
    pos += length;
  }
  return frameStart;
}

// A line as a record takes it: codes dropped, the frame of box-drawing
// characters around it taken off, trailing blanks cut.
std::string cleanLine(std::string_view raw, bool utf8) {
  std::string line = withoutCodes(raw);
  line.resize(trailingFrameStart(line, utf8));
  line.erase(0, leadingFrameEnd(line, utf8));
  return line;
}

// The text up to a Ctrl-Z, which ends a DOS text and stands before a SAUCE
// record; and without a SAUCE record that ends the text with no Ctrl-Z
// before it.
std::string_view textBeforeEnd(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  constexpr std::size_t sauceSize = 128;
  if (bytes.size() >= sauceSize && bytes.substr(bytes.size() - sauceSize, 7) == "SAUCE00")
    bytes.remove_suffix(sauceSize);
  return bytes;
}

// The list is read in lines of at most this many bytes.
constexpr std::size_t maxListLine = 198;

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
  bytes = textBeforeEnd(bytes);
  const bool utf8 = isUtf8(bytes);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
      end = bytes.size();
    std::string line = cleanLine(bytes.substr(start, end - start), utf8);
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
                                        const std::vector<std::string>& lines,
                                        const RecordShape& shape) {
  std::vector<std::string> record;
  if (lines.empty())
    return record;
  const std::string head =
      shape.sizeAndDate ? name + " " + std::to_string(size) + " " + dos::dosDateText(dosDate) + " "
                        : name + " ";
  const std::string& continuationIndent = shape.continuationIndent;
  std::string first = lines[0];
  first.erase(0, first.find_first_not_of(" \t"));
  const std::size_t room = head.size() < maxListLine ? maxListLine - head.size() : 0;
  std::string firstPiece = room > 0 ? takePiece(first, room) : std::string();
  record.push_back(firstPiece.empty() ? head.substr(0, head.size() - 1) : head + firstPiece);
  const std::size_t continuationRoom =
      maxListLine - std::min(continuationIndent.size(), maxListLine - 1);
  auto addContinuation = [&](std::string text) {
    while (!text.empty())
      record.push_back(continuationIndent + takePiece(text, continuationRoom));
  };
  addContinuation(first);
  for (std::size_t i = 1; i < lines.size(); ++i)
    addContinuation(lines[i]);
  return record;
}
