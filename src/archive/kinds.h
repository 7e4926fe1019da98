// The archive kinds, one row each. Everything the run knows of a kind is
// read from its row: the extension that names it, the command lines of its
// archiver on PATH with their scratch files and the statuses that mean
// success, how its listing reaches "labelist", the base names its archiver
// would misread, and the backend of the program's own way. Adding a kind is
// adding a row and its backend.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

struct OwnBackend;

// What the archiver is given of the record.
enum class CommentInput {
  Whole,             // "comment" whole: an empty line, then the record
  WithoutEmptyLine,  // the record alone
};

// Where the listing command writes, and how that becomes "labelist".
enum class ListingRoute {
  Direct,          // into "labelist"
  ThroughComment,  // into "comment"; its first line dropped, and two columns of
                   // every piece of at most 199 characters
};

// Base names the archiver takes for something other than its archive, so
// that they cannot stand in its command line however they are quoted.
struct Misreadings {
  std::string_view leading;   // a first character it reads as a switch or a list file
  std::string_view anywhere;  // characters it expands to other archives
};

struct ArchiveKind {
  std::string_view extension;  // compared without regard to letter case
  // The command lines of the outside way: the base name stands between the
  // two pieces of each.
  std::string_view commentCommand;
  std::string_view commentRedirections;
  std::string_view listingCommand;
  std::string_view listingRedirections;
  std::uint32_t successStatuses;  // bit N: exit status N means success
  CommentInput commentInput;
  // A file that the comment command line reads besides "comment" (empty for
  // none), and what it holds: `extraInputText`, or where that is empty what
  // `commentInput` gives.
  std::string_view extraInput;
  std::string_view extraInputText;
  ListingRoute listingRoute;
  Misreadings misreadings;
  const OwnBackend& backend;  // the program's own way with the kind
};

// The bits of `successStatuses` for a list of statuses (each 0 to 31).
constexpr std::uint32_t statusesOf(std::initializer_list<int> statuses) {
  std::uint32_t bits = 0;
  for (const int status : statuses)
    bits |= std::uint32_t{1} << status;
  return bits;
}

inline bool meansSuccess(const ArchiveKind& kind, int status) {
  return status >= 0 && status < 32 && (kind.successStatuses & (std::uint32_t{1} << status)) != 0;
}

// The kind that a file's name gives by its extension (the part after its
// last dot); none for a name that is no archive of a known kind.
const ArchiveKind* kindOf(const std::string& name);

// The names of the scratch files the comment command line uses: "comment",
// "tcomment" and the extra input of the row.
constexpr std::string_view commentFileName = "comment";
constexpr std::string_view commentOutputName = "tcomment";
constexpr std::string_view listingFileName = "labelist";
