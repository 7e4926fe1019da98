// What the files of the POSIX host share among them; what they share with
// every host is in dos_host.h.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "util/dos_host.h"
#include "util/names.h"

namespace dos {

class DirHandle {
 public:
  explicit DirHandle(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~DirHandle() {
    if (dir_ != nullptr)
      ::closedir(dir_);
  }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// ---------------------------------------------------------------------------
// Names (names_posix.cpp)

bool existsExactly(const std::string& path);
std::string withSlashes(const std::string& path);
// Walks the path one component at a time; a component that does not exist
// exactly is looked up under other letter case. Only called when the whole
// path does not exist as given.
std::string resolveIgnoringCase(const std::string& path);

// What a file's status says it is: a regular file, a directory or other.
EntryKind kindOf(const struct stat& info);
bool lstatEntry(const Exact& name, struct stat& info);
bool isRegularEntry(const Exact& name);

// ---------------------------------------------------------------------------
// Files (files_posix.cpp)

bool isFatFileSystem(const std::string& dir);
unsigned attributesOf(const std::string& path, bool onFat);

// Opens a regular file (`flags` as open takes them, `mode` for one it
// creates) without waiting on a FIFO or a device, not passed on to child
// processes; -1 for anything else (EINVAL for what is no regular file).
int openRegularDescriptor(const std::string& path, int flags, mode_t mode = 0);
// The same for `name` in the folder of the descriptor `at`.
int openRegularDescriptorAt(int at, const std::string& name, int flags, mode_t mode = 0);

// read and write, retried when a signal interrupted them.
std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size);
ReadSome readerOf(int fd);
WriteSome writerOf(int fd);

// ---------------------------------------------------------------------------
// Stop signals (session_posix.cpp)

// Names the process group of the child that runs now, or 0 for none: the
// one state besides the signal's note that the signal handler reads.
// SIGINT and SIGTERM are passed on to it, since it does not share the run's
// own group (the terminal's Ctrl-C reaches the run alone).
void passStopSignalsTo(pid_t group);
bool isPassedOn(int signal);

}  // namespace dos
