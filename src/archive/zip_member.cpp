/*
 * Reads the start or the whole of one ZIP member, going from its directory entry to the local
 * header and on to the data. What the entry alone can rule out is refused before the archive is
 * read, and each range is checked against the archive's size before it is asked for. Stored data
 * is taken as it is, deflated data goes through inflateInto(). Size and CRC-32 are checked only
 * when the member fits the caller's limit.
 */
#include "archive/zip_member.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kLocalHeaderSize = 30;

// Goes from the highest byte down, so 50 4B 03 04 gives 0x04034b50. The caller sees to it that the
// bytes are there; `count` is at most 4, as the value holds 32 bits.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// Inflates raw deflate data into at most `limit` bytes; whether the stream
// ended (a member cut at the limit has not).
Result<bool> inflateInto(std::string_view packed, std::size_t limit, std::string& out) {
  z_stream stream{};
  // Negative window bits make zlib expect bare deflate data without its own header and checksum,
  // which is how ZIP holds it.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
    return failure("zlib could not be set up");
  out.resize(limit);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  // zlib counts in 32 bits: the input and output are handed on in pieces.
  constexpr std::size_t piece = std::numeric_limits<uInt>::max();
  std::size_t inLeft = packed.size();
  std::size_t outLeft = limit;
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_in == 0 && inLeft > 0) {
      stream.avail_in = static_cast<uInt>(std::min(inLeft, piece));
      inLeft -= stream.avail_in;
    }
    if (stream.avail_out == 0 && outLeft > 0) {
      stream.avail_out = static_cast<uInt>(std::min(outLeft, piece));
      outLeft -= stream.avail_out;
    }
    // The output is full and no end was seen. The status is still Z_OK, so this comes out as
    // false, not as a failure.
    if (stream.avail_out == 0)
      break;
    const uInt inBefore = stream.avail_in;
    const uInt outBefore = stream.avail_out;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && inLeft == 0)
      break;
    // A round that neither took input nor gave output would repeat for ever.
    if (status == Z_OK && inBefore == stream.avail_in && outBefore == stream.avail_out)
      break;
  }
  // The unused room is what was never handed to zlib plus what it left of the last piece.
  out.resize(limit - outLeft - stream.avail_out);
  inflateEnd(&stream);
  if (status == Z_STREAM_END)
    return true;
  // Z_BUF_ERROR says only that zlib could not go on, not that the data is bad; the size check
  // below turns it into "ends too soon".
  if (status != Z_OK && status != Z_BUF_ERROR)
    return failure("its deflated data is damaged");
  if (out.size() < limit)
    return failure("its deflated data ends too soon");
  return false;
}

}  // namespace

Result<std::string> zipMemberBytes(const ArchiveSource& archive, const ZipEntry& entry,
                                   std::size_t limit) {
  if ((entry.flags & 1) != 0)
    return failure("it is encrypted");
  if (entry.method != 0 && entry.method != 8)
    return failure("it is packed with method " + std::to_string(entry.method) +
                   ", which is not read here");
  // Deflated data is read in one go, so this also bounds the memory it takes.
  if (entry.packed > kLargestPackedMember)
    return failure("it takes " + std::to_string(entry.packed) +
                   " bytes packed, more than the 16 MiB a description is read from");
  if (!fits(archive.size(), entry.localHeader, kLocalHeaderSize))
    return failure("its local header lies outside the archive");
  const Result<Bytes> read = archive.read(entry.localHeader, kLocalHeaderSize);
  if (!read)
    return failure(read.reason());
  const std::string_view header(reinterpret_cast<const char*>(read->data()), read->size());
  if (littleEndian(header, 0, 4) != kLocalSignature)
    return failure("its local header is damaged");
  // Both lengths come from the local header, whose extra field may differ from the one in the
  // central directory. A header at 13 with an 11-byte name and 4 extra bytes puts the data at 13 +
  // 30 + 11 + 4 = 58.
  const std::uint64_t dataStart = entry.localHeader + kLocalHeaderSize +
                                  littleEndian(header, 26, 2) + littleEndian(header, 28, 2);
  if (!fits(archive.size(), dataStart, entry.packed))
    return failure("its data reaches past the end of the archive");
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, limit));
  const bool whole = entry.size <= limit;
  if (entry.method == 0 && entry.packed != entry.size)
    return failure("its stored size and size differ");
  // A stored member is read only as far as it is taken.
  const Result<Bytes> data =
      archive.read(dataStart, entry.method == 0 ? wanted : static_cast<std::size_t>(entry.packed));
  if (!data)
    return failure(data.reason());
  const std::string_view packed(reinterpret_cast<const char*>(data->data()), data->size());
  std::string bytes;
  if (entry.method == 0) {
    bytes.assign(packed);
  } else {
    // One byte more than the size tells a member longer than it says.
    Result<bool> ended = inflateInto(packed, whole ? wanted + 1 : wanted, bytes);
    if (!ended)
      return failure(ended.reason());
    // The spare byte matters for an empty member too: with room for 0 bytes inflateInto() would
    // stop before seeing the stream end, and the member would be refused here.
    if (whole && (!*ended || bytes.size() != entry.size))
      return failure("its size is not the one its entry gives");
  }
  // The CRC-32 covers the whole member, so a start cut at the limit cannot be checked against it.
  if (whole) {
    const uLong crc =
        crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    if (crc != entry.crc)
      return failure("its CRC-32 does not match");
  }
  return bytes;
}

Result<std::string> zipMemberBytes(std::string_view archive, const ZipEntry& entry,
                                   std::size_t limit) {
  // Copies the whole archive, so this overload costs its size in memory again.
  const Bytes bytes(archive.begin(), archive.end());
  return zipMemberBytes(BytesSource(bytes), entry, limit);
}
