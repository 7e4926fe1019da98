#include "driver/walk.h"

#include <algorithm>

#include "driver/paths.h"
#include "util/dirs.h"
#include "util/files.h"
#include "util/held_folder.h"
#include "util/names.h"

namespace {

constexpr int kDeepestLevel = 64;

bool holdsDirectory(const std::string& path) {
  return std::any_of(path.begin(), path.end(), [](char c) { return dos::isPathSeparator(c); });
}

std::string below(const std::string& shown, const std::string& name) {
  return shown.empty() ? name : joinPath(shown, name);
}

// Why the area's list, which is there, is not read: a link is never followed
// in the file area, so several areas share one list by an absolute DIRN.
// (What the name is, not followed, is no regular file: followed, it is one,
// a directory or nothing, so it is a link.)
std::string notAListBecause(const std::string& name) {
  if (dos::entryKind(name) != dos::EntryKind::Other)
    return " is a symbolic link, which is not followed in the file area (areas share one list"
           " when DIRN is an absolute path)";
  return " is no regular file";
}

}  // namespace

std::string Walk::labelOf(const std::string& shown) const {
  const std::string path = shown.empty() ? topDir_ : joinPath(topDir_, shown);
  return joinPath(path, "");
}

AreaOutcome Walk::takeTop() {
  Area area(pass_.run, "", *shared_);
  return takeArea(pass_, area, labelOf(""));
}

void Walk::walkFromHere() {
  Result<dos::DirectoryPlace> top = dos::DirectoryPlace::current();
  if (!top) {
    pass_.run.fail(labelOf("") + ": cannot be read: " + top.reason());
    ++counts.unreadable;
    return;
  }
  walk(*top, "", 0);
}

void Walk::walk(const dos::DirectoryPlace& place, const std::string& shown, int depth) {
  Run& run = pass_.run;
  if (run.stopSignal() != 0)
    return;
  const std::string label = labelOf(shown);
  if (const Status entered = place.enter(); !entered) {
    run.fail(label + " cannot be entered: " + entered.reason());
    ++counts.unreadable;
    run.areaLeftOut = true;
    return;
  }
  takeWithItsList(shown);
  Result<std::vector<std::string>> names = place.subdirectoryNames();
  if (!names) {
    run.fail(label + " cannot be read: " + names.reason());
    ++counts.unreadable;
    run.areaLeftOut = true;
    return;
  }
  if (depth == kDeepestLevel) {
    if (!names->empty()) {
      run.notice(label + " holds directories deeper than 64 levels; they are not taken");
      run.areaLeftOut = true;
    }
    return;
  }
  for (const std::string& name : *names) {
    if (run.stopSignal() != 0)
      return;
    Result<dos::DirectoryPlace> next = place.subdirectory(name);
    if (!next) {
      run.fail(labelOf(below(shown, name)) + " cannot be entered: " + next.reason());
      ++counts.unreadable;
      run.areaLeftOut = true;
      continue;
    }
    walk(*next, below(shown, name), depth + 1);
  }
}

// The area's own list: found by its exact name, else (a name without a
// directory in it) as the one name that equals it ignoring case and is the
// directory's own, as descript.ion is. No value when the area has none: it
// is named and left alone, as the directories that only hold other areas
// are. Under -g a missing list is made.
std::optional<RecordList> Walk::ownListOf(const std::string& label) {
  Run& run = pass_.run;
  std::string name = listName_;
  dos::EntryKind kind = dos::entryKind(listName_);
  if (!holdsDirectory(listName_)) {
    const dos::FileInAnyCase file = dos::fileInAnyCase(listName_);
    name = file.name;
    kind = dos::entryKind(dos::Exact(name));
    if (!file.exists && !file.leftAlone.empty())
      run.notice(label + joinNames(file.leftAlone) +
                 (file.leftAloneAsAnothersFile ? " belongs to another user and is" : " are") +
                 " not taken for " + listName_);
  }
  if (kind == dos::EntryKind::Missing && !pass_.options.optGet) {
    // A directory that only holds other areas is passed over without a word.
    if (!hasFilesOfArea(pass_, ""))
      return std::nullopt;
    run.notice(label + " has no " + listName_ + "; area skipped");
    ++counts.withoutList;
    return std::nullopt;
  }
  if (kind != dos::EntryKind::Missing && kind != dos::EntryKind::Regular) {
    run.fail(label + name + notAListBecause(name) + "; area skipped");
    ++counts.withoutList;
    return std::nullopt;
  }
  // A list in a folder of the area: that folder must be the area's own, not
  // a link a stranger put there to lead elsewhere.
  if (holdsDirectory(listName_) && !fileLiesWithin(listName_, ".")) {
    run.fail(label + listName_ + " lies outside the area (a link on its way); area skipped");
    ++counts.withoutList;
    return std::nullopt;
  }
  // Opened in the area, held open, never by a path rebuilt from the names
  // of the directories (a stranger chooses them), never through a link, as
  // the area's files are not; named by its full path, so that the run's
  // lines say which list it is.
  const std::string path = dos::absolutePath(name);
  const Result<dos::FileInFolder> file = dos::placeInArea(name);
  if (!file) {
    run.fail(label + name + " cannot be read: " + file.reason() + "; area skipped");
    ++counts.withoutList;
    return std::nullopt;
  }
  if (pass_.options.optGet)
    return RecordList::forAppending(path, *file, true);
  Result<RecordList> read = RecordList::read(path, *file, true);
  if (!read) {
    run.fail(label + name + " cannot be read: " + read.reason() + "; area skipped");
    ++counts.withoutList;
    return std::nullopt;
  }
  return read.take();
}

void Walk::takeWithItsList(const std::string& shown) {
  const std::string label = labelOf(shown);
  std::optional<RecordList> own;
  if (!shared_) {
    own = ownListOf(label);
    if (!own)
      return;
  }
  Area area(pass_.run, shown, own ? *own : *shared_);
  // A list that every area shares is rewritten once, at the run's end.
  area.rewritesList = own.has_value();
  if (takeArea(pass_, area, label) == AreaOutcome::Done) {
    ++counts.taken;
    areas.push_back({label, area.summary});
  } else {
    ++counts.refused;
  }
}
