// A list's file rewritten as a whole, through the one replace routine.
#pragma once

#include <string>
#include <string_view>

#include "util/replace.h"
#include "util/result.h"

// Puts `bytes` in the place of the list at `path`, only while the file
// still holds `asRead`, the bytes they were made from: one who changed it
// since keeps what they wrote. The file keeps its mode, owner and names.
Status rewriteListFile(const std::string& path, std::string_view asRead, std::string_view bytes,
                       const dos::NewFileNote& note);
