#include "driver/area.h"

#include <algorithm>

#include "driver/dispatch.h"
#include "driver/error_log.h"
#include "driver/files.h"
#include "driver/paths.h"
#include "driver/prune.h"
#include "driver/record_update.h"
#include "util/dirs.h"
#include "util/files.h"
#include "util/names.h"
#include "util/text.h"

namespace {

std::string lastNameOf(const std::string& path) {
  std::string dir;
  std::string name;
  splitDirMask(path, dir, name, false);
  return name;
}

// The run's own files that may lie in the area, by their paths and last
// names, these taken apart once for all the names found.
class OwnFiles {
 public:
  OwnFiles(const Pass& pass, const std::string& listPath) {
    for (const std::string& path : {listPath, pass.run.text.name(), errorLogName(pass.run)})
      if (!path.empty())
        files_.push_back({path, lastNameOf(path)});
  }

  // descript.ion in any letter case, or a name that is one of the files: its
  // last name in any letter case, and the very file.
  bool holds(std::string_view name) const {
    if (equalsIgnoringAsciiCase(name, DescriptionStore::fileName))
      return true;
    return std::any_of(files_.begin(), files_.end(), [&name](const File& file) {
      return equalsIgnoringAsciiCase(name, file.lastName) &&
             dos::sameFile(std::string(name), file.path);
    });
  }

 private:
  struct File {
    std::string path;
    std::string lastName;
  };
  std::vector<File> files_;
};

// What stands in the run's way in the work directory, before the first
// file: a descript.ion that is no regular file. (A name that a step needs
// for a file of its own, taken by an upload, fails that step alone.)
std::optional<std::string> workDirProblem(const Options& options,
                                          const std::vector<std::string_view>& names,
                                          const std::vector<std::string>& descriptionsInOtherCase) {
  if (!options.optShort || names.empty())
    return std::nullopt;
  const dos::EntryKind descript = dos::entryKind(dos::Exact(DescriptionStore::fileName));
  if (descript != dos::EntryKind::Missing && descript != dos::EntryKind::Regular)
    return std::string("the work directory's ") + DescriptionStore::fileName +
           " is no regular file";
  const dos::FileInAnyCase chosen =
      dos::fileInAnyCase(DescriptionStore::fileName, descriptionsInOtherCase);
  if (!chosen.exists)
    return std::nullopt;
  const Result<std::uint64_t> size = dos::fileSize(dos::Exact(chosen.name));
  if (size && *size > DescriptionStore::kLargestFile)
    return "the work directory's " + chosen.name + " is larger than 1 GiB, more than is read";
  return std::nullopt;
}

// Whether the steps of these files make files in the work directory:
// descript.ion under -4, and the new archives under -c.
bool makesFiles(const Options& options, const std::vector<std::string_view>& names) {
  if (names.empty())
    return false;
  if (options.optShort)
    return true;
  return options.optComment && std::any_of(names.begin(), names.end(), [](std::string_view name) {
           return isArchiveName(std::string(name));
         });
}

// A journal that cannot be kept is said once in the run, where an area's
// steps make files.
void reportJournalProblem(const Pass& pass, const std::string& reason) {
  pass.run.journalProblem(reason);
}

// --catalogue replaces the -t file: never the area's list.
std::optional<std::string> catalogueProblem(const Pass& pass, const Area& area) {
  if (!pass.options.catalogue || !pass.run.text.isSameFileAs(area.list.file()))
    return std::nullopt;
  return "the -t file is the list " + area.list.name() + ", which --catalogue would replace";
}

AreaOutcome refuse(const Pass& pass, const std::string& reason) {
  pass.run.areaLeftOut = true;
  if (pass.options.recursive) {
    pass.run.fail(reason + "; area skipped");
  } else {
    pass.run.out.error(reason + "; no file processed");
    pass.run.failed = true;
  }
  return AreaOutcome::Refused;
}

// The marks of the files whose work all landed; one whose record waits for
// the shared list is held, in the area's folder, until that list landed.
void stampMarks(const Pass& pass, Area& area) {
  std::optional<dos::HeldFolder> here;
  for (const Area::Mark& mark : area.marksToStamp) {
    if (mark.waitsForList) {
      if (!here) {
        Result<dos::HeldFolder> current = dos::HeldFolder::current();
        if (!current) {
          pass.run.fail("cannot mark " + area.logName(mark.name) + ": " + current.reason());
          continue;
        }
        here.emplace(current.take());
      }
      pass.run.marksAfterList.push_back(
          {area.logName(mark.name), dos::FileInFolder(*here, mark.name), mark.stamp});
    } else if (!pass.runner.restoreStamp(dos::Exact(mark.name), mark.stamp)) {
      pass.run.fail("cannot mark " + area.logName(mark.name));
    }
  }
  area.marksToStamp.clear();
}

}  // namespace

