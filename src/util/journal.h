// The journal of what a run makes under a name: the files of the work
// directory that an archiver opens by name or that take a file's place, and
// the run's private folders elsewhere. It is kept outside the file area, in
// the user's state directory ($XDG_STATE_HOME/labelist, else
// ~/.local/state/labelist; %LOCALAPPDATA%\labelist on Windows), in one file
// for each work directory, named by the directory's device and inode. The
// next run there, holding the directory's lock, removes what a run that was
// killed left, where it still is the very file that was made (the same
// device, inode and change time; a folder by its device and inode, and one
// recorded only as about to be made by its change time): never an upload
// that took its name since.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/file_identity.h"
#include "util/held_folder.h"
#include "util/private_directory.h"
#include "util/replace.h"
#include "util/result.h"

namespace dos {

class Journal {
 public:
  // The journal of the current directory, which the run holds locked; the
  // reason when it cannot be kept (no state directory can be made there).
  static Result<Journal> ofCurrentDirectory();
  // The same, kept in another directory than the user's state directory.
  static Result<Journal> ofCurrentDirectoryIn(const std::string& directory);
  // ofCurrentDirectory for the areas of one run: the state directory is
  // made at the first call and only taken from then on (made again only
  // where a journal cannot be opened in it).
  static std::function<Result<Journal>()> openerForRun();
  // The journal of a folder the run holds other than the work directory
  // (the list that the areas of -r share, the -t file's folder): its files
  // are recorded, and removed, relative to that folder. It is the journal
  // that folder has as a work directory.
  static Result<Journal> ofFolder(const HeldFolder& folder);
  static Result<Journal> ofFolderIn(const HeldFolder& folder, const std::string& directory);
  Journal(Journal&& other) noexcept;
  Journal& operator=(Journal&& other) noexcept;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal();  // closes it; what it holds stays for the next run

  // What an earlier run recorded and left here, removed where it still is
  // what was made; the names of what was removed (a folder by its path),
  // in the order they were made. The journal is empty afterwards.
  std::vector<std::string> removeLeftovers();
  // What a killed run was writing over in place, put right before the
  // leftovers are removed: a file found as the rewrite left it (each byte
  // the old one or the new one) gets its old bytes back, or is left as it
  // is once it holds all of the new ones; a file changed otherwise since is
  // left alone. One line for each, saying which.
  std::vector<std::string> repairRewrites();
  // Records a file of the current directory (of the journal's folder, for
  // one of ofFolder) that the run made, as it is once complete.
  void recordFile(const std::string& name, const FileIdentity& identity);
  // Records a file about to get that name: its device and inode, and the
  // moment it is named (in place of its change time), so that a run killed
  // before the file was complete leaves nothing that is not recorded. Such a
  // record stands for the file only while no complete record does, and only
  // for a file of that device and inode that changed last no later than the
  // latest such record of it, or was made no later than that where the host
  // keeps the time a file was made (the replace routine records it complete
  // as soon as it is named); elsewhere a file killed while it was written
  // under its name, or between its naming and its complete record, is left.
  void recordNaming(const std::string& name, const FileIdentity& identity);
  // Records, through these two, the new files of the replace routine; and
  // keeps what it writes over in place (the old bytes and the new ones, in
  // a copy beside the journal, recorded in it) until the rewrite is done.
  NewFileNote note();
  // Records a folder of the run's own, by its full path, as it is about to
  // be made (the moment) and once it is (its device and inode).
  PrivateDirectory::Note folderNote();
  // The run is done in the directory and has removed what it made: the
  // journal goes (kept while a rewrite in place was neither done nor undone,
  // for the next run to undo).
  void finish();

  const std::string& path() const { return path_; }
  // Why the journal is no longer kept, once a record could not be written
  // (a full disk): from then on nothing more is recorded, and the run goes
  // on without it.
  const std::optional<std::string>& lost() const { return lost_; }

 private:
  Journal(std::string path, std::FILE* file) : path_(std::move(path)), file_(file) {}
  static Result<Journal> atKey(const std::string& directory, const std::string& key);
  void record(char kind, const std::string& name, const FileIdentity& identity);
  void lose(const std::string& reason);
  void close();
  std::optional<FileIdentity> identityNow(const std::string& name) const;
  std::optional<std::int64_t> birthTimeNow(const std::string& name,
                                           const FileIdentity& identity) const;
  bool removeIfStill(const std::string& name, const FileIdentity& identity) const;
  bool keepRewrite(const std::string& name, const FileIdentity& file, std::size_t from,
                   std::string_view oldTail, std::string_view newTail);
  void dropRewrite();
  std::string rewriteCopyPath(int number) const;

  std::optional<HeldFolder> folder_;  // where its files are; else the current directory
  std::string path_;
  std::FILE* file_ = nullptr;  // appended to, a record at a time
  std::optional<std::string> lost_;
  int rewrites_ = 0;            // the copies of rewrites in place made so far
  bool rewriteUndone_ = false;  // one was neither done nor undone: kept for the next run
};

// The notes of a journal that may be missing (a dry run, or none could be
// kept): without one they note nothing.
inline NewFileNote noteOf(Journal* journal) {
  return journal != nullptr ? journal->note() : NewFileNote();
}
inline PrivateDirectory::Note folderNoteOf(Journal* journal) {
  return journal != nullptr ? journal->folderNote() : PrivateDirectory::Note();
}

}  // namespace dos
