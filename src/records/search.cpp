#include "records/search.h"

#include <cstdint>
#include <optional>

#include "driver/globals.h"
#include "records/formatter.h"
#include "records/list_index.h"
#include "records/list_scan.h"
#include "util/console.h"

namespace {

// What identifies the list as it was indexed: where it was opened from, and
// its size and modification time. Any difference means it is read again.
struct ListSignature {
  std::string where;
  std::uint64_t size = 0;
  std::int64_t seconds = 0;
  std::int64_t nanos = 0;

  bool operator==(const ListSignature&) const = default;
};

std::optional<ListSignature> signatureOf(const std::string& name) {
  dos::FileStamp stamp;
  if (!dos::getFileTime(name, stamp))
    return std::nullopt;
  const std::optional<std::uint64_t> size = dos::fileSize(name);
  if (!size)
    return std::nullopt;
  return ListSignature{dos::getCwd() + '\n' + name, *size, stamp.hostSeconds, stamp.hostNanos};
}

// The description list, read once and kept open with its index for the
// searches of a run, so that a run costs what its files cost.
struct OpenList {
  dos::TextStream* stream = nullptr;
  ListSignature signature;
  ListIndex index;
};

OpenList& openList() {
  static OpenList list;
  return list;
}

// The list as it stands on disk now, indexed; nullptr when it cannot be
// opened.
OpenList* currentList() {
  const std::optional<ListSignature> signature = signatureOf(listName);
  OpenList& list = openList();
  if (signature && list.stream != nullptr && list.signature == *signature)
    return &list;
  releaseListIndex();
  if (!signature)
    return nullptr;
  list.stream = dos::openText(listName, dos::OpenMode::Read);
  if (list.stream == nullptr)
    return nullptr;
  list.index.build(*list.stream);
  list.signature = *signature;
  return &list;
}

// Has the formatter write the record at `position` of `inFile` through a
// freshly opened destination. False, with nothing written, when the
// destination cannot be opened, and false too when it could not be written
// completely; either way the user hears of it.
bool writeRecordTo(const std::string& destination, dos::OpenMode mode, bool leadingEmptyLine,
                   dos::StreamPos position) {
  outFile = dos::openText(destination, mode);
  if (outFile == nullptr) {
    printError(mode == dos::OpenMode::Write ? "cannot create " + destination
                                            : "cannot open " + destination + " to append to it");
    runFailed = true;
    return false;
  }
  if (leadingEmptyLine)
    dos::writeLine(*outFile, "");
  dos::setPos(*inFile, position);
  recordFormatter.process(position);
  if (!dos::closeText(outFile)) {
    printError("cannot write " + destination + " completely");
    runFailed = true;
    return false;
  }
  return true;
}

}  // namespace

void releaseListIndex() {
  OpenList& list = openList();
  dos::closeText(list.stream);
  list = OpenList{};
}

int findInList(const std::string& name) {
  OpenList* list = currentList();
  if (list == nullptr)
    return 0;
  const std::optional<dos::StreamPos> position = list->index.find(name);
  if (!position)
    return 0;
  inFile = list->stream;
  int result = 1;
  // Without a complete "comment" the file goes no further: its later steps
  // would take the previous file's record.
  if (optComment || optShort) {
    if (!writeRecordTo("comment", dos::OpenMode::Write, true, *position))
      result = 0;
  }
  if (optText)
    writeRecordTo(outName, dos::OpenMode::Append, false, *position);
  inFile = nullptr;
  return result;
}

int findInListing(const std::string& name) {
  inFile = dos::openText("labelist", dos::OpenMode::Read);
  if (inFile == nullptr)
    return 0;
  const std::optional<dos::StreamPos> position = findFirstLineStartingWith(*inFile, name);
  int result = 0;
  if (position && writeRecordTo(outName, dos::OpenMode::Append, false, *position))
    result = 1;
  dos::closeText(inFile);
  return result;
}
