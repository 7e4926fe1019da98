/*
 * Opens, reads, compares and replaces through one ReplaceableFile; the first step that fails ends
 * the rewrite.
 */
#include "driver/list_rewrite.h"

#include <algorithm>

Status rewriteListFile(const std::string& path, std::string_view asRead, std::string_view bytes,
                       const dos::NewFileNote& note) {
  dos::ReplaceableFile file;
  if (const Status opened = file.open(path, dos::ReplaceableFile::Access::Change); !opened)
    return opened;
  if (const Status read = file.read(); !read)
    return read;
  const std::vector<unsigned char>& now = file.contents();
  // Where char is signed, byte 0xE9 would compare as 233 against -23 without the cast.
  const auto sameByte = [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); };
  // Both ends are given, so a file that only grew or shrank differs too.
  if (!std::equal(now.begin(), now.end(), asRead.begin(), asRead.end(), sameByte))
    return failure("it changed since it was read");
  return file.replace(bytes, {}, note);
}
