// Reading a record from a description list or an archive listing, held in
// memory as text (CR dropped, cut at the first Ctrl-Z): the first line taken
// apart into name, size and date, and the continuation lines folded into
// the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/record.h"

// Of every line the first 199 bytes are read (the line end counted among
// them when it comes that early); the rest of a longer line is dropped.
constexpr std::size_t recordLineLimit = 200;
constexpr std::size_t longestLineRead = recordLineLimit - 1;
// The text takes in another line only while it is shorter than this.
constexpr std::size_t textGrowthLimit = 1500;

// One line of a text as the reader takes it.
struct ListLine {
  // The bytes read, without the line end. A NUL byte ends them there, as it
  // ends any string of the program.
  std::string_view text;
  std::size_t next = 0;      // where the next line begins
  bool lineEndRead = false;  // the line end was among the bytes read
  bool whole = false;        // `text` ends where the line does (or at a NUL)
  bool cut = false;          // bytes past the first 199 were dropped
};

// The line that begins at `at` (at most the text's size).
ListLine listLineAt(std::string_view text, std::size_t at);

// What the search knows of the line it found, for taking the line apart.
struct FirstLineRule {
  // The name the line was found by: the name field is that name, quoted or
  // not, as the line spells it (also when it holds blanks). Without it, or
  // where the line does not begin with it, the name field is a quoted name,
  // else the first word.
  std::string_view fileName;
  // A description list may hold lines in the FILES.BBS form: a name, then a
  // word that does not begin with a digit, or a third word that does not. All
  // after the name is then the description, and the record's size and date
  // are left to the file (`sizeAndDateFromFile`).
  bool filesBbsForm = false;
  // The text takes in another line only while it is shorter than this.
  std::size_t textLimit = textGrowthLimit;
};

// Whether a first line is in the FILES.BBS form (see FirstLineRule), its
// name field taken as a quoted name, else as the first word.
bool inFilesBbsForm(std::string_view firstLine);

// Reads the record whose first line begins at `at`. When `end` is given, it
// receives where the record's last line ends; without it, the lines past the
// text's limit are not read at all.
Record readRecord(std::string_view text, std::size_t at, const FirstLineRule& rule = {},
                  std::size_t* end = nullptr);
// The same into a record read before, whose strings are used again.
void readRecord(std::string_view text, std::size_t at, const FirstLineRule& rule, Record& into,
                std::size_t* end = nullptr);

// A size in bytes as the record's size field holds it (right-aligned in 7
// characters).
std::string sizeField(std::uint64_t size);
// Gives the record the file's size in bytes and its DOS date word, as the
// layout writes them (right-aligned in 7 characters; MM-DD-YY).
void takeFileSizeAndDate(Record& record, std::uint64_t size, std::uint16_t dosDate);

// String routines of the reader, on views into the text. A word ends at a
// blank or a line end; what is left of the line is cut before its line end.
void takeFirstWord(std::string_view& line, std::string_view& word);
// The name field (see FirstLineRule), taken like the first word.
void takeNameField(std::string_view& line, std::string_view fileName, std::string_view& word);
// Turns every byte below 0x21 into a blank and collapses runs of blanks, in
// place; the result ends in exactly one blank.
void normalizeBlanks(std::string& s);
// Cuts the text at the first occurrence of the marker at `from` or later.
void cutAtMarker(std::string& text, std::string_view marker, std::size_t from = 0);
