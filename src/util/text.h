// Small routines on 8-bit strings shared by the command line, the record
// reader and layout, the archive command builders and the description file.
//
// The two trim routines cut blanks and control characters (0x00-0x20), DEL
// and the bar '|', the layout's own mark. Every other byte stays, the bytes
// from 0x80 up included: they are letters and line-drawing characters of the
// DOS code page, or parts of UTF-8 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// ASCII letter case, the only case the program folds: 'A'..'Z' and 'a'..'z'
// change, every other byte (the DOS code page's letters included) stays.
// Inline, as the list's index and descript.ion's fold every name they hash.
inline char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Lowers the ASCII capitals in place.
void lowercaseStr(std::string& s);
// True when the strings are equal once ASCII letter case is folded.
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i]))
      return false;
  return true;
}
// True when `text` begins with `prefix` once ASCII letter case is folded.
inline bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// A name as a record or a descript.ion entry holds it: a blank or a tab
// ends a name for whoever reads it back, so a name that holds one is written
// in double quotes, and cannot pose as the shorter name in front of it.
inline bool isBlankOrTab(char c) {
  return c == ' ' || c == '\t';
}
// True when the name holds a blank or a tab.
bool holdsBlankOrTab(std::string_view name);
// The name in double quotes.
std::string quotedName(std::string_view name);
// The name as it is written: quoted when it holds a blank or a tab.
std::string nameAsWritten(std::string_view name);
// Appends the name as it is written.
void appendNameAsWritten(std::string& to, std::string_view name);

// Where a UTF-8 byte order mark, which an editor of today may put in front
// of a text, ends at the text's start; 0 without one.
std::size_t afterByteOrderMark(std::string_view text);

// The value of a hex digit (0-9, a-f, A-F), or -1 for any other byte.
int hexDigitValue(char c);

// First position of c in s, or -1. The terminator is never found.
int indexOfChar(const std::string& s, char c);

// True for a character that the trim routines keep at the end of a string.
bool keptByTrim(char c);
// Cuts the trailing trimmable characters.
void trimTrailing(std::string& s);
// Cuts the trailing trimmable characters, then appends one blank.
void trimAndSpace(std::string& s);

// Removes leading blanks (0x20 only).
void stripLeadingSpaces(std::string_view& s);

// A byte from 0x80 up: a letter or line-drawing character of the DOS code
// page, or part of a UTF-8 character.
inline bool isHighByte(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

// Puts count copies of c in front of s; a count of 0 or less puts none.
void padLeft(std::string& s, int count, char c);

// Removes count characters starting at the 1-based position start (fewer
// when the string ends first). -1, with s unchanged, when start is less than
// 1 or greater than the length; else 0. A negative count removes nothing.
int deleteChars(std::string& s, int start, int count);

// Splits a file name at its last dot into base and extension, blanks and
// further dots included ("tool-1.2.zip" gives "tool-1.2" and "zip"). When the
// extension is empty the base is the whole name.
void splitBaseExt(const std::string& name, std::string& base, std::string& ext);
