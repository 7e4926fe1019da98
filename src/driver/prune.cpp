/*
 * Finds list records and description entries whose files are not among the names present, reports
 * them and, under --prune, takes them out. addNamesOfArea gathers the names that count as present,
 * so it has to run before judgeEntries and judgeList, which test against them and against the
 * run's wildcard. Both append what they found to the --prune file first and go on to the removal
 * only if that succeeded, so a failed append leaves store and list as they were.
 */
#include "driver/prune.h"

#include <string_view>
#include <vector>

#include "driver/error_log.h"
#include "driver/paths.h"
#include "util/dirs.h"
#include "util/names.h"

namespace {

std::string countOf(std::size_t n, const std::string& one, const std::string& more) {
  return std::to_string(n) + " " + (n == 1 ? one : more);
}

std::string lastNameOf(const std::string& path) {
  std::string dir;
  std::string name;
  splitDirMask(path, dir, name, false);
  return name;
}

// Says why the records did not reach the --prune file; true when they did.
bool landed(Run& run, RecordFile::Appended appended) {
  // Both failures are reported here and end in false, on which the callers return before they
  // remove anything.
  switch (appended) {
    case RecordFile::Appended::Written:
      return true;
    case RecordFile::Appended::CannotOpen:
      run.fail("cannot open " + run.pruned.name() + " to append to it; nothing taken out");
      return false;
    case RecordFile::Appended::CannotWrite:
      break;
  }
  run.fail("cannot write " + run.pruned.name() + " completely; nothing taken out");
  return false;
}

std::string takenOutLine(const Run& run, const std::string& shown, const std::string& counted) {
  return shown + ": " + counted + " taken out, appended to " + run.pruned.name();
}

std::vector<std::vector<std::string>> linesOf(const std::vector<GoneRecord>& gone) {
  std::vector<std::vector<std::string>> records;
  for (const GoneRecord& record : gone)
    records.push_back(record.lines);
  return records;
}

}  // namespace

// A label that is just a path separator is replaced by the current directory with a separator at
// its end; any other label is shown as it came.
std::string areaShownAs(const std::string& label) {
  if (label.size() == 1 && dos::isPathSeparator(label[0]))
    return joinPath(dos::getCwd(), "");
  return label;
}

void addNamesOfArea(const Pass& pass, const Area& area, dos::DirectoryListing&& listing,
                    NamesPresent& present) {
  // Under --prune a name missing here leads to a removal, so the directory is listed afresh, and
  // it must be the current one. Otherwise the caller's listing is handed over and should not be
  // used afterwards.
  present.add(pass.options.optPrune ? dos::DirectoryListing::ofCurrent() : std::move(listing));
  // The files the run itself works with count as present whatever the listing says, so an entry
  // for one of them is not judged gone. Paths are cut to their last name, as bare names are
  // compared.
  present.add(lastNameOf(area.list.name()));
  present.add(DescriptionStore::fileName);
  present.add(errorLogName(pass.run));
  if (pass.options.optText)
    present.add(lastNameOf(pass.run.text.name()));
}

void judgeEntries(const Pass& pass, Area& area, const NamesPresent& present,
                  const std::string& label) {
  if (!area.store.isLoaded())
    area.store.load(TextEncoding::Legacy, &area.descriptionsInOtherCase);
  FirstNames names;
  const auto gone = [&](std::string_view name) {
    return !present.holds(name) && dos::matchWildcard(pass.wildcard, name);
  };
  // An entry the run set is of a file of the listing, so present, but for
  // --prune, whose names are read again at the end.
  const std::vector<std::string> entries = area.store.entriesWhere(
      [&](std::string_view name) {
        if (!gone(name))
          return false;
        names.add(name);
        return true;
      },
      pass.options.optPrune);
  if (entries.empty())
    return;
  const std::string where = areaShownAs(label);
  const std::string shown = where + area.store.file();
  pass.run.notice(shown + " holds " + countOf(entries.size(), "entry", "entries") +
                  " of files that are not in " + where + ": " + names.line());
  if (!pass.options.optPrune)
    return;
  std::vector<std::vector<std::string>> records;
  // Each entry becomes a record of one line, the form appendPruned shares with the list's records
  // of several lines.
  for (const std::string& entry : entries)
    records.push_back({entry});
  if (!landed(pass.run, pass.runner.appendPruned(pass.run, shown, records)))
    return;
  // The same test that picked the entries picks them again, with the names and the wildcard
  // unchanged, so what leaves the store matches what was appended.
  area.store.removeEntries(gone);
  area.storeChanged = true;
  // Under -n the report above is still given, but nothing is said to be taken out.
  if (!pass.options.dryRun)
    pass.run.notice(takenOutLine(pass.run, shown, countOf(entries.size(), "entry", "entries")));
}

void judgeList(const Pass& pass, RecordList& list, const NamesPresent& present,
               const std::string& shown, const std::string& where) {
  if (!list.isHeld())
    return;
  const auto wanted = [&](std::string_view name) {
    return dos::matchWildcard(pass.wildcard, name);
  };
  // Only --prune, which takes them out, needs the records themselves; the
  // report names a few and counts the rest.
  FirstNames names;
  std::vector<GoneRecord> gone;
  if (pass.options.optPrune) {
    gone = goneRecords(list.text(), present, wanted);
    for (const GoneRecord& record : gone)
      names.add(record.name);
  } else {
    forEachGoneRecord(list.text(), present, wanted,
                      [&names](const GoneRecordAt& record) { names.add(record.name); });
  }
  if (names.count() == 0)
    return;
  pass.run.notice(shown + " holds " + countOf(names.count(), "record", "records") +
                  " of files that are not in " + where + ": " + names.line());
  // The records reach the --prune file before the list's rewrite takes
  // them out.
  if (!pass.options.optPrune ||
      !landed(pass.run, pass.runner.appendPruned(pass.run, shown, linesOf(gone))))
    return;
  // A removal is a start and a length: a record from 120 to 200 is held as 80 from 120. The
  // positions all come from one reading of the text, so it must not change before the last one is
  // held.
  for (const GoneRecord& record : gone)
    list.holdRemoval(record.begin, record.end - record.begin);
  if (!pass.options.dryRun)
    pass.run.notice(takenOutLine(pass.run, shown, countOf(gone.size(), "record", "records")));
}
