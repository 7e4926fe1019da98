// Opening a file that the run appends to (or reads before appending).
#pragma once

#include <string>

#include "util/text_stream.h"

namespace dos {

// A file of the current directory belongs to the file area, whose names
// strangers choose: it is taken by its exact name, never through a link
// planted there; so is a file elsewhere that the caller says lies in the
// file area (`inFileArea`). Any other file is the caller's own and opened as
// named.
TextFile openAppendTarget(const std::string& path, OpenMode mode, bool inFileArea = false);
// The same, with the host's reason when it does not open.
Result<TextFile> tryOpenAppendTarget(const std::string& path, OpenMode mode, bool inFileArea);

}  // namespace dos
