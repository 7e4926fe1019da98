/*
 * Holds a description list in memory as text with an index over it, so that lookups, edits and
 * appends share one set of byte offsets. Reading fills the text and indexes it from behind any
 * byte order mark; a lookup gets an offset from the index, and the reader or the update code works
 * from there. Updates and removals gather in maps until writeUpdates merges them into one rewrite
 * of the file. An append goes to disk first and is then mirrored into the held text. A list made
 * for appending holds no text, so its form is read from the file on demand.
 */
#include "records/search.h"

#include <algorithm>

#include "records/list_scan.h"
#include "records/reader.h"
#include "util/names.h"
#include "util/text.h"
#include "util/text_stream.h"

#include <map>

namespace {

// Empty text counts as ended, so that the first record of an empty list gets no line break in
// front of it.
bool endsInLineBreak(const std::string& text) {
  return text.empty() || text.back() == '\n';
}

bool isIndentByte(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

// Takes a vote over the lines: those that start at the margin decide the form, the indented ones
// the continuation indent. A tie, such as a list with no records, leaves the full form.
ListForm listFormOf(std::string_view text, const dos::LineEnds& ends) {
  ListForm form;
  form.bareLineEnds = ends.mostlyBare();
  std::size_t filesBbsLines = 0;
  std::size_t fullLines = 0;
  std::map<std::string_view, std::size_t> indents;
  for (std::size_t at = 0; at < text.size();) {
    const ListLine line = listLineAt(text, at);
    at = line.next;
    if (line.text.empty())
      continue;
    if (!isIndentByte(line.text[0])) {
      // The cast keeps bytes from 0x80 up from comparing as negative where char is signed. A line
      // that begins with a control byte votes for neither form.
      if (static_cast<unsigned char>(line.text[0]) >= 0x21)
        ++(inFilesBbsForm(line.text) ? filesBbsLines : fullLines);
      continue;
    }
    // The indent, and a bar the list puts in front of the text.
    std::size_t indent = 0;
    while (indent < line.text.size() && isIndentByte(line.text[indent]))
      ++indent;
    if (indent < line.text.size() && line.text[indent] == '|')
      for (++indent; indent < line.text.size() && isIndentByte(line.text[indent]);)
        ++indent;
    // A line "  | text" counts for the four bytes "  | ". One that holds nothing behind its indent
    // or bar does not vote.
    if (indent < line.text.size())
      ++indents[line.text.substr(0, indent)];
  }
  form.filesBbs = filesBbsLines > fullLines;
  std::size_t most = 0;
  // Only a higher count wins, so among equals the indent that sorts first is kept, a tab before a
  // blank. With no indents counted the default of five blanks stays.
  for (const auto& [indent, count] : indents)
    if (count > most) {
      most = count;
      form.continuationIndent.assign(indent);
    }
  return form;
}

Result<RecordList> RecordList::read(const std::string& name, const dos::FileInFolder& file,
                                    bool inFileArea) {
  // A FIFO would block and a device never end: neither is opened.
  const dos::EntryKind kind = dos::entryKind(file, false);
  if (kind != dos::EntryKind::Missing && kind != dos::EntryKind::Regular)
    return failure("no regular file (a FIFO, a device or a directory is never read)");
  Result<dos::Text> text = dos::readText(file, inFileArea);
  if (!text)
    return failure(text.reason());
  return RecordList(name, file, inFileArea, text.take());
}

Result<RecordList> RecordList::read(const std::string& path, bool inFileArea) {
  const Result<dos::FileInFolder> file = dos::placeTyped(path);
  if (!file)
    return failure(file.reason());
  return read(path, *file, inFileArea);
}

RecordList::RecordList(const std::string& name, const dos::FileInFolder& file, bool inFileArea,
                       dos::Text text)
    : name_(name),
      appended_(name, file, inFileArea),
      held_(true),
      text_(std::move(text)),
      inFileArea_(inFileArea) {
  start_ = afterByteOrderMark(text_.bytes);
  // The index starts behind the byte order mark, which would otherwise stand as part of the first
  // name.
  cutLines_ = index_.add(text_.bytes, start_);
  appended_.knowEnd(endsInLineBreak(text_.bytes));
  appended_.useBareLineEnds(text_.lineEnds.mostlyBare());
}

// Worked out once and kept, so records appended later do not change it. A file that cannot be read
// gives the default form, also for good.
const ListForm& RecordList::form() {
  if (!form_) {
    if (held_) {
      form_ = listFormOf(std::string_view(text_.bytes).substr(start_), text_.lineEnds);
    } else {
      const Result<dos::Text> text =
          file_ ? dos::readText(*file_, inFileArea_) : Result<dos::Text>(failure("no file"));
      form_ =
          text ? listFormOf(std::string_view(text->bytes).substr(afterByteOrderMark(text->bytes)),
                            text->lineEnds)
               : ListForm{};
      // The constructor for a held list has set this already. For a list only appended to it is
      // set here, so records appended before the first call do not follow the file's bare line
      // ends.
      appended_.useBareLineEnds(form_->bareLineEnds);
    }
  }
  return *form_;
}

RecordList RecordList::forAppending(const std::string& name, const dos::FileInFolder& file,
                                    bool inFileArea) {
  return RecordList(name, file, inFileArea);
}

std::optional<Record> RecordList::findInList(const std::string& name) const {
  Record record;
  if (!findInList(name, record))
    return std::nullopt;
  return record;
}

bool RecordList::findInList(const std::string& name, Record& into, std::size_t textLimit) const {
  if (!held_)
    return false;
  const std::optional<std::size_t> at = index_.find(text_.bytes, name);
  if (!at)
    return false;
  FirstLineRule rule;
  rule.fileName = name;
  rule.filesBbsForm = true;
  rule.textLimit = textLimit;
  readRecord(text_.bytes, *at, rule, into);
  return true;
}

std::optional<RecordUpdate> RecordList::updateFor(const std::string& name, std::uint64_t size,
                                                  std::uint16_t dosDate) const {
  if (!held_)
    return std::nullopt;
  const std::optional<std::size_t> at = index_.find(text_.bytes, name);
  if (!at)
    return std::nullopt;
  // The leading :: picks the free function; without it the name would find this member.
  return ::updateFor(text_.bytes, *at, name, size, dosDate);
}

void RecordList::holdUpdate(RecordUpdate update) {
  // Copied out first, so that the key does not refer into the object being moved from.
  const std::size_t at = update.at;
  updates_.insert_or_assign(at, std::move(update));
}

void RecordList::holdRemoval(std::size_t at, std::size_t length) {
  removals_.insert_or_assign(at, FieldEdit{at, length, ""});
}

Status RecordList::writeUpdates(const dos::NewFileNote& note) {
  // A record taken out is one of a file that is gone, which -u updates
  // none of: no edit lies within another.
  std::vector<FieldEdit> edits;
  for (const auto& held : updates_)
    edits.insert(edits.end(), held.second.edits.begin(), held.second.edits.end());
  for (const auto& held : removals_)
    edits.push_back(held.second);
  // Each map is in order by itself, but removals were put behind all updates; the sort makes one
  // ascending run of offsets.
  std::sort(edits.begin(), edits.end(),
            [](const FieldEdit& a, const FieldEdit& b) { return a.at < b.at; });
  // Cleared before the file is opened, so a failure below drops them too, and a second call with
  // nothing new held succeeds without touching the file.
  updates_.clear();
  removals_.clear();
  if (edits.empty())
    return success();
  // Opened in the folder it was found in, never again by its path.
  const std::optional<dos::FileInFolder>& placed = appended_.placed();
  dos::ReplaceableFile file;
  const dos::ReplaceableFile::Access access = dos::ReplaceableFile::Access::Change;
  if (Status opened = placed ? file.open(placed->folder.handle(), placed->name, access)
                             : file.open(name_, access);
      !opened)
    return opened;
  if (Status read = file.read(); !read)
    return read;
  const std::vector<unsigned char>& contents = file.contents();
  const std::string_view raw(reinterpret_cast<const char*>(contents.data()), contents.size());
  // The edits count in the held text, where CR is dropped: in a CR LF list, a record on the third
  // line begins two bytes further on in the raw file. Hence both texts are passed.
  const Result<std::string> bytes = applyEdits(raw, text_.bytes, edits);
  if (!bytes)
    return failure(bytes.reason());
  return file.replace(*bytes, {}, note);
}

TextEncoding RecordList::encoding(TextEncoding forEmpty) {
  if (encoding_)
    return *encoding_;
  // The answer for an empty list is not kept, so that once records are taken in, the encoding is
  // found from them.
  if (text_.bytes.empty())
    return forEmpty;
  encoding_ = encodingOf(text_.bytes);
  return *encoding_;
}

RecordFile::Appended RecordList::append(const std::vector<std::string>& lines) {
  const RecordFile::Appended appended = appended_.append(lines);
  // A failed close turns Written into CannotWrite, and the lines then stay out of the held text,
  // which must not show records the file may lack.
  if (!appended_.close() && appended == RecordFile::Appended::Written)
    return RecordFile::Appended::CannotWrite;
  if (appended == RecordFile::Appended::Written && held_)
    takeIn(lines);
  return appended;
}

// What a new reading of the file would give: the lines as written, CR
// dropped; nothing behind a Ctrl-Z.
void RecordList::takeIn(const std::vector<std::string>& lines) {
  std::string& text = text_.bytes;
  if (text_.endedByCtrlZ)
    return;
  if (!endsInLineBreak(text))
    text += '\n';
  // Taken after the added line break, so that indexing begins at the first new line: "A" taken
  // into a held "X" gives "X\nA\n", indexed from 2.
  const std::size_t from = text.size();
  for (const std::string& line : lines) {
    if (dos::appendAsRead(text, line)) {
      text_.endedByCtrlZ = true;
      break;
    }
    text += '\n';
  }
  // The call stands first in the ||, since with cutLines_ in front an earlier cut line would keep
  // the new records out of the index.
  cutLines_ = index_.add(text, std::max(from, start_)) || cutLines_;
}

// A listing has no index, so each call scans it from the top.
std::optional<Record> findInListing(std::string_view listing, const std::string& name) {
  const std::optional<std::size_t> at = findFirstRecordOf(listing, 0, name);
  if (!at)
    return std::nullopt;
  // The listing shows a record as the layout wrote it, with its own size
  // and date.
  return readRecord(listing, *at, FirstLineRule{name, false});
}
