// The built-in ZOO archiver (the zoo stand-in's reader, listing and comment
// writer) on any bytes. The input is a comment and an archive (see
// fuzz_input.h). The program's own way stores the comment's lines in the
// archive as a file and lists it (see builtin_backend.h). On the bytes: a
// refused archive
// yields no new archive; an accepted one yields an archive that the reader
// takes back with the same entries and the new comment on the first live
// member, and every byte before that comment as it was but the fields
// that point to it.
#include <algorithm>

#include "builtin_backend.h"
#include "fuzz_input.h"
#include "zoo_archive.h"

namespace {

Bytes commentOf(const Bytes& archive, const ZooEntry& e) {
  if (e.commentSize == 0)
    return Bytes();
  return Bytes(archive.begin() + static_cast<long>(e.commentPos),
               archive.begin() + static_cast<long>(e.commentPos + e.commentSize));
}

// The fields that setting the comment rewrites: its offset and length, and
// the CRC of a long entry.
bool inChangedFields(const ZooEntry& e, size_t pos) {
  const size_t at = pos - e.pos;
  return pos >= e.pos && ((at >= 32 && at < 38) || (e.type == 2 && at >= 54 && at < 56));
}

bool sameEntry(const ZooEntry& x, const ZooEntry& y) {
  return x.pos == y.pos && x.length == y.length && x.type == y.type && x.method == y.method &&
         x.dataPos == y.dataPos && x.size == y.size && x.packed == y.packed && x.date == y.date &&
         x.time == y.time && x.deleted == y.deleted && x.name == y.name;
}

void checkCommentInput(const Bytes& input) {
  const Bytes comment = zooCommentFromInput(input);
  require(comment.size() <= input.size(), "the comment is no longer than its input");
  require(std::find(comment.begin(), comment.end(), 0x1A) == comment.end(),
          "Ctrl-Z ends the input");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TwoParts parts = splitInput(data, size);
  builtin_fuzz::checkBuiltInArchiver(
      "FUZZ.ZOO", parts, false,
      [](const Bytes& archive, const Bytes& handed) {
        return setZooComment(archive, zooCommentFromInput(handed));
      },
      [](const Bytes& archive) {
        ZooLayout layout;
        return readZoo(archive, layout).empty();
      });
  const Bytes comment = toBytes(parts.first), archive = toBytes(parts.rest);
  checkCommentInput(comment);

  ZooLayout before;
  const bool readable = readZoo(archive, before).empty();
  require(listZoo(archive, "FUZZ.ZOO").ok() == readable,
          "the listing takes exactly what the reader takes");

  const Outcome edited = setZooComment(archive, comment);
  if (!edited.ok()) {
    require(edited.data.empty(), "a refusal carries no archive");
    return 0;
  }
  require(readable, "only a readable archive gets a comment");
  ZooLayout after;
  require(readZoo(edited.data, after).empty(), "the commented archive is read back");
  require(after.entries.size() == before.entries.size(), "the same number of entries");
  const ZooEntry* live = nullptr;
  for (size_t i = 0; i < before.entries.size(); ++i) {
    require(sameEntry(before.entries[i], after.entries[i]),
            "every entry is the same apart from its comment");
    if (!live && !after.entries[i].deleted)
      live = &after.entries[i];
  }
  require(live && commentOf(edited.data, *live) == comment,
          "the first live member has the new comment");
  require(
      edited.data.size() >= comment.size() && edited.data.size() - comment.size() <= archive.size(),
      "the new comment is all that is added");
  const size_t kept = edited.data.size() - comment.size();
  for (size_t i = 0; i < kept; ++i)
    require(edited.data[i] == archive[i] || inChangedFields(*live, i),
            "every byte before the comment stays, but the comment fields and the entry's CRC");
  require(listZoo(edited.data, "FUZZ.ZOO").ok(), "the commented archive is listed");

  const Outcome again = setZooComment(edited.data, comment);
  require(again.ok() && again.data == edited.data,
          "setting the same comment again changes nothing");
  return 0;
}
