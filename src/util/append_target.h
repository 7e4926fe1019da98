// Opening a file that the run appends to (or reads before appending).
#pragma once

#include <string>

#include "util/held_folder.h"
#include "util/text_stream.h"

namespace dos {

// A file of the current directory belongs to the file area, whose names
// strangers choose: it is never taken through a link planted there; nor is
// a file elsewhere that the caller says lies in the file area
// (`inFileArea`). Any other file is the caller's own and opened as named.
// The file is opened relative to its folder, held since it was placed.
TextFile openAppendTarget(const FileInFolder& file, OpenMode mode, bool inFileArea);
// The same, with the host's reason when it does not open.
Result<TextFile> tryOpenAppendTarget(const FileInFolder& file, OpenMode mode, bool inFileArea);
// The same for a path as typed, placed now.
TextFile openAppendTarget(const std::string& path, OpenMode mode, bool inFileArea = false);
Result<TextFile> tryOpenAppendTarget(const std::string& path, OpenMode mode, bool inFileArea);

}  // namespace dos
