// The bytes of an archive kind that the program reads and writes itself:
// one format a file (zip.cpp, pak.cpp, zoo.cpp), each behind this one
// interface, which the kind's row in archive/kinds.cpp points to. The
// formats read an archive a range at a time (archive_file.h opens and
// replaces the file), only its headers, never whole, and a comment leaves
// the archive's other bytes to be copied as they are; each reads the
// archive through one reader of its own (readZip, readPak, readZoo), which
// its check, listing and writer share.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/formats/bytes.h"
#include "util/result.h"

// An archive's bytes, read a range at a time: the file itself
// (archive_file.h), or bytes in memory.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual uint64_t size() const = 0;
  // The `length` bytes from `offset`, which lie inside the archive; refused
  // when they cannot be read.
  virtual Result<Bytes> read(uint64_t offset, size_t length) const = 0;
};

// An archive held in memory.
class BytesSource : public ArchiveSource {
 public:
  explicit BytesSource(const Bytes& bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  Result<Bytes> read(uint64_t offset, size_t length) const override;

 private:
  const Bytes& bytes_;
};

// The archive as a comment leaves it: pieces in order, each a range of the
// archive's own bytes (copied in blocks when it is written) or new bytes
// made in memory: the unchanged prefix, the changed records, and what
// follows them copied again.
struct ArchivePart {
  bool copied = false;
  uint64_t from = 0;    // copied: where in the archive
  uint64_t length = 0;  // copied: how many bytes
  Bytes bytes;          // new: the bytes
  uint64_t size() const { return copied ? length : bytes.size(); }
};

struct CommentedArchive {
  std::vector<ArchivePart> parts;
  uint64_t size() const;
  // Appends the archive's `length` bytes from `from`, or new bytes; a piece
  // that goes on where the last one ends joins it.
  void copy(uint64_t from, uint64_t length);
  void add(const Bytes& bytes);
};

// The archive as `commented` would leave it, read without being made.
class CommentedSource : public ArchiveSource {
 public:
  CommentedSource(const ArchiveSource& archive, const CommentedArchive& commented)
      : archive_(archive), commented_(commented) {}
  uint64_t size() const override { return commented_.size(); }
  Result<Bytes> read(uint64_t offset, size_t length) const override;

 private:
  const ArchiveSource& archive_;
  const CommentedArchive& commented_;
};

// The bytes of `archive` once `commented` is applied to them.
Bytes applied(const Bytes& archive, const CommentedArchive& commented);
// The archive in memory with `comment` as its comment, as `withComment` (a
// format's) makes it; or why it is refused.
Result<Bytes> commentedInMemory(Result<CommentedArchive> (*withComment)(const ArchiveSource&,
                                                                        const Bytes&),
                                const Bytes& archive, const Bytes& comment);

// The most of an archive's headers (its directory, its members' headers,
// its comments) that a format's reader holds; an archive with more is
// refused.
constexpr uint64_t kLargestHeaders = uint64_t{64} << 20;

// What a reader holds of an archive's headers, counted against
// kLargestHeaders.
class HeaderBudget {
 public:
  // Counts `bytes` more; refused once they pass the limit.
  Status take(uint64_t bytes);

 private:
  uint64_t held_ = 0;
};

// The archive's bytes from `offset`, up to `length` of them: fewer where it
// ends sooner, none past its end.
Result<Bytes> readUpTo(const ArchiveSource& archive, uint64_t offset, uint64_t length);

struct ArchiveFormat {
  // The kind as the program names it: "ZIP".
  std::string_view name;
  // Whether the built-in code takes `archive` for its comment, reading
  // only: success, or the reason it refuses the archive (damaged, not of
  // the kind, no member to comment on). A comment of its own may still be
  // refused (see withComment).
  Status (*check)(const ArchiveSource& archive);
  // The archive with `comment` as its comment, changed in nothing else; or
  // why the archive or the comment is refused.
  Result<CommentedArchive> (*withComment)(const ArchiveSource& archive, const Bytes& comment);
  // The verbose listing of the archive, which names it as `shownName`, with
  // its comment as lines of their own.
  Result<Bytes> (*listing)(const ArchiveSource& archive, const std::string& shownName);
  // The comment that the kind's archiver makes of what its comment command
  // is given on standard input.
  Bytes (*commentFromInput)(const Bytes& input);
};

// What a format's check says of a read of the archive: success, or its
// reason.
template <typename Layout>
Status readStatus(const Result<Layout>& read) {
  return read ? success() : failure(read.reason());
}

// The comment of a kind whose archiver stores what it is given as it is.
Bytes commentAsGiven(const Bytes& input);

// The formats, one for each kind the program reads itself.
const ArchiveFormat& zipFormat();
const ArchiveFormat& pakFormat();
const ArchiveFormat& zooFormat();
