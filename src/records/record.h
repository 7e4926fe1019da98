// One file's description record, as the reader takes it from a list.
#pragma once

#include <string>

struct Record {
  std::string name;  // first word of the first line
  std::string size;  // second word, right-aligned in 7 characters
  std::string date;  // first 8 characters of the third word
  std::string text;  // the description, continuation lines folded in
  // The line was in the FILES.BBS form (a name, then the description): the
  // size and date are to be the file's own.
  bool sizeAndDateFromFile = false;
};
