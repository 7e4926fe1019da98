/*
 * Checks the description store against exact bytes: a test puts a descript.ion in the scratch
 * directory, lets a DescriptionStore read it, sets, looks up or removes entries, saves, and
 * compares what the file then holds. The file must be in place before the store reads it;
 * setLowered does that reading itself where load was not called. A successful save returns the
 * number of lines before the Ctrl-Z. Tables of cases make a new store for each row, because a
 * store keeps the text it has read. Two tests need no directory: they check the short description
 * of a formatted record and the lower-casing of a string.
 */
#include "descfile/store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "descfile/store_test_fixture.h"
#include "records/layout.h"
#include "util/files.h"
#include "util/names.h"

namespace {

using namespace store_test;
using namespace std::string_literals;

// The lines of a descript.ion before its Ctrl-Z, the last one with or
// without a line end.
std::size_t linesIn(const std::string& bytes) {
  // Without a Ctrl-Z, find gives npos and substr then takes the whole string.
  const std::string body = bytes.substr(0, bytes.find('\x1a'));
  std::size_t lines = 0;
  // Each pass steps over one line, so a line end at the very end adds no empty line: "a\r\nb"
  // moves at from 0 to 3 to 4 and counts 2, "a\r\n" counts 1, and an empty body counts 0.
  for (std::size_t at = 0; at < body.size(); ++lines) {
    const std::size_t end = body.find_first_of("\r\n", at);
    if (end == std::string::npos)
      at = body.size();
    else
      at = body.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
  }
  return lines;
}

// n lines "fileN.zip lineN" with CR LF, numbered from `from`.
std::string numberedLines(int from, int n) {
  // The second argument is a count and not the last number: numberedLines(601, 99) ends with
  // file699.zip.
  std::string text;
  for (int i = from; i < from + n; ++i)
    text += "file" + std::to_string(i) + ".zip line" + std::to_string(i) + "\r\n";
  return text;
}

// One row is one rewrite: the file found, the one entry set, the file expected. An empty before
// stands for a missing file, so an existing file of zero bytes cannot be written as a row here;
// the encoding test further down uses an optional for that.
struct EntryCase {
  const char* what;
  std::string before;  // descript.ion as found; empty: no file
  std::string name;
  // Given uncut and untrimmed: the row with "fizz |  " expects "fizz" in the file.
  std::string text;
  // The expected line count is taken from this too, through linesIn.
  std::string after;  // descript.ion as written
};

// An entry of exactly the given name wins over an earlier one in other letter case; failing that,
// the first variant is replaced, and failing that, a new line goes after the last one, before a
// Ctrl-Z. A replaced line keeps its place, its line end and its tail (the part from the 0x04 on),
// with one blank put before the tail.
TEST_F(StoreTest, SetsEntriesAndWritesTheFileBack) {
  // Longer than 3999 characters, so that a reader taking lines in pieces of that size would show
  // up as a changed file.
  const std::string longLine = std::string(5000, 'x') + "\r\n";
  const std::string longTail = std::string(5000, 't');
  // Literals are split after an escape such as \x1a because a hex escape runs on over following
  // hex digits: the f of foo.zip would become part of it. The rows with \x00 need the s suffix, or
  // the string would end at that byte. In the row cut after 40 characters the 40th is a blank, so
  // 39 remain.
  const EntryCase cases[] = {
      {"new entry, name lower-cased", "", "FOO.ZIP", "Game utility", "foo.zip Game utility\r\n"},
      {"an entry in other letter case is replaced", "FOO.ZIP old text\r\n", "FOO.ZIP",
       "Game utility", "foo.zip Game utility\r\n"},
      {"in its place, with its tail",
       "a.zip one\r\nFoo.Zip old\x04"
       "t\r\nb.zip two\r\n",
       "foo.zip", "new",
       "a.zip one\r\nfoo.zip new \x04"
       "t\r\nb.zip two\r\n"},
      {"the exact entry before an earlier case variant", "Foo.zip variant\r\nfoo.zip exact\r\n",
       "foo.zip", "new", "Foo.zip variant\r\nfoo.zip new\r\n"},
      {"the first of several case variants", "FOO.ZIP one\r\nFoo.zip two\r\n", "foo.zip", "new",
       "foo.zip new\r\nFoo.zip two\r\n"},
      {"a case variant of a longer name is not a match", "A.ZIP one\r\n", "a.zi", "two",
       "A.ZIP one\r\na.zi two\r\n"},
      {"a quoted entry in other letter case", "\"MY FILE.ZIP\" old\r\n", "My File.zip", "new",
       "\"my file.zip\" new\r\n"},
      {"cut after 40 characters, a blank 40th trimmed", "", "foo.zip",
       "123456789 123456789 123456789 123456789 12345",
       "foo.zip 123456789 123456789 123456789 123456789\r\n"},
      {"empty description", "", "foo.zip", "", "foo.zip \r\n"},
      {"replaced in place, others kept in order", "a.zip one\r\nfoo.zip old\r\nb.zip two\r\n",
       "FOO.ZIP", "new", "a.zip one\r\nfoo.zip new\r\nb.zip two\r\n"},
      {"tail carried over",
       "foo.zip old text\x04"
       "extra\r\n",
       "foo.zip", "new text",
       "foo.zip new text \x04"
       "extra\r\n"},
      {"tail with empty description",
       "foo.zip old text\x04"
       "extra\r\n",
       "foo.zip", "",
       "foo.zip \x04"
       "extra\r\n"},
      {"tail case trims the description",
       "foo.zip old\x04"
       "x\r\n",
       "foo.zip", "fizz |  ",
       "foo.zip fizz \x04"
       "x\r\n"},
      {"a longer name is not a match", "a.zip one\r\n", "a.zi", "two", "a.zip one\r\na.zi two\r\n"},
      {"a name without extension is not a prefix", "readme.txt about\r\n", "README", "text",
       "readme.txt about\r\nreadme text\r\n"},
      {"last line without line end gets one", "a.zip one", "foo.zip", "new",
       "a.zip one\r\nfoo.zip new\r\n"},
      {"last line without line end replaced", "foo.zip old", "foo.zip", "new", "foo.zip new\r\n"},
      {"name with blanks quoted", "", "My File.ZIP", "text", "\"my file.zip\" text\r\n"},
      {"quoted entry found again", "\"my file.zip\" old\x04t\r\nmy x\r\n", "MY FILE.ZIP", "new",
       "\"my file.zip\" new \x04t\r\nmy x\r\n"},
      {"long line kept whole", longLine, "foo.zip", "new", longLine + "foo.zip new\r\n"},
      {"long line replaced whole", "foo.zip " + longLine, "foo.zip", "new", "foo.zip new\r\n"},
      {"tail beyond 3999 characters carried whole", "foo.zip old\x04" + longTail + "\r\n",
       "foo.zip", "new", "foo.zip new \x04" + longTail + "\r\n"},
      {"a long line's later piece is not an entry", std::string(3999, 'x') + "foo.zip old\r\n",
       "foo.zip", "new", std::string(3999, 'x') + "foo.zip old\r\nfoo.zip new\r\n"},
      // Every line keeps the line end it had; the store's own end in CR LF.
      {"a lone CR ends a line", "x.txt one\rfoo.zip old\ry.txt three\r", "foo.zip", "new",
       "x.txt one\rfoo.zip new\ry.txt three\r"},
      {"a lone CR ends the last line", "x.txt one\ra.zip old\ry.txt three\r", "a.zip", "renewed",
       "x.txt one\ra.zip renewed\ry.txt three\r"},
      {"LF lines stay LF", "foo.zip old\nx.txt two\n", "bar.zip", "new",
       "foo.zip old\nx.txt two\nbar.zip new\r\n"},
      {"a replaced LF line keeps its LF", "foo.zip old\nx\n", "foo.zip", "new", "foo.zip new\nx\n"},
      {"a tail keeps its line end",
       "foo.zip old\x04"
       "x\n",
       "foo.zip", "new",
       "foo.zip new \x04"
       "x\n"},
      {"bytes after Ctrl-Z come back unchanged, new entries go before it",
       "a.zip one\r\n\x1a"
       "foo.zip junk\r\n\x00\xff"s,
       "foo.zip", "new",
       "a.zip one\r\nfoo.zip new\r\n\x1a"
       "foo.zip junk\r\n\x00\xff"s},
      {"an entry after Ctrl-Z is not the file's",
       "\x1a"
       "foo.zip old\r\n",
       "foo.zip", "new",
       "foo.zip new\r\n\x1a"
       "foo.zip old\r\n"},
      // A UTF-8 byte order mark at the very start stands before the first
      // line's name, and stays.
      {"a byte order mark is no part of the first name",
       "\xef\xbb\xbf"
       "foo.zip old\r\nb.zip two\r\n",
       "foo.zip", "renewed",
       "\xef\xbb\xbf"
       "foo.zip renewed\r\nb.zip two\r\n"},
      {"a byte order mark alone is kept before the new entry", "\xef\xbb\xbf", "foo.zip", "new",
       "\xef\xbb\xbf"
       "foo.zip new\r\n"},
      {"a byte order mark before a line without line end",
       "\xef\xbb\xbf"
       "a.zip one",
       "foo.zip", "new",
       "\xef\xbb\xbf"
       "a.zip one\r\nfoo.zip new\r\n"},
      {"a byte order mark later in the file is part of its line",
       "a.zip one\r\n\xef\xbb\xbf"
       "foo.zip old\r\n",
       "foo.zip", "new",
       "a.zip one\r\n\xef\xbb\xbf"
       "foo.zip old\r\nfoo.zip new\r\n"},
      {"a line cut by Ctrl-Z gets a line end before a new entry",
       "a.zip one\x1a"
       "rest",
       "foo.zip", "new",
       "a.zip one\r\nfoo.zip new\r\n\x1a"
       "rest"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the row before must be gone, as a row with an empty before writes none; removing
    // a missing file is no error.
    fs::remove(file("descript.ion"));
    if (!c.before.empty())
      writeBytes(file("descript.ion"), c.before);
    DescriptionStore store;
    // No load comes first, yet the lines already in the file must survive the save, so the file
    // has to be read on the way.
    EXPECT_EQ(setLowered(store, c.name, c.text), SetResult::Stored);
    const Result<std::size_t> saved = store.save();
    // The value may be read only from a successful result, so a failure ends the test here and
    // prints its reason.
    ASSERT_TRUE(saved.ok()) << saved.reason();
    // The count covers the lines kept as well as the one set, and leaves out what follows a
    // Ctrl-Z.
    EXPECT_EQ(*saved, linesIn(c.after));
    EXPECT_EQ(descript(), c.after);
  }
}

// entryOf gives the line without its line end, with the name in quotes if it holds blanks and with
// the tail included. A name that has no entry gives an empty string.
TEST_F(StoreTest, EntryOfGivesTheHeldLineAsItWillBeWritten) {
  const std::string longText = std::string(5000, 'x');
  writeBytes(file("descript.ion"),
             "a.zip one\r\nlong.zip " + longText + "\r\n" +
                 "foo.zip old\x04tail\r\n\"my file.zip\" mine\r\nlast.zip end");
  DescriptionStore store;
  store.load();
  EXPECT_EQ(store.entryOf("a.zip"), "a.zip one");
  EXPECT_EQ(store.entryOf("long.zip"), "long.zip " + longText);
  EXPECT_EQ(store.entryOf("my file.zip"), "\"my file.zip\" mine");
  EXPECT_EQ(store.entryOf("last.zip"), "last.zip end");
  // A name must match in full: a.zi is the start of a.zip and still has no entry.
  EXPECT_EQ(store.entryOf("a.zi"), "");
  // No entry of the name exactly: the one in other letter case is its.
  EXPECT_EQ(store.entryOf("A.ZIP"), "a.zip one");
  EXPECT_EQ(store.setEntry("foo.zip", "new"), SetResult::Stored);
  // The change is visible before any save, with the blank that goes before a kept tail already in
  // place.
  EXPECT_EQ(store.entryOf("foo.zip"), "foo.zip new \x04tail");
  EXPECT_EQ(store.setEntry("b.zip", "two"), SetResult::Stored);
  EXPECT_EQ(store.entryOf("b.zip"), "b.zip two");
}

// A new file is filled without an index while the names come in byte
// order, as the directory search gives them; a name out of that order (set
// again, or in other letter case for a file that is gone) finds its entry
// all the same.
TEST_F(StoreTest, ANewFileFindsItsEntriesWhateverTheOrderOfNames) {
  DescriptionStore store;
  store.load();
  // These are in byte order: B is 0x42, C is 0x43 and m is 0x6D. Each is looked up right after it
  // is set, so a lookup between two additions must not disturb the next one.
  for (const char* name : {"B.ZIP", "C.ZIP", "my file.zip"}) {
    EXPECT_EQ(store.setEntry(name, "first"), SetResult::Stored);
    EXPECT_EQ(store.entryOf(name), nameAsWritten(name) + " first");
  }
  EXPECT_EQ(store.entryOf("B.ZIP"), "B.ZIP first");
  EXPECT_EQ(store.entryOf("c.zip"), "C.ZIP first");
  EXPECT_EQ(store.setEntry("C.ZIP", "second"), SetResult::Stored);
  // The entry B.ZIP is taken over: it stays first in the file but now has the spelling given here.
  EXPECT_EQ(store.setEntry("b.zip", "lower"), SetResult::Stored);
  // This name sorts before the others but is new, so its line goes last: the file keeps the order
  // in which entries were first set and is not sorted.
  EXPECT_EQ(store.setEntry("A.ZIP", "before"), SetResult::Stored);
  ASSERT_TRUE(store.save());
  EXPECT_EQ(descript(), "b.zip lower\r\nC.ZIP second\r\n\"my file.zip\" first\r\nA.ZIP before\r\n");
}

// If the mark counted as part of the name, the first entry would be known by three more bytes and
// this lookup would find nothing. The line returned leaves the mark out as well.
TEST_F(StoreTest, AByteOrderMarkIsNoPartOfTheFirstEntry) {
  writeBytes(file("descript.ion"),
             "\xef\xbb\xbf"
             "a.zip one\r\n");
  DescriptionStore store;
  store.load();
  EXPECT_EQ(store.entryOf("a.zip"), "a.zip one");
}

// Unlike setLowered, setEntry keeps the capitals of the name, and the byte 0x8E comes through as
// it is. The text of 45 letters is cut to 40 when it is set, so entryOf shows the cut before the
// save does.
TEST_F(StoreTest, SetEntryTakesTheNameAsGivenAndCutsTheText) {
  DescriptionStore store;
  EXPECT_EQ(store.setEntry("GAME\x8E.ZIP", std::string(45, 'a')), SetResult::Stored);
  EXPECT_EQ(store.entryOf("GAME\x8E.ZIP"), "GAME\x8E.ZIP " + std::string(40, 'a'));
  EXPECT_EQ(*store.save(), 1u);
  EXPECT_EQ(descript(), "GAME\x8E.ZIP " + std::string(40, 'a') + "\r\n");
}

// Each of these characters has a meaning in the file: CR and LF end a line, 0x04 starts the tail,
// Ctrl-Z ends the text and a quote encloses a name with blanks. A name holding one would be read
// back as something else, and an empty name could not be found again.
TEST_F(StoreTest, NamesThatNoLineCanHoldAreRefused) {
  writeBytes(file("descript.ion"), "a.zip one\r\n");
  DescriptionStore store;
  store.load();
  for (const char* name : {"x\ny.zip", "a.zip\n", "x\r.zip", "a.zip\x04", "x\x1a.zip", "\"a.zip",
                           "my \"file\".zip", ""})
    EXPECT_EQ(store.setEntry(name, "text"), SetResult::NameUnfit) << name;
  // A refusal leaves the table as it was and the store usable: the saved file has the old line and
  // this one, with nothing of the refused names.
  EXPECT_EQ(store.setEntry("b.zip", "two"), SetResult::Stored);
  ASSERT_TRUE(store.save().ok());
  EXPECT_EQ(descript(), "a.zip one\r\nb.zip two\r\n");
}

// The line of a.zip shrinks from 5006 characters to 11 before b.zip, which stands behind it, is
// looked for; a position remembered from the old text must still lead to the right line. c.zip is
// set twice to check the same for an entry that was not in the file.
TEST_F(StoreTest, EntriesAreFoundAfterALongLineShrankAndAfterNewOnes) {
  writeBytes(file("descript.ion"), "a.zip " + std::string(5000, 'x') + "\r\nb.zip old\r\n");
  DescriptionStore store;
  store.load();
  EXPECT_EQ(store.setEntry("a.zip", "short"), SetResult::Stored);
  EXPECT_EQ(store.setEntry("c.zip", "new"), SetResult::Stored);
  EXPECT_EQ(store.setEntry("b.zip", "replaced"), SetResult::Stored);
  EXPECT_EQ(store.setEntry("c.zip", "again"), SetResult::Stored);
  ASSERT_TRUE(store.save().ok());
  EXPECT_EQ(descript(), "a.zip short\r\nb.zip replaced\r\nc.zip again\r\n");
}

// A cut inside a UTF-8 letter would leave a broken byte: the letter goes
// whole. Bytes that form no UTF-8 letter are cut at 40 as always.
TEST_F(StoreTest, TheCutAt40DoesNotSplitAUtf8Letter) {
  // With 39 bytes used, one more fits. A letter of two bytes would end at 41 and is dropped whole,
  // while after 38 bytes it ends at exactly 40 and stays. In the last three rows the byte at the
  // cut starts no valid letter: 0x82 cannot be a first byte, and 0xC4 and 0x41 cannot follow one,
  // so the 40th byte is kept.
  const std::string head(39, 'a');
  struct Case {
    std::string text, entry;
  } const cases[] = {
      {head + "\xc3\xa9tail", head},
      {std::string(38, 'a') + "\xe2\x80\x93tail", std::string(38, 'a')},
      {std::string(37, 'a') + "\xf0\x9f\x98\x80tail", std::string(37, 'a')},
      {std::string(38, 'a') + "\xc3\xa9tail", std::string(38, 'a') + "\xc3\xa9"},
      {head + "\x82\x81tail", head + "\x82"},
      {head + "\xc4\xc4tail", head + "\xc4"},
      {head + "\xc3\x41tail", head + "\xc3"},
  };
  for (const Case& c : cases) {
    // Nothing is saved in this loop, so no row leaves a file for the next store.
    DescriptionStore store;
    EXPECT_EQ(store.setEntry("a.zip", c.text), SetResult::Stored);
    EXPECT_EQ(store.entryOf("a.zip"), "a.zip " + c.entry) << c.text;
  }
}

// A line of any length is one line: a name as long as its first 3999
// characters is another name.
TEST_F(StoreTest, ALongLineIsOneEntry) {
  const std::string line(5000, 'x');
  writeBytes(file("descript.ion"), line + "\r\n");
  DescriptionStore store;
  store.load();
  // The line has no blank, so the whole of it is the name and the text is empty.
  EXPECT_EQ(store.entryOf(line), line);
  EXPECT_EQ(store.entryOf(std::string(3999, 'x')), "");
  EXPECT_EQ(store.setEntry(std::string(3999, 'x'), "new"), SetResult::Stored);
  EXPECT_EQ(*store.save(), 2u);
  EXPECT_EQ(descript(), line + "\r\n" + std::string(3999, 'x') + " new\r\n");
}

// file500.zip is replaced in its place as the 500th line, and new.zip comes after it although it
// was set first.
TEST_F(StoreTest, AFileOf500LinesTakesNewEntries) {
  writeBytes(file("descript.ion"), numberedLines(1, 500));
  DescriptionStore store;
  store.load();
  EXPECT_EQ(store.setEntry("new.zip", "added"), SetResult::Stored);
  EXPECT_EQ(store.setEntry("file500.zip", "replaced"), SetResult::Stored);
  EXPECT_EQ(*store.save(), 501u);
  EXPECT_EQ(descript(), numberedLines(1, 499) + "file500.zip replaced\r\nnew.zip added\r\n");
}

// The file has 699 numbered lines and one more without a line end, 700 in all; the new entry makes
// 701. That last line must get a CR LF, or new.zip would run on in it.
TEST_F(StoreTest, LinesBeyondThe500thAreEntriesLikeAnyOther) {
  const std::string lastLine = "file700.zip no line end";
  writeBytes(file("descript.ion"), numberedLines(1, 699) + lastLine);
  DescriptionStore store;
  store.load();
  EXPECT_EQ(store.setEntry("file2.zip", "replaced"), SetResult::Stored);
  EXPECT_EQ(store.setEntry("file600.zip", "replaced too"), SetResult::Stored);
  EXPECT_EQ(store.setEntry("new.zip", "added"), SetResult::Stored);
  EXPECT_EQ(*store.save(), 701u);
  EXPECT_EQ(descript(), numberedLines(1, 1) + "file2.zip replaced\r\n" + numberedLines(3, 597) +
                            "file600.zip replaced too\r\n" + numberedLines(601, 99) + lastLine +
                            "\r\nnew.zip added\r\n");
}

// Entries the run writes go to blocks of their own, in their order; a line
// larger than a block, and lines replaced in the file's text and in the
// blocks, come back where they belong.
TEST_F(StoreTest, ManyEntriesComeBackInTheirPlaces) {
  const std::string longTail(100000, 't');
  writeBytes(file("descript.ion"), "big.zip old\x04" + longTail + "\r\n" + numberedLines(1, 3));
  DescriptionStore store;
  store.load();
  // The first three names replace lines read from the file; the other 5997 are new and follow in
  // the order they are set.
  for (int i = 1; i <= 6000; ++i)
    EXPECT_EQ(store.setEntry("file" + std::to_string(i) + ".zip", "first"), SetResult::Stored);
  EXPECT_EQ(store.setEntry("big.zip", "new"), SetResult::Stored);
  // This takes 2, 1002, 2002 and so on up to 5002: the first is a line that was in the file, the
  // other five were added by the run. The new text is longer than "first", so it does not fit over
  // the old one.
  for (int i = 2; i <= 6000; i += 1000)
    EXPECT_EQ(store.setEntry("file" + std::to_string(i) + ".zip", "second, longer"),
              SetResult::Stored);
  std::string want = "big.zip new \x04" + longTail + "\r\n";
  for (int i = 1; i <= 6000; ++i)
    want += "file" + std::to_string(i) + ".zip " + (i % 1000 == 2 ? "second, longer" : "first") +
            "\r\n";
  // The 6000 numbered entries and big.zip.
  EXPECT_EQ(*store.save(), 6001u);
  EXPECT_EQ(descript(), want);
}

// A file of no lines (all of it after a Ctrl-Z) is an empty table.
TEST_F(StoreTest, EmptyTableWritesNothing) {
  const std::string old =
      "\x1a"
      "a.zip after the end\r\n";
  writeBytes(file("descript.ion"), old);
  // A save that wrote the file would leave it with the hidden attribute, so a word that has not
  // changed shows that the file was not touched. Comparing the bytes alone could not tell.
  ASSERT_TRUE(dos::setAttributes(dos::Exact("descript.ion"), dos::attrReadOnly));
  // Read back and later compared with itself, so that bits the host shows on its own make no
  // difference.
  const unsigned attributesBefore = dos::getAttributes(dos::Exact("descript.ion"));
  DescriptionStore store;
  store.load();
  const Result<std::size_t> saved = store.save();
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, 0u);
  EXPECT_EQ(descript(), old);
  EXPECT_EQ(dos::getAttributes(dos::Exact("descript.ion")), attributesBefore);

  // With nothing read or set, save reports 0 lines and does not load the file either.
  DescriptionStore untouched;
  EXPECT_EQ(*untouched.save(), 0u);
  EXPECT_FALSE(untouched.isLoaded());
}

TEST_F(StoreTest, SavedFileIsHiddenOnly) {
  const unsigned attributes = attributesSavedOverReadOnlySystem();
  // Checked before the skip below, so that the contents are tested even where attributes are not
  // kept.
  EXPECT_EQ(descript(), "a.zip one\r\nb.zip two\r\n");
  if (attributes == 0)
    GTEST_SKIP() << "this file system keeps no DOS attributes";
  // The store sets the word to exactly hidden. Wine shows every plain file
  // with the archive bit as well, whatever was set, so that bit is left out
  // here; store_posix_test.cpp checks the whole word.
  EXPECT_EQ(attributes & ~dos::attrArchive, dos::attrHidden);
}

// The new file goes under a name of the run's own, made where it is free:
// a name taken by anything is passed over, and left as it is.
TEST_F(StoreTest, TakenScratchNamesArePassedOver) {
  writeBytes(file("descript.ion"), "a.zip one\r\n");
  fs::create_directory(file(".descript.ion.dir"));
  writeBytes(file(".descript.ion.file"), "someone's");
  // The names are tried in this order: a directory has the first, a file has the second, and the
  // third is free.
  DescriptionStore store(
      namesInTurn({".descript.ion.dir", ".descript.ion.file", ".descript.ion.free"}));
  setLowered(store, "b.zip", "two");
  EXPECT_EQ(*store.save(), 2u);
  EXPECT_EQ(descript(), "a.zip one\r\nb.zip two\r\n");
  EXPECT_EQ(readBytes(file(".descript.ion.file")), "someone's");
  // The free name is missing here because the new file ends up as descript.ion and leaves nothing
  // under its scratch name.
  EXPECT_EQ(namesInDir(),
            (std::vector<std::string>{".descript.ion.dir", ".descript.ion.file", "descript.ion"}));
}

TEST_F(StoreTest, FailedWriteKeepsTheOldFile) {
  const std::string old = "a.zip one\r\n";
  writeBytes(file("descript.ion"), old);
  // A directory stands at the one name the store is given, so the new file cannot be made. The
  // save must then report failure, and not fall back on writing over descript.ion.
  fs::create_directory(file("taken"));
  // Every name the store tries is taken.
  expectSaveFailsAndKeeps(old, DescriptionStore(namesInTurn({"taken"})));
}

TEST_F(StoreTest, ScratchNamesAreTheRunsOwnAndVary) {
  const std::string first = DescriptionStore::randomScratchName();
  const std::string prefix = DescriptionStore::scratchPrefix;
  // Ends the test on a mismatch, since substr below throws if the name is shorter than the prefix.
  ASSERT_EQ(first.compare(0, prefix.size(), prefix), 0);
  const std::string letters = first.substr(prefix.size());
  EXPECT_EQ(letters.size(), 6u);
  for (const char c : letters)
    EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << first;
  bool varied = false;
  // Two random names can be equal by chance, so up to eight more are drawn and one that differs is
  // enough.
  for (int i = 0; i < 8 && !varied; ++i)
    varied = DescriptionStore::randomScratchName() != first;
  EXPECT_TRUE(varied);
}

// The entry's text goes into the file's encoding; a new (or empty) file
// takes the one it is made in, UTF-8 behind a byte order mark.
TEST_F(StoreTest, WritesTheTextInTheFilesEncoding) {
  const std::string bom = "\xEF\xBB\xBF";
  // A byte order mark, or letters that are valid UTF-8, make a file UTF-8. Bytes such as a lone
  // 0x82 make it a code page file, and so does ASCII alone. A letter is converted if the text is
  // in the other encoding: the code page's 0x82 becomes C3 A9 and back, and the euro sign, which
  // the code page lacks, becomes a question mark.
  struct Case {
    const char* what;
    // No file and a file of zero bytes are separate rows, though both take the encoding for a new
    // file.
    std::optional<std::string> before;  // none: no file
    // Has no effect on a file with contents: the first row passes Legacy and the entry is still
    // written in UTF-8.
    TextEncoding forNewFile;
    std::string text;
    // The encoding that text is in, whatever the file uses.
    TextEncoding textEncoding;
    std::string after;
  } const cases[] = {
      {"code page text into a file with a byte order mark", bom + "a.zip one\r\n",
       TextEncoding::Legacy, "Caf\x82 \xC4\xC4", TextEncoding::Legacy,
       bom + "a.zip one\r\nfoo.zip Caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80\r\n"},
      {"UTF-8 text into a code page file, ? for what it lacks", "a.zip Caf\x82\r\n",
       TextEncoding::Utf8,
       "na\xC3\xAFve \xE2\x82\xAC"
       "5",
       TextEncoding::Utf8, "a.zip Caf\x82\r\nfoo.zip na\x8Bve ?5\r\n"},
      {"UTF-8 text into a file of ASCII alone", "a.zip one\r\n", TextEncoding::Utf8, "caf\xC3\xA9",
       TextEncoding::Utf8, "a.zip one\r\nfoo.zip caf\x82\r\n"},
      {"a UTF-8 file without a byte order mark", "a.zip \xC3\xA9t\xC3\xA9\r\n",
       TextEncoding::Legacy, "\x82", TextEncoding::Legacy,
       "a.zip \xC3\xA9t\xC3\xA9\r\nfoo.zip \xC3\xA9\r\n"},
      {"text in the file's own encoding stays", "a.zip Caf\x82\r\n", TextEncoding::Utf8, "\x82\xC3",
       TextEncoding::Legacy, "a.zip Caf\x82\r\nfoo.zip \x82\xC3\r\n"},
      {"a new file in UTF-8", std::nullopt, TextEncoding::Utf8, "Caf\x82", TextEncoding::Legacy,
       bom + "foo.zip Caf\xC3\xA9\r\n"},
      {"an empty file is made anew", "", TextEncoding::Utf8, "ASCII", TextEncoding::Legacy,
       bom + "foo.zip ASCII\r\n"},
      {"a new file in the code page", std::nullopt, TextEncoding::Legacy, "caf\xC3\xA9",
       TextEncoding::Utf8, "foo.zip caf\x82\r\n"},
      // The cut comes after the conversion, whole characters only.
      {"cut at 40 bytes of the file's encoding", std::nullopt, TextEncoding::Utf8,
       std::string(39, 'a') + "\x82"
                              "b",
       TextEncoding::Legacy, bom + "foo.zip " + std::string(39, 'a') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file("descript.ion"));
    if (c.before)
      writeBytes(file("descript.ion"), *c.before);
    DescriptionStore store;
    // Called explicitly to pass the encoding for a new file. In the last row 39 letters and 0x82
    // are 40 bytes in the code page but 41 in UTF-8, so the last letter is dropped whole.
    store.load(c.forNewFile);
    EXPECT_EQ(store.setEntry("foo.zip", c.text, c.textEncoding), SetResult::Stored);
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(descript(), c.after);
  }
}

// --long: up to 4,096 bytes, no blank left at the cut, the tail kept.
TEST_F(StoreTest, LongEntriesAreCutAt4096Bytes) {
  // One letter and then groups of five put a blank at each index divisible by 5. As 4095 is 5
  // times 819, the 4096th byte is a blank, which the cut must trim, leaving 4095 bytes.
  const std::string words = [] {
    std::string text = "x";
    while (text.size() < 5000)
      text += "word ";
    return text;
  }();
  // Guards the layout of the text above: without a blank here the test would no longer cover the
  // trimming.
  ASSERT_EQ(words[4095], ' ');
  writeBytes(file("descript.ion"), "foo.zip old\x04tail\r\n");
  DescriptionStore store;
  store.load();
  store.setEntry("foo.zip", words, TextEncoding::Legacy, DescriptionStore::kLongLength);
  // 200 bytes are over the usual 40 and under the long limit, so they come back whole; the piece
  // ends in a letter, so there is no blank to trim.
  store.setEntry("bar.zip", words.substr(0, 200), TextEncoding::Legacy,
                 DescriptionStore::kLongLength);
  ASSERT_TRUE(store.save().ok());
  EXPECT_EQ(descript(), "foo.zip " + words.substr(0, 4095) + " \x04tail\r\nbar.zip " +
                            words.substr(0, 200) + "\r\n");
}

TEST_F(StoreTest, DescriptionFileThatIsADirectoryIsReportedNotReplaced) {
  fs::create_directory(file("descript.ion"));
  DescriptionStore store;
  // The store accepts the entry in memory; the directory in the way is reported by save.
  setLowered(store, "b.zip", "two");
  const Result<std::size_t> saved = store.save();
  EXPECT_FALSE(saved.ok());
  EXPECT_EQ(saved.reason(), "it is no regular file");
  EXPECT_TRUE(fs::is_directory(file("descript.ion")));
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"descript.ion"});
}

