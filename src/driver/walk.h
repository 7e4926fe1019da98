// The areas of a run: the FILEMASK's directory alone, or under -r that
// directory and every one below it, in pre-order (an area, then the areas
// below it, each level in byte order), never through a link, never into
// another file system or a directory whose name begins with a dot, at most
// 64 levels deep.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/area.h"
#include "driver/summary.h"
#include "records/search.h"
#include "util/dir_walk.h"

struct AreaSummary {
  std::string label;
  RunSummary summary;
};

class Walk {
 public:
  // `topDir` is the FILEMASK's directory as given, and the current
  // directory; `shared` the list of every area, or null when each area has
  // its own `listName`.
  Walk(const Pass& pass, const std::string& topDir, const std::string& listName, RecordList* shared)
      : pass_(pass), topDir_(topDir), listName_(listName), shared_(shared) {}

  // Takes the FILEMASK's directory alone.
  AreaOutcome takeTop();
  // Takes the FILEMASK's directory and every area below it.
  void walkFromHere();

  std::vector<AreaSummary> areas;  // under -r, of each area taken
  AreaCounts counts;

 private:
  void walk(const dos::DirectoryPlace& place, const std::string& shown, int depth);
  void takeWithItsList(const std::string& shown);
  std::optional<RecordList> ownListOf(const std::string& label);
  std::string labelOf(const std::string& shown) const;

  const Pass& pass_;
  const std::string topDir_;
  const std::string listName_;
  RecordList* shared_;
};
