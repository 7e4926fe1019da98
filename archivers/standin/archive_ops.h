// What the stand-in archivers do to an archive, for the stand-in programs
// and for the program, which calls it in-process: the comment stored from
// what the archiver's command line gives it, and the listing.
#pragma once

#include <string>

#include "bytes.h"
#include "util/replace.h"

enum class ArchiveFormat { Zip, Pak, Zoo };

// The comment that `input` gives: pkzip -z and pak h take it as it is (pak
// after its "@FILE" indirection), zoo -comment up to its end, a line "/end"
// or a Ctrl-Z, with LF line ends.
Bytes commentFromInput(ArchiveFormat format, const Bytes& input);

// Sets the comment of the archive at `path` (a name already found): opened
// for change (only a regular file, never through a link, never a read-only
// one), changed in nothing but the comment, and replaced as a whole with its
// mode, owner, group, attributes and links kept; one that holds that
// comment already is left as it is. An error message, or empty; the archive
// is unchanged when it is refused. `note` is told of the new file made
// beside the archive before it takes the archive's place.
std::string setCommentAt(ArchiveFormat format, const std::string& path, const Bytes& comment,
                         const dos::NewFileNote& note = {});

// The listing of the archive at `path`, which names it as `shownName`, with
// its comment as lines of their own; or an error message.
Outcome listingAt(ArchiveFormat format, const std::string& path, const std::string& shownName);
