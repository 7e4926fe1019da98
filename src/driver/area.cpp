#include "driver/area.h"

#include <set>

#include "driver/files.h"
#include "util/names.h"
#include "util/session.h"

namespace {

// The files the run makes for itself in the work directory, for the files
// found there.
std::set<std::string> scratchNamesNeeded(const Options& options, const ArchiveCommenter& commenter,
                                         const std::vector<std::string>& names) {
  std::set<std::string> needed;
  for (const std::string& name : names)
    for (const std::string& scratch :
         commenter.scratchNames(name, options.optComment, options.optGet))
      needed.insert(scratch);
  if (options.optShort && !names.empty())
    needed.insert(DescriptionStore::scratchName);
  return needed;
}

// What stands in the run's way in the work directory, before the first
// file: a name the run needs for a file of its own that is taken by anything
// at all, or a descript.ion that is no regular file.
std::optional<std::string> workDirProblem(const Options& options, const ArchiveCommenter& commenter,
                                          const std::vector<std::string>& names) {
  for (const std::string& name : scratchNamesNeeded(options, commenter, names))
    if (dos::entryKind(dos::Exact(name)) != dos::EntryKind::Missing)
      return "the work directory holds \"" + name +
             "\", a name the run needs for a file of its own";
  if (!options.optShort || names.empty())
    return std::nullopt;
  const dos::EntryKind descript = dos::entryKind(dos::Exact(DescriptionStore::fileName));
  if (descript != dos::EntryKind::Missing && descript != dos::EntryKind::Regular)
    return std::string("the work directory's ") + DescriptionStore::fileName +
           " is no regular file";
  return std::nullopt;
}

AreaOutcome refuse(const Pass& pass, const std::string& reason) {
  if (pass.options.recursive) {
    pass.run.fail(reason + "; area skipped");
  } else {
    pass.run.out.error(reason + "; no file processed");
    pass.run.failed = true;
  }
  return AreaOutcome::Refused;
}

}  // namespace

AreaOutcome takeArea(const Pass& pass, Area& area, const std::string& label) {
  // One run at a time in a directory: another one's scratch files and
  // descript.ion would be mixed with this one's. A dry run changes nothing.
  std::optional<dos::DirectoryLock> lock;
  if (!pass.options.dryRun && lock.emplace().state() == dos::DirectoryLock::State::Busy)
    return refuse(pass, "another run is working in " + dos::getCwd());
  const std::vector<std::string> names = dos::findFiles(pass.wildcard);
  if (const std::optional<std::string> problem =
          workDirProblem(pass.options, area.commenter, names))
    return refuse(pass, *problem);
  area.textIsList = pass.options.optText && dos::sameFile(pass.run.text.name(), area.list.name());
  pass.run.found += names.size();
  pass.run.handled +=
      processFiles(pass.options, pass.run, area, pass.runner, names, pass.mark, label);
  pass.runner.finishArea(pass.run, area);
  pass.run.totals += area.summary;
  return AreaOutcome::Done;
}
