// -d: a record made for a file that the list holds none for, from the
// description its uploader packed into the archive (FILE_ID.DIZ, else
// DESC.SDI, else FILE_ID.ANS), in the form the list's records have. The
// record is appended to DIRN and is the file's record for the rest of the
// run.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/own_way.h"
#include "records/record.h"
#include "records/search.h"
#include "util/files.h"
#include "util/text_encoding.h"

struct ImportedRecord {
  std::vector<std::string> lines;        // as they are appended to DIRN
  Record record;                         // as a search of the list reads them back
  std::vector<std::string> description;  // the description's lines it holds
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

// Reads the archive's description and makes the record of it, in the form
// the list's records have, with the file's size and the date word of its
// `stamp`; the readers run under the workspace's time limit, lsar and unar
// only where `lsarAvailable`. The reasons name the file as `shown`, its
// path from the FILEMASK's directory. The description is written in
// `listEncoding` where it is in the other (none: the list holds nothing yet
// and takes it as it is).
Import importFor(const std::string& name, const std::string& shown, const dos::FileStamp& stamp,
                 OwnWorkspace& workspace, bool lsarAvailable, const ListForm& form,
                 std::optional<TextEncoding> listEncoding);
// The same record made again, of the description's lines as they were
// written, for the size the file has now (its comment installed).
Import remadeFor(const std::string& name, const std::string& shown, std::uint64_t size,
                 const dos::FileStamp& stamp, const std::vector<std::string>& description,
                 const ListForm& form);

// --no-description: the record holding `text` that a file without one gets,
// made and checked as -d's records are, in the list's form.
Import placeholderFor(const std::string& name, const std::string& shown,
                      const dos::FileStamp& stamp, const std::string& text, const ListForm& form);
