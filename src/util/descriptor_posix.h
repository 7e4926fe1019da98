// A POSIX file descriptor in the one owner of what a host opens.
#pragma once

#include <unistd.h>

#include "util/descriptor.h"

namespace dos {

struct PosixDescriptorKind {
  using Native = int;
  static int none() { return -1; }
  static bool isOpen(int fd) { return fd >= 0; }
  static void close(int fd) { ::close(fd); }
};

using FileDescriptor = Descriptor<PosixDescriptorKind>;

}  // namespace dos
