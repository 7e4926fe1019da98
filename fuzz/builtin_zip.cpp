// The built-in ZIP archiver (archive/formats/zip.cpp: its reader, check,
// listing and comment writer) on any bytes. The input is a comment and an archive (see
// fuzz_input.h). The program's own way stores the comment's lines in the
// archive as a file and lists it (see builtin_backend.h). On the bytes: a
// refused archive or comment yields no new archive; an accepted one yields
// an archive that the reader takes back with the same members, the new
// comment, and every byte before the comment length as it was.
#include <algorithm>

#include "archive/formats/zip.h"
#include "builtin_backend.h"
#include "fuzz_input.h"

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
      [](const Bytes& archive) { return readZip(archive).ok(); });
  const Bytes comment = toBytes(parts.first), archive = toBytes(parts.rest);

  const Result<ZipLayout> read = readZip(archive);
  const bool readable = read.ok();
  require(listZip(archive, "FUZZ.ZIP").ok() == readable,
          "the listing takes exactly what the reader takes");
  require(zipFormat().check(BytesSource(archive)).ok() == readable,
          "the check takes exactly what the reader takes");

  const Result<Bytes> edited = setZipComment(archive, comment);
  if (!edited.ok()) {
    require(!edited.reason().empty(), "a refusal gives its reason");
    return 0;
  }
  require(readable, "only a readable archive gets a comment");
  const ZipLayout& before = *read;
  const Result<ZipLayout> readBack = readZip(*edited);
  require(readBack.ok(), "the commented archive is read back");
  const ZipLayout& after = *readBack;
  require(after.comment == comment, "the comment read back is the one set");
  require(after.endRecord == before.endRecord, "the same end record is found");
  require(sameMembers(after.members, before.members), "the members are the same");
  const size_t kept = before.endRecord + 20;
  require(std::equal(archive.begin(), archive.begin() + static_cast<long>(kept), edited->begin()),
          "everything before the comment length stays as it was");
  require(listZip(*edited, "FUZZ.ZIP").ok(), "the commented archive is listed");

  const Result<Bytes> again = setZipComment(*edited, comment);
  require(again.ok() && *again == *edited, "setting the same comment again changes nothing");
  return 0;
}
