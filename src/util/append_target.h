// Opening a file that the run appends to (or reads before appending).
#pragma once

#include <string>

#include "util/text_stream.h"

namespace dos {

// A file of the current directory belongs to the file area, whose names
// strangers choose: it is taken by its exact name, never through a link
// planted there. A file elsewhere is the caller's own and opened as named.
TextFile openAppendTarget(const std::string& path, OpenMode mode);

}  // namespace dos
