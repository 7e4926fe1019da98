/*
 * The first call for an area loads its store and turns the result into at most one notice; later
 * calls return at once, so nothing is said twice.
 */
#include "driver/descriptions.h"

#include <string>

#include "driver/paths.h"

namespace {

// One line: which files are left alone, and where the entries go.
std::string leftAloneLine(const LoadResult& loaded) {
  // Where none existed, the line ends "the entries go to a new descript.ion".
  const std::string destination =
      std::string(loaded.existed ? "" : "a new ") + DescriptionStore::fileName;
  std::string line = joinNames(loaded.leftAlone);
  if (loaded.leftAloneAsAnothersFile)
    line += " belongs to another user and is";
  else
    line += loaded.leftAlone.size() == 1 ? " is" : " are";
  return line + " left alone: the entries go to " + destination;
}

}  // namespace

void loadDescriptions(Run& run, Area& area, TextEncoding forNewFile) {
  // Once loaded, a later call's `forNewFile` has no effect.
  if (area.store.isLoaded())
    return;
  // takeArea gathered these names from its one listing of the directory.
  const LoadResult loaded = area.store.load(forNewFile, &area.descriptionsInOtherCase);
  if (!loaded.leftAlone.empty())
    run.notice(leftAloneLine(loaded));
}
