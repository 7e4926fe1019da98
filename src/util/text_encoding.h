// Which encoding a text file is in, and text carried from one file into
// another whose encoding differs. Each file has one: UTF-8, or the legacy
// code page (code_page.h). Names are never converted, only descriptions.
#pragma once

#include <string>
#include <string_view>

#include "util/code_page.h"

enum class TextEncoding { Legacy, Utf8 };

// Whether any byte is 0x80 or above: text without one reads the same in
// either encoding and is never converted.
bool holdsHighByte(std::string_view text);

// A file's encoding from its bytes: UTF-8 when it begins with a UTF-8 byte
// order mark, or holds at least one UTF-8 sequence of several bytes and no
// byte that is not part of a valid one; else the legacy code page (also for
// a file without any byte from 0x80 up).
TextEncoding encodingOf(std::string_view bytes);

// The text, in `from`, written in `to`: a character that `to` cannot hold
// becomes '?', and so does a byte of UTF-8 text that begins no valid
// sequence. Bytes below 0x80 stay as they are.
std::string recoded(std::string_view text, TextEncoding from, TextEncoding to,
                    const CodePage& page);
// The same with the host's legacy code page.
std::string recoded(std::string_view text, TextEncoding from, TextEncoding to);

// Whether text in `from` has to be converted to go into a file in `to`.
inline bool needsRecoding(std::string_view text, TextEncoding from, TextEncoding to) {
  return from != to && holdsHighByte(text);
}
