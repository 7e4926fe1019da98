// The DOS attribute word as Samba keeps it in the extended attribute
// user.DOSATTRIB.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dos {

// Decodes the bytes of a user.DOSATTRIB value. Two forms are read:
// - the text "0x" and one to eight hex digits, optionally followed by a NUL
//   (what this program writes, and Samba before version 4);
// - that text (possibly empty) and its NUL, followed by Samba's binary DOS
//   information record, versions 1 to 5, in NDR little-endian encoding.
// A well-formed binary record decides; it may say that it holds no
// attribute word (versions 3 to 5). Anything else falls back to the text.
// No value when neither form can be read. Never reads outside `value`.
std::optional<std::uint32_t> decodeDosAttrib(std::string_view value);

}  // namespace dos
