// Control bytes (0x00-0x1F and 0x7F) shown as '?'. A text shown so cannot
// move a terminal's cursor, split into lines of its own or, read back as
// DOS text, end at a Ctrl-Z. Every other byte stays, the code page's
// characters from 0x80 up included.
//
// Written in the header because the archive formats, which link nothing of
// the program but the replace routine, show member names so too.
#pragma once

#include <string>

inline std::string controlBytesAsQuestionMarks(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      c = '?';
  }
  return text;
}
