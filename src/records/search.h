// Finding a file's record and handing it to the formatter.
#pragma once

#include <string>

// Searches the description list (`listName`) for the first line that begins
// with the name; writes the record to "comment" (under -c or -4) and appends
// it to `outName` (under -t). 1 when found, else 0.
//
// The list is read once and kept open, with an index of its lines, for the
// following searches; it is read again when it changed on disk.
int findInList(const std::string& name);

// Searches the archive listing "labelist" the same way and appends the
// record to `outName`. 1 when found, else 0.
int findInListing(const std::string& name);

// Closes the list that findInList keeps open. To be called before all
// streams are closed at the end of a run.
void releaseListIndex();
