// Records of a list, and descript.ion entries, of files that are gone from
// the file area: named on standard error after their area, and under
// --prune taken out and appended, whole, to the --prune file.
#pragma once

#include <string>

#include "driver/area.h"
#include "records/gone_records.h"

// The names a record or entry of the area in hand finds: every entry of the
// current directory, of any kind, hidden ones too, and the run's own files.
// The report takes over the directory's entries from `listing`, read at
// the area's start; --prune, which takes records out, reads the directory again,
// so that a file that arrived during the run keeps its record.
void addNamesOfArea(const Pass& pass, const Area& area, dos::DirectoryListing&& listing,
                    NamesPresent& present);

// The area's label as a message names it: the current directory's path
// where the FILEMASK named none.
std::string areaShownAs(const std::string& label);

// descript.ion's entries whose files are not among `present`; before the
// area's end, which saves what --prune left of it.
void judgeEntries(const Pass& pass, Area& area, const NamesPresent& present,
                  const std::string& label);

// The list's records whose files are not among `present`, which are the
// files of `where` (the area, or every area of -r); `shown` names the list.
// Under --prune they are appended to the --prune file and held in the list
// for its rewrite (rewriteUpdatedList), which takes them out.
void judgeList(const Pass& pass, RecordList& list, const NamesPresent& present,
               const std::string& shown, const std::string& where);
