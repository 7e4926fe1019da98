#include "driver/walk.h"

#include "driver/paths.h"
#include "util/names.h"

namespace {

constexpr int kDeepestLevel = 64;

std::string below(const std::string& shown, const std::string& name) {
  return shown.empty() ? name : joinPath(shown, name);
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
    return;
  }
  takeWithItsList(shown);
  Result<std::vector<std::string>> names = place.subdirectoryNames();
  if (!names) {
    run.fail(label + " cannot be read: " + names.reason());
    ++counts.unreadable;
    return;
  }
  if (depth == kDeepestLevel) {
    if (!names->empty())
      run.out.error(label + " holds directories deeper than 64 levels; they are not taken");
    return;
  }
  for (const std::string& name : *names) {
    if (run.stopSignal() != 0)
      return;
    Result<dos::DirectoryPlace> next = place.subdirectory(name);
    if (!next) {
      run.fail(labelOf(below(shown, name)) + " cannot be entered: " + next.reason());
      ++counts.unreadable;
      continue;
    }
    walk(*next, below(shown, name), depth + 1);
  }
}

// An area without its list is named and left alone: the directories that
// only hold other areas have none. Under -g the list is made.
void Walk::takeWithItsList(const std::string& shown) {
  const std::string label = labelOf(shown);
  std::optional<RecordList> own;
  if (!shared_) {
    const dos::EntryKind kind = dos::entryKind(dos::Exact(listName_));
    if (kind == dos::EntryKind::Missing && !pass_.options.optGet) {
      pass_.run.out.error(label + " has no " + listName_ + "; area skipped");
      ++counts.withoutList;
      return;
    }
    if (kind != dos::EntryKind::Missing && kind != dos::EntryKind::Regular) {
      pass_.run.fail(label + listName_ + " is no regular file; area skipped");
      ++counts.withoutList;
      return;
    }
    // Named by its full path, so that the run's lines say which list it is.
    const std::string path = dos::absolutePath(listName_);
    if (pass_.options.optGet) {
      own.emplace(RecordList::forAppending(path));
    } else {
      Result<RecordList> read = RecordList::read(path);
      if (!read) {
        pass_.run.fail(label + listName_ + " cannot be read: " + read.reason() + "; area skipped");
        ++counts.withoutList;
        return;
      }
      own.emplace(read.take());
    }
  }
  Area area(pass_.run, shown, own ? *own : *shared_);
  if (takeArea(pass_, area, label) == AreaOutcome::Done) {
    ++counts.taken;
    areas.push_back({label, area.summary});
  }
}
