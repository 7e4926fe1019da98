// The built-in ZIP archiver (the pkzip stand-in's reader, listing and
// comment writer) on any bytes. The input is a comment and an archive (see
// fuzz_input.h). The program's own way stores the comment's lines in the
// archive as a file and lists it (see builtin_backend.h). On the bytes: a
// refused archive or comment yields no new archive; an accepted one yields
// an archive that the reader takes back with the same members, the new
// comment, and every byte before the comment length as it was.
#include <algorithm>

#include "builtin_backend.h"
#include "fuzz_input.h"
#include "zip_archive.h"

namespace {

bool sameMembers(const std::vector<ZipMember>& a, const std::vector<ZipMember>& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(), [](const ZipMember& x, const ZipMember& y) {
        return x.name == y.name && x.size == y.size && x.packed == y.packed &&
               x.method == y.method && x.date == y.date && x.time == y.time && x.crc == y.crc;
      });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TwoParts parts = splitInput(data, size);
  builtin_fuzz::checkBuiltInArchiver(
      "FUZZ.ZIP", parts, true,
      [](const Bytes& archive, const Bytes& handed) { return setZipComment(archive, handed); },
      [](const Bytes& archive) {
        ZipLayout layout;
        return readZip(archive, layout).empty();
      });
  const Bytes comment = toBytes(parts.first), archive = toBytes(parts.rest);

  ZipLayout before;
  const bool readable = readZip(archive, before).empty();
  require(listZip(archive, "FUZZ.ZIP").ok() == readable,
          "the listing takes exactly what the reader takes");

  const Outcome edited = setZipComment(archive, comment);
  if (!edited.ok()) {
    require(edited.data.empty(), "a refusal carries no archive");
    return 0;
  }
  require(readable, "only a readable archive gets a comment");
  ZipLayout after;
  require(readZip(edited.data, after).empty(), "the commented archive is read back");
  require(after.comment == comment, "the comment read back is the one set");
  require(after.endRecord == before.endRecord, "the same end record is found");
  require(sameMembers(after.members, before.members), "the members are the same");
  const size_t kept = before.endRecord + 20;
  require(
      std::equal(archive.begin(), archive.begin() + static_cast<long>(kept), edited.data.begin()),
      "everything before the comment length stays as it was");
  require(listZip(edited.data, "FUZZ.ZIP").ok(), "the commented archive is listed");

  const Outcome again = setZipComment(edited.data, comment);
  require(again.ok() && again.data == edited.data,
          "setting the same comment again changes nothing");
  return 0;
}
