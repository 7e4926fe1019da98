// A Windows handle in the one owner of what a host opens. Some calls give
// INVALID_HANDLE_VALUE for none, others a null handle: neither is open.
#pragma once

#include <windows.h>

#include "util/descriptor.h"

namespace dos {

struct HandleKind {
  using Native = HANDLE;
  static HANDLE none() { return INVALID_HANDLE_VALUE; }
  static bool isOpen(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
  static void close(HANDLE handle) { ::CloseHandle(handle); }
};

using Handle = Descriptor<HandleKind>;

}  // namespace dos