TEST(ShortDescription, ComesFromTheRecordsFirstLine) {
  // Exactly 45 characters, which is what a first line of 78 columns has room for at normal widths;
  // more text goes to later lines and does not count.
  const std::string text45 = "Handy set of small disk utilities: directory!";
  struct Case {
    const char* what;
    Record record;
    std::string shortText;
  };
  // A widened name or size moves the text to the right, so the place where it starts has to come
  // from the formatted record and cannot be a fixed column. With a name of 60 letters it lies
  // beyond the first line, and the result is empty.
  const Case cases[] = {
      {"normal layout", {"FOO.ZIP", "   1234", "03-15-91", "Game utility"}, "Game utility"},
      {"only the first line counts",
       {"FOO.ZIP", "   1234", "03-15-91", text45 + " " + text45},
       "Handy set of small disk utilities: directory!"},
      {"a final z stays", {"FOO.ZIP", "   1234", "03-15-91", "Super Blitz"}, "Super Blitz"},
      {"final braces and tilde stay", {"FOO.ZIP", "   1234", "03-15-91", "{Jazz}~"}, "{Jazz}~"},
      {"code page letters stay",
       {"FOO.ZIP", "   1234", "03-15-91", "Caf\x82 \xc4\xd9"},
       "Caf\x82 \xc4\xd9"},
      {"UTF-8 stays", {"FOO.ZIP", "   1234", "03-15-91", "caf\xc3\xa9"}, "caf\xc3\xa9"},
      {"record without text", {"FOO.ZIP", "   1234", "03-15-91", ""}, ""},
      {"empty record", {"", "", "", ""}, ""},
      {"eight-character size", {"FOO.ZIP", "12345678", "03-15-91", "Big"}, "Big"},
      {"widened size", {"FOO.ZIP", "1234567890", "03-15-91", "Huge"}, "Huge"},
      {"widened name", {"VERYLONGNAME.ZIP", "   1234", "03-15-91", "Long name"}, "Long name"},
      {"widened name and size", {"VERYLONGNAME.ZIP", "123456789", "03-15-91", "Both"}, "Both"},
      {"a name so long that the text starts past the line",
       {std::string(60, 'N'), "      1", "03-15-91", "Text"},
       ""},
      {"a first line of exactly 78 columns",
       {"FOO.ZIP", "      1", "03-15-91", std::string(45, 'x') + " y"},
       std::string(45, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FormattedRecord formatted = formatRecord(c.record);
    // front needs at least one line, so formatRecord has to give one for the empty record too.
    EXPECT_EQ(shortDescription(formatted.lines.front(), formatted.textStart), c.shortText);
  }
}

TEST(LowercaseStr, ChangesOnlyAsciiCapitals) {
  // The characters @ [ ` and { stand right beside the two letter ranges and would show a bound
  // that is off by one. The bytes from 0x80 up must stay, because they may belong to letters of a
  // code page or of UTF-8.
  std::string s = "AZaz09@[`{\x80\xC7\xFF.ZIP";
  lowercaseStr(s);
  EXPECT_EQ(s, "azaz09@[`{\x80\xC7\xFF.zip");
}

}  // namespace

namespace store_test {
namespace {

// Someone else wrote descript.ion after it was read (or made it where there
// was none): the run's entries go into what it holds now.
TEST_F(StoreTest, AFileChangedSinceItWasReadIsReadAgainAndGetsTheEntries) {
  struct Case {
    const char* what;
    // Whether there is a file when the store first reads.
    bool existed;
    // The complete new contents of the file, not just what was added.
    std::string meanwhile;
    std::string saved;
  };
  // In the first row a.zip is replaced where it stands, the line added by hand stays, and b.zip
  // goes last. In the second neither name is in the file, so both follow made.zip in the order
  // they were set.
  const Case cases[] = {
      {"appended to", true, "a.zip one\r\nadded.zip by hand\r\n",
       "a.zip new\r\nadded.zip by hand\r\nb.zip two\r\n"},
      {"made where there was none", false, "made.zip by hand\r\n",
       "made.zip by hand\r\na.zip new\r\nb.zip two\r\n"},
  };
  for (const Case& c : cases) {
    if (c.existed)
      writeBytes(file("descript.ion"), "a.zip one\r\n");
    DescriptionStore store;
    setLowered(store, "a.zip", "new");
    setLowered(store, "b.zip", "two");
    // Must come after the entries are set, since the first setLowered reads the file, and before
    // save, which has to notice the difference.
    writeBytes(file("descript.ion"), c.meanwhile);
    const Result<std::size_t> saved = store.save();
    ASSERT_TRUE(saved) << c.what << ": " << saved.reason();
    EXPECT_EQ(descript(), c.saved) << c.what;
    EXPECT_EQ(namesInDir(), std::vector<std::string>{"descript.ion"}) << c.what;
    // The second row needs a directory without the file.
    fs::remove(file("descript.ion"));
  }
}

}  // namespace
}  // namespace store_test

namespace {

// Entries taken out leave every other byte; a table left empty is written
// all the same; a file changed since it was read is kept as it is.
TEST_F(StoreTest, EntriesTakenOutOnlyOverTheTextTheyWereTakenFrom) {
  // Names arrive without their quotes, so "b c.zip" in quotes matches, and without the byte order
  // mark that stands before the first one.
  const auto gone = [](std::string_view name) { return name == "gone.zip" || name == "b c.zip"; };
  const struct {
    const char* old;
    const char* after;
  } cases[] = {
      {"a.zip one\r\ngone.zip two\r\n\"b c.zip\" three\x04tail\r\nz.zip last",
       "a.zip one\r\nz.zip last"},
      {"\xEF\xBB\xBFgone.zip only\n\x1a after", "\xEF\xBB\xBF\x1a after"},
  };
  for (const auto& c : cases) {
    writeBytes(file("descript.ion"), c.old);
    DescriptionStore store;
    store.load();
    // entriesWhere finds the entries and leaves them in place; the removal is a separate call. The
    // row that starts with an a has two matches, the one that starts with the mark has one.
    EXPECT_EQ(store.entriesWhere(gone).size(), c.old[0] == 'a' ? 2u : 1u) << c.old;
    // A line goes with its tail and its line end. In the second row no line is left, and the save
    // must still write the file, unlike the save of an empty table that nothing was taken from.
    store.removeEntries(gone);
    EXPECT_TRUE(store.save().ok()) << c.old;
    EXPECT_EQ(descript(), c.after) << c.old;
  }
  writeBytes(file("descript.ion"), "gone.zip two\r\n");
  DescriptionStore store;
  store.load();
  store.removeEntries(gone);
  writeBytes(file("descript.ion"), "gone.zip two\r\nnew.zip written meanwhile\r\n");
  // Entries that are set go into a file changed meanwhile, but a removal is not carried over to
  // the new text: the save fails and both lines stay, gone.zip included.
  EXPECT_FALSE(store.save().ok());
  EXPECT_EQ(descript(), "gone.zip two\r\nnew.zip written meanwhile\r\n");
}

}  // namespace
