// -d: a record made for a file that the list holds none for, from the
// description its uploader packed into the archive (FILE_ID.DIZ, else
// DESC.SDI). The record is appended to DIRN and is the file's record for the
// rest of the run.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "records/record.h"
#include "util/files.h"
#include "util/text_encoding.h"

struct ImportedRecord {
  std::vector<std::string> lines;  // as they are appended to DIRN
  Record record;                   // as a search of the list reads them back
};

// What reading an archive's description gave. Nothing is written.
struct Import {
  enum class Outcome {
    Made,            // `made` holds the record
    NoDescription,   // no archive, or one without a description
    Unreadable,      // the archive cannot be read
    ReadersMissing,  // lsar or unar is not on PATH
    Unfit,           // no record can be made for the file
  };
  Outcome outcome = Outcome::NoDescription;
  ImportedRecord made;
  std::string reason;  // why not, for Unreadable and Unfit, as one line
};

// Reads the archive's description and makes the record of it, with the
// file's size and the date word of its `stamp`; lsar and unar run under the
// time limit. The reasons name the file as `shown`, its path from the
// FILEMASK's directory. The description is written in `listEncoding` where
// it is in the other (none: the list holds nothing yet and takes it as it
// is).
Import importFor(const std::string& name, const std::string& shown, const dos::FileStamp& stamp,
                 std::chrono::seconds timeLimit, std::optional<TextEncoding> listEncoding);

// --no-description: the record holding `text` that a file without one gets,
// made and checked as -d's records are.
Import placeholderFor(const std::string& name, const std::string& shown,
                      const dos::FileStamp& stamp, const std::string& text);
