// What tells one file from every other: the device (volume) and the inode
// (file index) it is, and the time its inode last changed. A name that a
// stranger took since the run made its file stands for a file of another
// identity, whatever it holds: another inode, or the same one changed since
// (a new link to it, a new mode, new contents).
#pragma once

#include <cstdint>

namespace dos {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::int64_t changed = 0;  // nanoseconds on POSIX, 100-nanosecond steps on Windows

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The same file, whatever became of it since: how a folder is told, whose
// change time moves with every name made in it.
inline bool sameInode(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.file == b.file;
}

// What a file is as it was read: its identity, its size and when its
// contents last changed. A file still in this state holds what was read;
// one that is not was written by someone else meanwhile.
struct FileState {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // as `changed`

  friend bool operator==(const FileState&, const FileState&) = default;
};

}  // namespace dos
