/*
 * Holds a changed archive as an ordered list of pieces, and reads or builds the result from it.
 * Pieces are appended in the order of the new archive, neighbours being merged, so a piece's
 * position is the sum of the sizes before it. CommentedSource finds a range by walking those sums,
 * while `applied` joins the pieces in memory. The helpers at the end limit how much of an archive
 * a reader takes.
 */
#include "archive/formats/format.h"

#include <algorithm>

Result<Bytes> BytesSource::read(uint64_t offset, size_t length) const {
  if (!fits(bytes_.size(), offset, length))
    return failure("damaged archive: read past its end");
  const auto from = bytes_.begin() + static_cast<long>(offset);
  return Bytes(from, from + static_cast<long>(length));
}

uint64_t CommentedArchive::size() const {
  uint64_t total = 0;
  for (const ArchivePart& part : parts)
    total += part.size();
  return total;
}

void CommentedArchive::copy(uint64_t from, uint64_t length) {
  if (length == 0)
    return;
  // copy(0, 100) and then copy(100, 50) leave one piece of 150 bytes; copy(200, 50) after them
  // starts another.
  if (!parts.empty() && parts.back().copied && parts.back().from + parts.back().length == from) {
    parts.back().length += length;
    return;
  }
  ArchivePart part;
  part.copied = true;
  part.from = from;
  part.length = length;
  parts.push_back(std::move(part));
}

void CommentedArchive::add(const Bytes& bytes) {
  if (bytes.empty())
    return;
  if (!parts.empty() && !parts.back().copied) {
    appendBytes(parts.back().bytes, bytes);
    return;
  }
  ArchivePart part;
  part.bytes = bytes;
  parts.push_back(std::move(part));
}

Result<Bytes> CommentedSource::read(uint64_t offset, size_t length) const {
  if (!fits(size(), offset, length))
    return failure("damaged archive: read past its end");
  Bytes out;
  uint64_t at = 0;
  for (const ArchivePart& part : commented_.parts) {
    const uint64_t end = at + part.size();
    // `offset + out.size()` is the next byte wanted, so pieces before the range are passed over
    // and later ones continue it. With 100 copied bytes and 5 new ones, a read of 4 from 98 takes
    // 2 from the end of the first piece and 2 from the start of the second.
    if (out.size() < length && offset + out.size() < end) {
      const uint64_t inPart = offset + out.size() - at;
      const uint64_t taken = std::min<uint64_t>(length - out.size(), part.size() - inPart);
      if (part.copied) {
        Result<Bytes> kept = archive_.read(part.from + inPart, static_cast<size_t>(taken));
        if (!kept)
          return kept;
        appendBytes(out, *kept);
      } else {
        const auto from = part.bytes.begin() + static_cast<long>(inPart);
        out.insert(out.end(), from, from + static_cast<long>(taken));
      }
    }
    at = end;
  }
  return out;
}

Bytes applied(const Bytes& archive, const CommentedArchive& commented) {
  Bytes out;
  for (const ArchivePart& part : commented.parts) {
    if (!part.copied) {
      appendBytes(out, part.bytes);
      continue;
    }
    // The range is not checked, so `commented` must have been made from this same archive.
    const auto from = archive.begin() + static_cast<long>(part.from);
    out.insert(out.end(), from, from + static_cast<long>(part.length));
  }
  return out;
}

Result<Bytes> commentedInMemory(Result<CommentedArchive> (*withComment)(const ArchiveSource&,
                                                                        const Bytes&),
                                const Bytes& archive, const Bytes& comment) {
  // The temporary source need only last for this call, as the result holds offsets and bytes of
  // its own.
  const Result<CommentedArchive> commented = withComment(BytesSource(archive), comment);
  if (!commented)
    return failure(commented.reason());
  return applied(archive, *commented);
}

Bytes commentAsGiven(const Bytes& input) {
  return input;
}

Status HeaderBudget::take(uint64_t bytes) {
  held_ += bytes;
  // Exactly 64 MiB is still taken. A refused amount stays counted.
  if (held_ > kLargestHeaders)
    return failure("its headers pass 64 MiB; not read");
  return success();
}

Result<Bytes> readUpTo(const ArchiveSource& archive, uint64_t offset, uint64_t length) {
  // The offset is brought down to the size first, so the subtraction cannot wrap. In an archive of
  // 100 bytes, 30 from 90 become 10, and 30 from 120 become an empty read at 100.
  const uint64_t left = archive.size() - std::min(offset, archive.size());
  return archive.read(std::min(offset, archive.size()),
                      static_cast<size_t>(std::min(length, left)));
}
