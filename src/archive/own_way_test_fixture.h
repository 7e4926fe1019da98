// What the tests of the program's own way share: a record as the file loop
// hands it to the commenter, and archives as a file's bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archiver_step.h"
#include "archive/formats/test_archives.h"
#include "util/scratch_dir_test.h"

namespace own_way_test {

namespace fs = std::filesystem;

using scratch_test::readBytes;
using scratch_test::writeBytes;
using Step = ArchiverStep::Outcome;

// The record, laid out: its lines as the commenter is given them.
inline const std::vector<std::string> recordLines = {
    "TOOLBOX.ZIP     48213  03-15-91  Handy set of utilities for the sysop, with",
    "                               | a menu and online help.",
};

inline std::string asText(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The sample ZIP archive as a file's bytes.
inline std::string sampleZipText() {
  return asText(sample_archives::makeZip(sample_archives::kMembers));
}

}  // namespace own_way_test
