#include "archive/kinds.h"

#include "archive/formats/format.h"
#include "util/text.h"

namespace {

// What the DOS archivers read in a base name besides an archive's name: a
// leading '-' or '/' as a switch, a leading '@' as a list file, and a '*',
// '?' or '[' as a wildcard that they expand to other archives themselves,
// however the word is quoted.
constexpr Misreadings dosArchivers{"-/@", "*?["};

const ArchiveKind kinds[] = {
    {"ZIP",
     {"pkzip -z ", "", "comment", "tcomment"},
     {"pkzip -v ", "", "", "labelist"},
     statusesOf({0}),
     CommentInput::Whole,
     false,
     "",
     ListingRoute::Direct,
     dosArchivers,
     &zipFormat(),
     ""},
    // ARJ opens the comment file it is named in its -z switch.
    {"ARJ",
     {"arj c ", " -zcomment", "", "tcomment"},
     {"arj v ", "", "", "labelist"},
     statusesOf({0}),
     CommentInput::Whole,
     true,
     "",
     ListingRoute::Direct,
     dosArchivers,
     nullptr,
     "arj"},
    // PAK reads the name of its comment file, behind an at sign.
    {"PAK",
     {"pak h ", "", "VEXtest", "tcomment"},
     {"pak /v ", "", "", "labelist"},
     statusesOf({0}),
     CommentInput::Whole,
     true,
     "@comment\n",
     ListingRoute::Direct,
     dosArchivers,
     &pakFormat(),
     ""},
    // ZOO takes the record without the empty line in front, and lists two
    // columns of its own in front of every line.
    {"ZOO",
     {"zoo -comment ", "", "VEXzoo", "tcomment"},
     {"zoo -l ", "", "", "comment"},
     statusesOf({0}),
     CommentInput::WithoutEmptyLine,
     false,
     "",
     ListingRoute::ThroughComment,
     dosArchivers,
     &zooFormat(),
     ""},
};

}  // namespace

const ArchiveKind* kindOf(const std::string& name) {
  std::string base;
  std::string ext;
  splitBaseExt(name, base, ext);
  for (const ArchiveKind& kind : kinds)
    if (equalsIgnoringAsciiCase(ext, std::string(kind.extension)))
      return &kind;
  return nullptr;
}

std::string commandLine(const FixedLine& line, const std::string& word) {
  return std::string(line.command) + word + std::string(line.words);
}

std::string shownLine(const FixedLine& line, const std::string& word) {
  std::string shown = commandLine(line, word);
  if (!line.input.empty())
    shown += " <" + std::string(line.input);
  return shown + " >" + std::string(line.output);
}
