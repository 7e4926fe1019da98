// The bytes of an archive kind that the program reads and writes itself:
// one format a file (zip.cpp, pak.cpp, zoo.cpp), each behind this one
// interface, which the kind's row in archive/kinds.cpp points to. The
// formats read an archive a range at a time (archive_file.h opens and
// replaces the file), and a comment leaves the archive's bytes before it
// to be copied as they are; each reads the archive through one reader of
// its own (readZip, readPak, readZoo), which its check, listing and writer
// share.
#pragma once

#include <string>
#include <string_view>
#include <utility>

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

// The archive as a comment leaves it: its first `kept` bytes as they were,
// then `tail`.
struct CommentedArchive {
  uint64_t kept = 0;
  Bytes tail;
};

// The archive as `commented` would leave it, read without being made.
class CommentedSource : public ArchiveSource {
 public:
  CommentedSource(const ArchiveSource& archive, const CommentedArchive& commented)
      : archive_(archive), commented_(commented) {}
  uint64_t size() const override { return commented_.kept + commented_.tail.size(); }
  Result<Bytes> read(uint64_t offset, size_t length) const override;

 private:
  const ArchiveSource& archive_;
  const CommentedArchive& commented_;
};

// The bytes of `archive` once `commented` is applied to them.
Bytes applied(const Bytes& archive, const CommentedArchive& commented);

// The whole archive, for a kind whose reader takes it whole; refused above
// 1 GiB.
Result<Bytes> readWhole(const ArchiveSource& archive);

// The interface's three readers for a kind whose reader takes the archive
// whole, from its functions on bytes.
template <Status (*checkBytes)(const Bytes&)>
Status checkWhole(const ArchiveSource& archive) {
  const Result<Bytes> whole = readWhole(archive);
  return whole ? checkBytes(*whole) : failure(whole.reason());
}

template <Result<Bytes> (*commentBytes)(const Bytes&, const Bytes&)>
Result<CommentedArchive> commentWhole(const ArchiveSource& archive, const Bytes& comment) {
  const Result<Bytes> whole = readWhole(archive);
  if (!whole)
    return failure(whole.reason());
  Result<Bytes> commented = commentBytes(*whole, comment);
  if (!commented)
    return failure(commented.reason());
  return CommentedArchive{0, std::move(*commented)};
}

template <Result<Bytes> (*listBytes)(const Bytes&, const std::string&)>
Result<Bytes> listWhole(const ArchiveSource& archive, const std::string& shownName) {
  const Result<Bytes> whole = readWhole(archive);
  return whole ? listBytes(*whole, shownName) : Result<Bytes>(failure(whole.reason()));
}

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

// The formats, one for each kind the program reads itself.
const ArchiveFormat& zipFormat();
const ArchiveFormat& pakFormat();
const ArchiveFormat& zooFormat();
