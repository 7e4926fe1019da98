// The built-in ZOO archiver (archive/formats/zoo.cpp: its reader, check,
// listing and comment writer) on any bytes. The input is a comment and an archive (see
// fuzz_input.h). The program's own way stores the comment's lines in the
// archive as a file and lists it (see builtin_backend.h). On the bytes: a
// refused archive
// yields no new archive; an accepted one yields an archive that the reader
// takes back with the same entries and the new comment on the first live
// member, and every byte before that comment as it was but the fields
// that point to it.
#include <algorithm>

#include "archive/formats/zoo.h"
#include "builtin_backend.h"
#include "fuzz_input.h"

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
      [](const Bytes& archive) { return readZoo(archive).ok(); });
  const Bytes comment = toBytes(parts.first), archive = toBytes(parts.rest);
  checkCommentInput(comment);

  const Result<ZooLayout> read = readZoo(archive);
  const bool readable = read.ok();
  require(listZoo(archive, "FUZZ.ZOO").ok() == readable,
          "the listing takes exactly what the reader takes");

  const Result<Bytes> edited = setZooComment(archive, comment);
  const bool checked = zooFormat().check(BytesSource(archive)).ok();
  require(!checked || readable, "the check takes only what the reader takes");
  require(checked || !edited.ok(), "the writer takes only what the check takes");
  require(!checked || comment.size() > kZooMaxComment || edited.ok(),
          "what the check takes gets any comment that fits");
  if (!edited.ok()) {
    require(!edited.reason().empty(), "a refusal gives its reason");
    return 0;
  }
  require(readable, "only a readable archive gets a comment");
  const ZooLayout& before = *read;
  const Result<ZooLayout> readBack = readZoo(*edited);
  require(readBack.ok(), "the commented archive is read back");
  const ZooLayout& after = *readBack;
  require(after.entries.size() == before.entries.size(), "the same number of entries");
  const ZooEntry* live = nullptr;
  for (size_t i = 0; i < before.entries.size(); ++i) {
    require(sameEntry(before.entries[i], after.entries[i]),
            "every entry is the same apart from its comment");
    if (!live && !after.entries[i].deleted)
      live = &after.entries[i];
  }
  require(live && commentOf(*edited, *live) == comment,
          "the first live member has the new comment");
  require(edited->size() >= comment.size() && edited->size() - comment.size() <= archive.size(),
          "the new comment is all that is added");
  const size_t kept = edited->size() - comment.size();
  for (size_t i = 0; i < kept; ++i)
    require((*edited)[i] == archive[i] || inChangedFields(*live, i),
            "every byte before the comment stays, but the comment fields and the entry's CRC");
  require(listZoo(*edited, "FUZZ.ZOO").ok(), "the commented archive is listed");

  const Result<Bytes> again = setZooComment(*edited, comment);
  require(again.ok() && *again == *edited, "setting the same comment again changes nothing");
  return 0;
}
