// The replace routine's work on a file's bytes and state: reads and writes
// at an offset, block copies, whether it is still as read, a twin in other
// letter case (Windows; shared by the files of the routine only).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/replace.h"

namespace dos::replacing {

Failure withCode(const std::string& what);
std::string fullPathOf(const std::string& path);
bool writeAllAt(HANDLE file, std::string_view bytes, std::size_t from);
// Reads into `buffer`, which a block copy uses again and again; fails with
// the host's reason ("error N").
Status readAt(HANDLE file, std::uint64_t offset, std::size_t length,
              std::vector<unsigned char>& buffer);
bool writeAt(HANDLE file, std::string_view bytes, std::uint64_t offset);
bool writeParts(HANDLE from, HANDLE to, const std::vector<FilePart>& parts);
bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b);
// What the file of that path, or of the handle, is now; the host's reason
// ("error N") when it cannot be told.
Result<BY_HANDLE_FILE_INFORMATION> identityOf(const std::string& path);
Result<FileState> stateOfHandle(HANDLE file);
bool stillAsRead(const std::string& path, const FileState& read);
bool hasTwinInOtherCase(const std::string& path);

struct RewritePlan;
// The file written over in place as planned (replace_in_place_win32.cpp).
Status rewriteOpenFile(HANDLE file, const RewritePlan& plan, const std::string& path,
                       const RewriteKeeper& keeper);

}  // namespace dos::replacing
