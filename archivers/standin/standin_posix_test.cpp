// The stand-in's file handling where names that differ only in letter case
// are different files, and files have links, owners, modes and extended
// attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/formats/archive_file.h"
#include "standin_test_dir.h"

namespace {

// Both files can exist only where case tells names apart. "OTHER" spells one of them exactly and
// gets it; "Other" spells neither, so the tie remains and is an error.
TEST_F(InTempDir, FindArchivePrefersTheExactNameAndRefusesAnAmbiguousOne) {
  write("OTHER.ZIP", {});
  write("other.zip", {});
  const struct {
    std::string base, found, error;
  } cases[] = {
      {"OTHER", "OTHER.ZIP", ""},
      {"Other", "", "more than one archive matches"},
  };
  for (const auto& c : cases)
    expectFound(c.base, c.found, c.error);
}

// Uses lstat, so a symbolic link is described itself and not its target; the checks for surviving
// links depend on that.
struct stat statOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// Reads through readFile, which refuses links and special files, so it suits only names that
// should be regular files.
std::string contentOf(const std::string& path) {
  Bytes content;
  EXPECT_EQ(readFile(path, content), "") << path;
  return toString(content);
}

// What the stand-ins do to the archive that BASE names: find, open for
// change, rewrite with `content`. The error, or empty.
std::string rewriteArchive(const std::string& base, const std::string& content) {
  // The first error stops the chain and is returned. The archive object is gone when this returns,
  // so callers look at the directory after it has been closed.
  std::string path;
  std::string error = findArchive(base, "zip", path);
  OpenArchive archive;
  if (error.empty())
    error = archive.open(path, true).reason();
  if (error.empty())
    error = archive.rewrite(toBytes(content)).reason();
  return error;
}

// An empty `wanted` demands success; otherwise it need only occur somewhere within the message.
void expectError(const std::string& got, const std::string& wanted, const std::string& what) {
  if (wanted.empty())
    EXPECT_EQ(got, "") << what;
  else
    EXPECT_NE(got.find(wanted), std::string::npos) << what << ": " << got;
}

// Sets one regular file among links and a FIFO whose names match in some case. The search must
// find these entries and the opening must refuse them, rather than the search passing over them.
TEST_F(InTempDir, OnlyARegularFileIsTakenAndALinkBesideItIsLeftAlone) {
  write("REAL.ZIP", toBytes("real"));
  write("victim", toBytes("victim"));
  ASSERT_EQ(::symlink("REAL.ZIP", at("real.zip").c_str()), 0);
  ASSERT_EQ(::symlink("victim", at("ONLY.ZIP").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", at("GONE.ZIP").c_str()), 0);
  ASSERT_EQ(::mkfifo(at("PIPE.ZIP").c_str(), 0644), 0);
  const struct {
    std::string base, error;
  } cases[] = {
      {"real", "symbolic link"},       // the exact name is the link
      {"only", "symbolic link"},       // the one match in any case is a link
      {"GONE", "symbolic link"},       // a link that leads nowhere
      {"PIPE", "not a regular file"},  // and no hang
      {"REAL", ""},                    // the file, spelt exactly, beside the link
  };
  // Only the last case changes anything. "real" and "REAL" each match two entries, and the exact
  // spelling decides between the link and the file.
  for (const auto& c : cases)
    expectError(rewriteArchive(at(c.base), "commented"), c.error, c.base);
  EXPECT_EQ(contentOf(at("REAL.ZIP")), "commented");
  // Had ONLY.ZIP been followed, the new contents would have ended up here.
  EXPECT_EQ(contentOf(at("victim")), "victim");
  for (const char* link : {"real.zip", "ONLY.ZIP", "GONE.ZIP"})
    EXPECT_TRUE(S_ISLNK(statOf(at(link)).st_mode)) << link;
  EXPECT_TRUE(S_ISFIFO(statOf(at("PIPE.ZIP")).st_mode));
}

// Tries the attribute calls on the file itself, since some file systems lack user attributes; the
// probe is removed again so that it cannot affect the test.
bool userAttributesWork(const std::string& path) {
  return ::setxattr(path.c_str(), "user.probe", "1", 1, 0) == 0 &&
         ::removexattr(path.c_str(), "user.probe") == 0;
}

// A missing attribute gives "(none)", which differs from one that is present but empty. A value
// longer than 64 bytes fails the call and gives the same text.
std::string attributeOf(const std::string& path, const char* name) {
  char value[64];
  const ssize_t length = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return length < 0 ? "(none)" : std::string(value, static_cast<size_t>(length));
}

// The archive keeps its mode, owner, group and extended attributes. With
// one name it is replaced by a new file; with hard links it is rewritten in
// place, so that every name shows the new contents.
TEST_F(InTempDir, RewriteKeepsModeOwnerGroupAttributesAndHardLinks) {
  const bool root = ::geteuid() == 0;
  const struct {
    mode_t mode;
    bool linked;
    const char* newContent;
  } cases[] = {
      {0664, false, "new and longer contents"}, {0640, false, "n"}, {02664, false, "setgid kept"},
      {0664, true, "new and longer contents"},  {0600, true, "s"},
  };
  // The rounds share one directory, so each starts by refilling A.ZIP and dropping the LINK.ZIP
  // that an earlier round may have left. Otherwise the link count and the entry count would be
  // off.
  for (const auto& c : cases) {
    // The mode appears in decimal in failure messages: 0664 reads as 436.
    const std::string what = std::to_string(c.mode) + (c.linked ? " linked" : "");
    write("A.ZIP", toBytes("old contents"));
    ::unlink(at("LINK.ZIP").c_str());
    if (c.linked) {
      ASSERT_EQ(::link(at("A.ZIP").c_str(), at("LINK.ZIP").c_str()), 0);
    }
    // Only root may give a file away, so other users run the test with their own ids.
    if (root) {
      ASSERT_EQ(::chown(at("A.ZIP").c_str(), 65534, 65534), 0);
    }
    // Set after the owner, because changing the owner may clear the set-group-ID bit that the
    // 02664 case is about.
    ASSERT_EQ(::chmod(at("A.ZIP").c_str(), c.mode), 0);
    const bool attributes = userAttributesWork(at("A.ZIP"));
    if (attributes) {
      ASSERT_EQ(::setxattr(at("A.ZIP").c_str(), "user.kept", "yes", 3, 0), 0);
    }
    // Taken once owner, mode, attribute and links are all in place, so any later difference comes
    // from the rewriting.
    const struct stat before = statOf(at("A.ZIP"));

    ASSERT_EQ(rewriteArchive(at("A"), c.newContent), "") << what;

    const struct stat after = statOf(at("A.ZIP"));
    EXPECT_EQ(contentOf(at("A.ZIP")), c.newContent) << what;
    EXPECT_EQ(after.st_mode, before.st_mode) << what;
    EXPECT_EQ(after.st_uid, before.st_uid) << what;
    EXPECT_EQ(after.st_gid, before.st_gid) << what;
    if (attributes) {
      EXPECT_EQ(attributeOf(at("A.ZIP"), "user.kept"), "yes") << what;
    }
    if (c.linked) {
      // The same inode with two names shows that the file was written in place; a replacement
      // would have left LINK.ZIP with the old contents.
      EXPECT_EQ(after.st_ino, before.st_ino) << what;
      EXPECT_EQ(after.st_nlink, 2u) << what;
      EXPECT_EQ(contentOf(at("LINK.ZIP")), c.newContent) << what;
    } else {
      // A changed inode number shows that a new file took over the name.
      EXPECT_NE(after.st_ino, before.st_ino) << what << ": not replaced as a new file";
    }
    // One entry, or two with the link, means that no temporary file stayed behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              c.linked ? 2 : 1)
        << what;
  }
  // Comes last, so all the other checks have already run when the test is reported as skipped.
  if (!root)
    GTEST_SKIP() << "owners given away only as root; modes, attributes and links were checked";
}

// A file without the owner's write bit is read-only, for the super-user too.
TEST_F(InTempDir, AReadOnlyArchiveIsRefusedAndLeftUnchanged) {
  // None of these modes has the owner's write bit 0200; 0464 lets the group write, which must not
  // count. Each round ends by restoring 0644, so that the next can write the file again.
  for (const mode_t mode : {0444, 0464, 0400, 0555}) {
    write("RO.ZIP", toBytes("old"));
    ASSERT_EQ(::chmod(at("RO.ZIP").c_str(), mode), 0);
    const struct stat before = statOf(at("RO.ZIP"));
    expectError(rewriteArchive(at("RO"), "new"), "read-only", std::to_string(mode));
    const struct stat after = statOf(at("RO.ZIP"));
    EXPECT_EQ(contentOf(at("RO.ZIP")), "old");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    OpenArchive forReading;
    EXPECT_EQ(forReading.open(at("RO.ZIP"), false).reason(), "")
        << "a read-only archive is still listed";
    ::chmod(at("RO.ZIP").c_str(), 0644);
  }
}

// A link already occupies the name A.ZIP.$0. The rewriting must succeed all the same, without
// following or removing it.
TEST_F(InTempDir, ALinkInPlaceOfTheTemporaryNameIsNotWrittenThrough) {
  write("A.ZIP", toBytes("old"));
  write("victim", toBytes("victim"));
  ASSERT_EQ(::symlink("victim", at("A.ZIP.$0").c_str()), 0);
  ASSERT_EQ(rewriteArchive(at("A"), "new"), "");
  EXPECT_EQ(contentOf(at("A.ZIP")), "new");
  EXPECT_EQ(contentOf(at("victim")), "victim");
  EXPECT_TRUE(S_ISLNK(statOf(at("A.ZIP.$0")).st_mode));
  // The three entries are A.ZIP, victim and the link, so nothing else was left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            3);
}

// Another file takes the archive's name between open and rewrite. The rewrite must notice and
// refuse, both for a file with one name and for one with a hard link.
TEST_F(InTempDir, AnArchiveReplacedWhileOpenIsLeftAlone) {
  for (const bool linked : {false, true}) {
    write("A.ZIP", toBytes("old"));
    ::unlink(at("LINK.ZIP").c_str());
    if (linked) {
      ASSERT_EQ(::link(at("A.ZIP").c_str(), at("LINK.ZIP").c_str()), 0);
    }
    OpenArchive archive;
    ASSERT_EQ(archive.open(at("A.ZIP"), true).reason(), "");
    write("other", toBytes("someone else's"));
    // From here A.ZIP leads to a different file than the one opened; in the linked round the
    // opened one can still be reached as LINK.ZIP.
    ASSERT_EQ(::rename(at("other").c_str(), at("A.ZIP").c_str()), 0);
    EXPECT_NE(archive.rewrite(toBytes("new")).reason().find("replaced by something else"),
              std::string::npos);
    EXPECT_EQ(contentOf(at("A.ZIP")), "someone else's");
    if (linked) {
      // Shows that the refused rewrite did not write into the opened file either.
      EXPECT_EQ(contentOf(at("LINK.ZIP")), "old");
    }
  }
}

}  // namespace
