// DOS paths: splitting FILEMASK into directory and wildcard, and entering a
// drive and directory.
#pragma once

#include <string>

#include "util/result.h"

// Splits the path at its last directory separator (position 0 is never
// taken) into the directory and the wildcard. With keepSlash the directory
// keeps its trailing separator. Without a separator the directory is the
// current directory and the wildcard the whole path.
void splitDirMask(const std::string& path, std::string& dir, std::string& wildcard, bool keepSlash);

// Makes the path's drive current (when it has one) and changes to its
// directory; a bare "X:" means that drive's root. The reason names the path
// when the directory cannot be entered.
Status changeDriveDir(const std::string& path);
