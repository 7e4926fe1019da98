/*
 * Turns the counts of a run, of one area and of the walk into lines of text; nothing is printed
 * here. The run's and the area's lines share one builder, summaryLines, so both word their counts
 * alike, and the area's form joins its parts behind the area's name. In a dry run each finished
 * line carries the "dry run: " prefix once.
 */
#include "driver/summary.h"

namespace {

std::string count(const char* what, int n) {
  return std::string(what) + " " + std::to_string(n);
}

// The separator goes in only between groups, so the first one added starts the line bare.
void addGroup(std::string& line, const std::string& group) {
  if (!line.empty())
    line += "; ";
  line += group;
}

}  // namespace

// A group is chosen by its option, not by its counts: zeros are shown for an option that was
// given. The order of the groups is fixed here, whatever the order on the command line.
std::vector<std::string> summaryLines(const Options& options, const RunSummary& summary) {
  const std::string prefix = options.dryRun ? "dry run: " : "";
  std::vector<std::string> lines;
  lines.push_back(prefix + count("files taken", summary.taken) + ", " +
                  count("skipped as marked", summary.marked) + ", " +
                  count("with a record", summary.withRecord) + ", " +
                  count("without", summary.withoutRecord));
  std::string steps;
  if (options.optDescribe)
    addGroup(steps, count("records imported", summary.recordsImported) + ", " +
                        count("archives unreadable", summary.archivesUnreadable));
  if (options.optShort)
    addGroup(steps, count("descript.ion entries set", summary.entriesSet) + ", " +
                        count("refused", summary.entriesRefused));
  if (options.optComment)
    addGroup(steps, count("archive comments installed", summary.commentsInstalled) + ", " +
                        count("failed", summary.commentsFailed));
  // Under -g the list is not searched, so -t appends nothing.
  if (options.optText && !options.optGet)
    addGroup(steps, count(options.catalogue ? "records in the catalogue" : "records appended",
                          summary.recordsAppended));
  if (options.optUpdate)
    addGroup(steps, count("records updated", summary.recordsUpdated));
  if (options.optGet)
    addGroup(steps, count("records read back", summary.recordsReadBack) + ", " +
                        count("archive listings failed", summary.listingsFailed));
  // Without a step option there is no second line, rather than a bare prefix.
  if (!steps.empty())
    lines.push_back(prefix + steps);
  return lines;
}

// A count added to RunSummary needs its line here too, or sums silently leave it out.
RunSummary& RunSummary::operator+=(const RunSummary& other) {
  taken += other.taken;
  marked += other.marked;
  withRecord += other.withRecord;
  withoutRecord += other.withoutRecord;
  entriesSet += other.entriesSet;
  entriesRefused += other.entriesRefused;
  commentsInstalled += other.commentsInstalled;
  commentsFailed += other.commentsFailed;
  recordsAppended += other.recordsAppended;
  recordsReadBack += other.recordsReadBack;
  listingsFailed += other.listingsFailed;
  recordsImported += other.recordsImported;
  archivesUnreadable += other.archivesUnreadable;
  recordsUpdated += other.recordsUpdated;
  return *this;
}

std::string areaSummaryLine(const Options& options, const std::string& area,
                            const RunSummary& summary) {
  // The prefix is put in front of the area's name, so the copy has dryRun off; otherwise
  // summaryLines would repeat it in each part.
  Options plain = options;
  plain.dryRun = false;
  std::string line = std::string(options.dryRun ? "dry run: " : "") + area + ":";
  // A space follows the colon, then "; " parts the files from the steps.
  const char* separator = " ";
  for (const std::string& part : summaryLines(plain, summary)) {
    line += separator + part;
    separator = "; ";
  }
  return line;
}

// The refused count shows only above zero: with 3, 1, 0 and 0 the line ends at "unreadable 0".
std::string areaCountsLine(const Options& options, const AreaCounts& counts) {
  return std::string(options.dryRun ? "dry run: " : "") + count("areas taken", counts.taken) +
         ", " + count("without their list", counts.withoutList) + ", " +
         count("unreadable", counts.unreadable) +
         (counts.refused > 0 ? ", " + count("refused", counts.refused) : "");
}
