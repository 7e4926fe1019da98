#include "driver/area.h"

#include <set>

#include "driver/dispatch.h"
#include "driver/files.h"
#include "util/files.h"
#include "util/names.h"
#include "util/session.h"

namespace {

// The files the run makes for itself in the work directory, for the files
// found there.
std::set<std::string> scratchNamesNeeded(const Options& options, const ArchiveCommenter& commenter,
                                         const std::vector<std::string>& names) {
  std::set<std::string> needed;
  // Only the archiver steps need files of their own for an archive.
  if (options.optComment || options.optGet)
    for (const std::string& name : names)
      for (const std::string& scratch :
           commenter.scratchNames(name, options.optComment, options.optGet))
        needed.insert(scratch);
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

// Whether the steps of these files make files in the work directory:
// descript.ion under -4, and the archivers' files under -c and -g.
bool makesFiles(const Options& options, const ArchiveCommenter& commenter,
                const std::vector<std::string>& names) {
  if (names.empty())
    return false;
  if (options.optShort)
    return true;
  for (const std::string& name : names)
    if ((options.optComment && isArchiveName(name)) ||
        (options.optGet && !commenter.scratchNames(name, false, true).empty()))
      return true;
  return false;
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

// The marks of the files whose work all landed.
void stampMarks(const Pass& pass, Area& area) {
  for (const Area::Mark& mark : area.marksToStamp)
    if (!pass.runner.restoreStamp(dos::Exact(mark.name), mark.stamp))
      pass.run.fail("cannot mark " + area.logName(mark.name));
  area.marksToStamp.clear();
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
  // A directory the run cannot write to is said once, before any file.
  if (makesFiles(pass.options, area.commenter, names)) {
    if (const Status can = dos::canMakeFilesIn(".", !pass.options.dryRun); !can)
      return refuse(pass, "cannot make files in " + dos::getCwd() + ": " + can.reason());
  }
  area.textIsList = pass.options.optText && dos::sameFile(pass.run.text.name(), area.list.name());
  reportCutLines(pass.run, area);
  pass.run.filesFound += names.size();
  pass.run.filesHandled +=
      processFiles(pass.options, pass.run, area, pass.runner, names, pass.mark, label);
  const AreaEnd end = pass.runner.finishArea(pass.run, area);
  area.summary.recordsAppended -= static_cast<int>(end.recordsTakenBack);
  if (end.landed)
    stampMarks(pass, area);
  pass.run.totals += area.summary;
  return AreaOutcome::Done;
}
