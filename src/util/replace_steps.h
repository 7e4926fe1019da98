// The steps of the replace routine that are the same on every host, written
// over the few primitives each host gives on an open file (shared by the
// files of the routine only).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/file_identity.h"
#include "util/replace.h"
#include "util/result.h"

namespace dos::replacing {

// A rewrite in place as planned before a byte is written: the file keeps its
// first `kept` bytes; what follows them now (`oldTail`) is put back should
// writing `tail` over it fail. `held` holds the new tail's bytes where they
// are not one written part.
struct RewritePlan {
  std::uint64_t kept = 0;
  std::string_view tail;
  std::string held;
  std::vector<unsigned char> oldTail;
};

// What a rewrite in place asks of the host, on the file open for writing.
class InPlaceFile {
 public:
  virtual ~InPlaceFile() = default;
  virtual std::optional<FileIdentity> identity() = 0;
  // Room on the disk for the bytes [from, size), so that writing them cannot
  // run out of it; the file as it was and the reason when there is none.
  virtual Status reserve(std::uint64_t from, std::uint64_t size) = 0;
  virtual bool writeAt(std::string_view bytes, std::uint64_t offset) = 0;
  // The file cut or grown to `size`, and on the disk.
  virtual bool endAtAndSync(std::uint64_t size) = 0;
  // `what`, with the host's reason for the call that failed last.
  virtual Failure failed(const std::string& what) const = 0;
};

// The plan's new tail written over the old one, from the first byte that
// differs; the file keeps everything else. The keeper has the bytes written
// over first, so that a run killed meanwhile can be undone; nothing is
// written without room for all of it, and a write that fails after all has
// the old bytes put back, so that the file is never left cut short.
Status rewriteInPlace(InPlaceFile& file, const RewritePlan& plan, const std::string& path,
                      const RewriteKeeper& keeper);

// The file `path` just opened (`opened` the open's outcome) replaced by
// `bytes`, while it is still in the state `expected` where that is given.
Status replaceOpened(ReplaceableFile& file, const Status& opened, const std::string& path,
                     std::string_view bytes, const std::string& newName, const NewFileNote& note,
                     const FileState* expected);

// The parts written in order to an empty file: `copy` takes a part of the
// file as opened to where it goes, `write` a part's new bytes.
bool writeEachPart(const std::vector<FilePart>& parts,
                   const std::function<bool(const FilePart&, std::uint64_t at)>& copy,
                   const std::function<bool(std::string_view, std::uint64_t at)>& write);

}  // namespace dos::replacing