std::vector<std::string_view> filesOfArea(const Pass& pass, const dos::DirectoryListing& listing,
                                          const std::string& listPath) {
  std::vector<std::string_view> names = listing.findFiles(pass.wildcard);
  const OwnFiles own(pass, listPath);
  std::erase_if(names, [&own](std::string_view name) { return own.holds(name); });
  return names;
}

bool hasFilesOfArea(const Pass& pass, const std::string& listPath) {
  return !filesOfArea(pass, dos::DirectoryListing::ofCurrent(), listPath).empty();
}

AreaOutcome takeArea(const Pass& pass, Area& area, const std::string& label) {
  // One run at a time in a directory: another one's scratch files and
  // descript.ion would be mixed with this one's.
  if (const Status locked = pass.runner.lockArea(pass.run, area); !locked)
    return refuse(pass, locked.reason());
  // The journal is opened before the directory is searched, so that what a
  // killed run left there is gone from the search.
  const Status journal = pass.runner.openJournal(pass.run, area);
  pass.runner.removeLeftovers(pass.run, area);
  // The directory is read once, for the files, for descript.ion's names in
  // other letter case and for the report of files that are gone.
  dos::DirectoryListing listing = dos::DirectoryListing::ofCurrent();
  std::vector<std::string_view> names = filesOfArea(pass, listing, area.list.name());
  area.descriptionsInOtherCase = listing.namesInOtherCase(DescriptionStore::fileName);
  std::optional<std::string> problem =
      workDirProblem(pass.options, names, area.descriptionsInOtherCase);
  const bool makes = makesFiles(pass.options, names);
  // A directory the run cannot write to is said once, before any file.
  if (!problem && makes) {
    if (const Status can = pass.runner.canMakeFilesIn("."); !can)
      problem = "cannot make files in " + dos::getCwd() + ": " + can.reason();
  }
  if (!problem)
    problem = catalogueProblem(pass, area);
  if (problem) {
    pass.runner.leaveArea(pass.run, area);
    return refuse(pass, *problem);
  }
  if (!journal && makes)
    reportJournalProblem(pass, journal.reason());
  area.textIsList = pass.options.optText && pass.run.text.isSameFileAs(area.list.file());
  reportCutLines(pass.run, area);
  pass.run.filesFound += names.size();
  // Each file may get its descript.ion entry: room for them all is set
  // aside before the first.
  if (pass.options.optShort)
    area.store.expectEntries(names.size());
  pass.run.filesHandled +=
      processFiles(pass.options, pass.run, area, pass.runner, names, pass.mark, label);
  // The names are done with: their room goes before descript.ion is judged
  // and written, and so does the index of a list that no other area
  // searches.
  std::vector<std::string_view>().swap(names);
  if (area.rewritesList)
    area.list.releaseIndex();
  {
    // The listing's names go over to the names present, not copied; they
    // are gone before descript.ion is written, unless the list the areas
    // share keeps them.
    NamesPresent present;
    addNamesOfArea(pass, area, std::move(listing), present);
    judgeEntries(pass, area, present, label);
    // A list the areas share is judged after the walk, against the names
    // of them all: this area's go there as they are, not read again.
    if (area.rewritesList)
      judgeList(pass, area.list, present, area.list.name(), areaShownAs(label));
    else
      pass.run.namesOfAreas.add(std::move(present));
  }
  const Status listLanded =
      area.rewritesList
          ? rewriteUpdatedList(pass.run, pass.runner, area.list,
                               area.journal ? &*area.journal : nullptr, area.summary.recordsUpdated)
          : success();
  if (!listLanded)
    pass.run.fail(listLanded.reason());
  const AreaEnd end = pass.runner.finishArea(pass.run, area);
  if (area.journal && area.journal->lost())
    reportJournalProblem(pass, *area.journal->lost());
  area.summary.recordsAppended -= static_cast<int>(end.recordsTakenBack);
  if (end.landed && listLanded)
    stampMarks(pass, area);
  // What the run made there is gone: so are its records, and the lock.
  pass.runner.leaveArea(pass.run, area);
  pass.run.totals += area.summary;
  return AreaOutcome::Done;
}
