// What every format shares: listings safe to show, and readers that give an
// answer on any bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/formats/pak.h"
#include "archive/formats/test_archives.h"
#include "archive/formats/zip.h"
#include "archive/formats/zoo.h"

namespace {

using namespace sample_archives;

// Member names are chosen by whoever made the archive. A control byte in one
// shows as '?': a Ctrl-Z cannot end the listing before the record (the
// program reads it as DOS text), and a line end cannot split a name.
TEST(Listings, ShowControlBytesOfMemberNamesAsQuestionMarks) {
  const std::vector<Member> members = {{"\x1a", "z"}, {"A\r\nB\x7f\x1b", "x"}};
  std::string record = kRecord.substr(2);
  auto withKind = [&](const std::string& extension) {
    std::string text = record;
    text.replace(text.find(".ZIP"), 4, extension);
    return text;
  };
  struct Case {
    const char* kind;
    Result<Bytes> listing;
    std::string recordName;
  };
  const Case cases[] = {
      {"ZIP", listZip(*setZipComment(makeZip(members), toBytes(record)), "T.ZIP"), "TOOLBOX.ZIP "},
      {"PAK", listPak(*setPakRemark(makeArc(members), toBytes(withKind(".PAK"))), "T.PAK"),
       "TOOLBOX.PAK "},
      {"ZOO",
       listZoo(*setZooComment(makeZoo(members), zooCommentFromInput(toBytes(withKind(".ZOO")))),
               "T.ZOO"),
       "TOOLBOX.ZOO "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(c.listing.ok()) << c.listing.reason();
    const std::string text = toString(*c.listing);
    EXPECT_NE(text.find(" ?\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" A??B??\n"), std::string::npos) << text;
    for (const char byte : text)
      EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F))
          << static_cast<int>(byte);
    const Bytes shown = std::string(c.kind) == "ZOO" ? convertZooListing(*c.listing) : *c.listing;
    EXPECT_EQ(withoutCr(recordAt(shown, c.recordName)).size(), 2u);
  }
}

// Damaged copies of each kind, and random bytes: every operation must give
// an answer, and an edit that succeeds must read back.
TEST(Robustness, DamagedAndRandomInputNeverBreaksTheReaders) {
  std::mt19937 random(20240601);
  const std::vector<Bytes> seeds = {
      *setZipComment(makeZip(kMembers), toBytes(kRecord)),
      *setZipComment(makeZip(kMembers, "", true), toBytes(kRecord)),
      makeArc(kMembers, pakRecord(1, 0, kRecord)),
      *setZooComment(makeZoo(kMembers), toBytes("comment\n")),
  };
  auto mutate = [&](Bytes a) {
    switch (random() % 4) {
      case 0:
        if (!a.empty())
          a.resize(random() % a.size());
        break;
      case 1:
        for (int i = 0; i < 4 && !a.empty(); ++i)
          a[random() % a.size()] = static_cast<unsigned char>(random());
        break;
      case 2:
        if (!a.empty())
          a[random() % a.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
        break;
      default:
        a.assign(random() % 200, 0);
        for (auto& b : a)
          b = static_cast<unsigned char>(random());
        break;
    }
    return a;
  };
  const Bytes comment = toBytes("x\r\n");
  for (int round = 0; round < 3000; ++round) {
    Bytes a = mutate(seeds[static_cast<size_t>(round) % seeds.size()]);
    (void)listZip(a, "A");
    (void)listPak(a, "A");
    (void)listZoo(a, "A");
    Result<Bytes> zip = setZipComment(a, comment);
    if (zip.ok()) {
      EXPECT_TRUE(listZip(*zip, "A").ok());
    }
    Result<Bytes> pak = setPakRemark(a, comment);
    if (pak.ok()) {
      EXPECT_TRUE(listPak(*pak, "A").ok());
    }
    Result<Bytes> zoo = setZooComment(a, comment);
    if (zoo.ok()) {
      EXPECT_TRUE(listZoo(*zoo, "A").ok());
    }
  }
}

// The check answers, reading only, what the writer would answer of the
// archive itself: it takes what the writer takes a comment for, and refuses
// what the writer refuses whatever the comment.
TEST(FormatCheck, TakesWhatTheWriterTakes) {
  const Bytes zip = makeZip(kMembers), pak = makeArc(kMembers), zoo = makeZoo(kMembers);
  const struct {
    const char* what;
    const ArchiveFormat& format;
    Bytes archive;
    bool taken;
  } cases[] = {
      {"a ZIP archive", zipFormat(), zip, true},
      {"a ZIP archive cut short", zipFormat(), Bytes(zip.begin(), zip.end() - 5), false},
      {"a PAK archive as ZIP", zipFormat(), pak, false},
      {"a PAK archive", pakFormat(), pak, true},
      {"a PAK archive without its end marker", pakFormat(), Bytes(pak.begin(), pak.end() - 2),
       false},
      {"a ZOO archive", zooFormat(), zoo, true},
      {"a ZOO archive cut short", zooFormat(), Bytes(zoo.begin(), zoo.end() - 10), false},
      {"a ZOO archive of deleted members", zooFormat(), makeZoo({kMembers[0]}, true), false},
      {"text as ZOO", zooFormat(), toBytes("no archive at all"), false},
  };
  for (const auto& c : cases) {
    const BytesSource archive(c.archive);
    const Status checked = c.format.check(archive);
    EXPECT_EQ(checked.ok(), c.taken) << c.what << ": " << checked.reason();
    EXPECT_EQ(c.format.withComment(archive, toBytes("x\n")).ok(), c.taken) << c.what;
    if (!c.taken) {
      EXPECT_FALSE(checked.reason().empty()) << c.what;
    }
  }
}

}  // namespace
