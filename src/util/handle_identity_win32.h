// What the file of a Windows handle is, for the journal and the replace
// routine: its volume, its file index and the time its entry last changed.
#pragma once

#include <windows.h>

#include <optional>

#include "util/file_identity.h"

namespace dos {

std::optional<FileIdentity> identityOfHandle(HANDLE file);

// The same as the file is named: the moment in place of its change time
// (see NewFileNote).
std::optional<FileIdentity> namingIdentityOfHandle(HANDLE file);

}  // namespace dos
