#include "archive/formats/format.h"

#include <algorithm>

Result<Bytes> BytesSource::read(uint64_t offset, size_t length) const {
  if (!fits(bytes_.size(), offset, length))
    return failure("damaged archive: read past its end");
  const auto from = bytes_.begin() + static_cast<long>(offset);
  return Bytes(from, from + static_cast<long>(length));
}

Result<Bytes> CommentedSource::read(uint64_t offset, size_t length) const {
  if (!fits(size(), offset, length))
    return failure("damaged archive: read past its end");
  Bytes out;
  if (offset < commented_.kept) {
    const uint64_t before = std::min<uint64_t>(length, commented_.kept - offset);
    Result<Bytes> kept = archive_.read(offset, static_cast<size_t>(before));
    if (!kept)
      return kept;
    out = std::move(*kept);
  }
  const uint64_t from = std::max(offset, commented_.kept) - commented_.kept;
  const auto tail = commented_.tail.begin() + static_cast<long>(from);
  out.insert(out.end(), tail, tail + static_cast<long>(length - out.size()));
  return out;
}

Bytes applied(const Bytes& archive, const CommentedArchive& commented) {
  Bytes out(archive.begin(), archive.begin() + static_cast<long>(commented.kept));
  appendBytes(out, commented.tail);
  return out;
}

Result<Bytes> readWhole(const ArchiveSource& archive) {
  constexpr uint64_t kLargestWhole = uint64_t{1} << 30;
  if (archive.size() > kLargestWhole)
    return failure("larger than 1 GiB, more than is read whole");
  return archive.read(0, static_cast<size_t>(archive.size()));
}
