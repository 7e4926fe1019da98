// The built-in PAK archiver (archive/formats/pak.cpp: its reader, check,
// listing and remark writer) on any bytes. The input is a remark and an archive (see
// fuzz_input.h). The program's own way stores the remark's lines in the
// archive as a file and lists it (see builtin_backend.h). On the bytes: a
// refused archive
// yields no new archive; an accepted one yields an archive that the reader
// takes back with the same members, the new remark, the other extended
// records, and every byte up to the end marker as it was.
#include <algorithm>

#include "archive/formats/pak.h"
#include "builtin_backend.h"
#include "fuzz_input.h"

namespace {

bool sameMembers(const std::vector<ArcMember>& a, const std::vector<ArcMember>& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(), [](const ArcMember& x, const ArcMember& y) {
        return x.name == y.name && x.method == y.method && x.size == y.size &&
               x.packed == y.packed && x.date == y.date && x.time == y.time && x.crc == y.crc;
      });
}

bool isRemark(const PakRecord& r) {
  return r.type == 1 && r.file == 0;
}

// The extended records other than the remark, each as its bytes.
std::vector<Bytes> otherRecords(const Bytes& archive, const PakLayout& layout) {
  std::vector<Bytes> records;
  for (const PakRecord& r : layout.records)
    if (!isRemark(r))
      records.emplace_back(archive.begin() + static_cast<long>(r.start),
                           archive.begin() + static_cast<long>(r.end));
  return records;
}

Bytes tailOf(const Bytes& archive, const PakLayout& layout) {
  return Bytes(archive.begin() + static_cast<long>(layout.tail), archive.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TwoParts parts = splitInput(data, size);
  builtin_fuzz::checkBuiltInArchiver(
      "FUZZ.PAK", parts, true,
      [](const Bytes& archive, const Bytes& handed) { return setPakRemark(archive, handed); },
      [](const Bytes& archive) { return readPak(archive).ok(); });
  const Bytes remark = toBytes(parts.first), archive = toBytes(parts.rest);

  const Result<PakLayout> read = readPak(archive);
  const bool readable = read.ok();
  require(listPak(archive, "FUZZ.PAK").ok() == readable,
          "the listing takes exactly what the reader takes");
  require(pakFormat().check(BytesSource(archive)).ok() == readable,
          "the check takes exactly what the reader takes");

  const Result<Bytes> edited = setPakRemark(archive, remark);
  if (!edited.ok()) {
    require(!edited.reason().empty(), "a refusal gives its reason");
    require(!readable, "a readable archive takes any remark");
    return 0;
  }
  require(readable, "only a readable archive gets a remark");
  const PakLayout& before = *read;
  const Result<PakLayout> readBack = readPak(*edited);
  require(readBack.ok(), "the archive with the remark is read back");
  const PakLayout& after = *readBack;
  require(after.remark == remark, "the remark read back is the one set");
  require(sameMembers(after.members, before.members), "the members are the same");
  require(after.endMarker == before.endMarker, "the end marker stays where it was");
  const size_t kept = before.endMarker + 2;
  require(std::equal(archive.begin(), archive.begin() + static_cast<long>(kept), edited->begin()),
          "everything up to the end marker stays as it was");
  require(otherRecords(*edited, after) == otherRecords(archive, before),
          "the other records are kept");
  require(tailOf(*edited, after) == tailOf(archive, before), "what follows the records is kept");
  require(listPak(*edited, "FUZZ.PAK").ok(), "the archive with the remark is listed");

  const Result<Bytes> again = setPakRemark(*edited, remark);
  require(again.ok() && *again == *edited, "setting the same remark again changes nothing");
  return 0;
}
