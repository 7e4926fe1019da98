// The readers of an archive's description members besides lsar and unar:
// arj for ARJ archives, and nomarch or arc for ARC and PAK archives, each
// started directly on a private copy of the archive under a fixed name,
// and the program's own ZIP reader. What kind an archive is is read from
// its first bytes, never from its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "archive/formats/archive_file.h"
#include "archive/own_way.h"

// The kinds whose members have a reader of their own, told by the
// archive's first kKindBytes bytes.
enum class MemberKind { Zip, Arj, ArcOrPak, Other };
constexpr std::size_t kKindBytes = 4;
MemberKind memberKindOf(std::string_view firstBytes);

// What a reader made of an archive.
struct MemberRead {
  enum class Result {
    Read,           // `members` holds what it read
    NotAnArchive,   // not an archive of its kind
    Unreadable,     // it could not read the archive or a member (`reason`)
    ReaderMissing,  // the program is not on PATH
    TimedOut,       // the program ran longer than its time limit
  };
  Result result = Result::Unreadable;
  // The first member at the top level named FILE_ID.DIZ, DESC.SDI and
  // FILE_ID.ANS (letter case ignored), in that order, each up to
  // maxDescription bytes; those the archive does not hold are left out.
  std::vector<std::string> members;
  std::string reason;  // why not, as one line naming the reader
};

// The names of the description members, in the order they are taken.
inline constexpr const char* kDescriptionNames[3] = {"FILE_ID.DIZ", "DESC.SDI", "FILE_ID.ANS"};

// Of the member names listed, the indexes of the description members as
// MemberRead::members holds them: a name with a directory part is not at
// the top level.
std::vector<std::size_t> descriptionMembers(const std::vector<std::string>& names);

// The program's own ZIP reader: the end record and the central directory
// (readZip, formats/zip.h), and the members where their local headers stand
// (zip_member.h), all read by range.
MemberRead readZipMembers(OwnWorkspace& workspace, const ArchiveSource& archive,
                          std::size_t maxDescription);
// The programs, each on a private copy of the archive, copied a block at a
// time.
MemberRead readWithArj(OwnWorkspace& workspace, const OpenArchive& archive,
                       std::size_t maxDescription);
MemberRead readWithNomarch(OwnWorkspace& workspace, const OpenArchive& archive,
                           std::size_t maxDescription);
MemberRead readWithArc(OwnWorkspace& workspace, const OpenArchive& archive,
                       std::size_t maxDescription);
