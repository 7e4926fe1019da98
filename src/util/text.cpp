/*
 * Works on strings byte by byte and keeps no state between calls. Trimming rests on keptByTrim
 * alone, and names gain quotes only where holdsBlankOrTab finds a need, except in quotedName,
 * which always adds them.
 */
#include "util/text.h"

// The unsigned cast keeps bytes from 0x80 up, which a signed char would make negative and so trim.
bool keptByTrim(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte > ' ' && byte != 0x7F && byte != '|';
}

void lowercaseStr(std::string& s) {
  for (char& c : s)
    c = asciiLower(c);
}

bool holdsBlankOrTab(std::string_view name) {
  for (const char c : name)
    if (isBlankOrTab(c))
      return true;
  return false;
}

std::string quotedName(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += '"';
  quoted += name;
  quoted += '"';
  return quoted;
}

void appendNameAsWritten(std::string& to, std::string_view name) {
  const bool quoted = holdsBlankOrTab(name);
  if (quoted)
    to += '"';
  to += name;
  if (quoted)
    to += '"';
}

std::string nameAsWritten(std::string_view name) {
  std::string written;
  appendNameAsWritten(written, name);
  return written;
}

std::size_t afterByteOrderMark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// A NUL is reported as not found even if the string holds one.
int indexOfChar(const std::string& s, char c) {
  if (c == '\0')
    return -1;
  const std::string::size_type at = s.find(c);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Trailing bars go as well as blanks and control bytes: "AB | " becomes "AB".
void trimTrailing(std::string& s) {
  std::string::size_type end = s.size();
  while (end > 0 && !keptByTrim(s[end - 1]))
    --end;
  s.resize(end);
}

void trimAndSpace(std::string& s) {
  trimTrailing(s);
  s += ' ';
}

void stripLeadingSpaces(std::string_view& s) {
  const std::string_view::size_type first = s.find_first_not_of(' ');
  s.remove_prefix(first == std::string_view::npos ? s.size() : first);
}

// count is how many characters to add, not the final width.
void padLeft(std::string& s, int count, char c) {
  if (count > 0)
    s.insert(0, static_cast<std::string::size_type>(count), c);
}

// start counts from 1, and a count past the end is cut short: "ABCD" with start 3 and count 9
// leaves "AB".
int deleteChars(std::string& s, int start, int count) {
  if (start < 1 || static_cast<std::string::size_type>(start) > s.size())
    return -1;
  if (count > 0)
    s.erase(static_cast<std::string::size_type>(start - 1),
            static_cast<std::string::size_type>(count));
  return 0;
}

// The last dot splits: "A.B.C" gives "A.B" and "C", while "A." stays whole with no extension. base
// must not be the same string as name, which is read again after base is set.
void splitBaseExt(const std::string& name, std::string& base, std::string& ext) {
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) {
    base = name;
    ext.clear();
    return;
  }
  base = name.substr(0, dot);
  ext = name.substr(dot + 1);
}
