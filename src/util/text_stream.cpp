// Text streams in DOS text mode, the same on every host: files are opened in
// binary mode and the translation is done here. A stream opened for reading
// holds the cooked contents of the whole file (CR dropped, cut at the first
// Ctrl-Z), and a position is an offset into those cooked bytes.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "util/text_stream.h"

#include "util/dos_host.h"
#include "util/held_folder.h"
#include "util/names.h"

namespace dos {

class TextStream {
 public:
  OpenMode mode = OpenMode::Read;
  std::FILE* file = nullptr;  // only while writing to a file
  bool inMemory = false;      // written to `memory` instead of a file
  std::string memory;         // raw bytes written to a stream in memory
  std::string cooked;         // only while reading
  std::string::size_type next = 0;
  std::string pushedBack;  // bytes given back that differ from the ones read
  StreamPos written = 0;   // cooked bytes written through the stream
  std::string pending;     // raw bytes not yet handed to the file
  bool failed = false;
  // Bytes reach the file only a whole record at a time: `pending` is handed
  // over up to the end of its last whole record, and a hand-over that does
  // not go through completely is taken back.
  bool wholeRecords = false;
  std::size_t recordsEnd = 0;  // where the last whole record in `pending` ends
  bool bareLineEnds = false;   // LF written as it is, not as CR LF
};

namespace {

constexpr char ctrlZ = 0x1A;

Failure notWrittenWhole() {
  return failure("what was written did not reach the file whole");
}

// Turns text[from, end) into what reading it gives, in place: cut at the
// first Ctrl-Z, CRs dropped, whole runs moved at a time. Gives the new end;
// `ended` becomes true at a Ctrl-Z.
std::size_t cookRange(std::string& text, std::size_t from, std::size_t end, bool& ended) {
  char* const data = text.data();
  if (const void* ctrlZAt = std::memchr(data + from, ctrlZ, end - from)) {
    end = static_cast<std::size_t>(static_cast<const char*>(ctrlZAt) - data);
    ended = true;
  }
  char* cr = static_cast<char*>(std::memchr(data + from, '\r', end - from));
  if (cr == nullptr)
    return end;
  char* write = cr;
  const char* read = cr + 1;
  const char* const stop = data + end;
  while (read < stop) {
    const void* next = std::memchr(read, '\r', static_cast<std::size_t>(stop - read));
    const char* runEnd = next == nullptr ? stop : static_cast<const char*>(next);
    std::memmove(write, read, static_cast<std::size_t>(runEnd - read));
    write += runEnd - read;
    read = runEnd + 1;
  }
  return static_cast<std::size_t>(write - data);
}

// The size of the regular file when it was opened; reading stops there, so
// that a file that keeps growing cannot make the run read forever.
std::optional<std::size_t> sizeAtOpen(std::FILE* file) {
  const Result<std::uint64_t> size = hostFileSize(file);
  if (!size || *size > std::numeric_limits<std::size_t>::max())
    return std::nullopt;
  return static_cast<std::size_t>(*size);
}

// Counts the line ends of raw[0, end) that are a bare LF and those that
// are CR LF; `before` is the byte before them (0 for none).
void countLineEnds(const char* raw, std::size_t end, char before, LineEnds& ends) {
  for (const char* at = raw; at < raw + end;) {
    const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(raw + end - at));
    if (lf == nullptr)
      break;
    const char* lfAt = static_cast<const char*>(lf);
    const char previous = lfAt == raw ? before : lfAt[-1];
    ++(previous == '\r' ? ends.crLf : ends.bareLf);
    at = lfAt + 1;
  }
}

// Appends raw[0, end) as reading gives it: without its CRs, the runs
// between them copied whole.
void appendWithoutCrs(std::string& cooked, const char* raw, std::size_t end) {
  for (const char* at = raw; at < raw + end;) {
    const void* cr = std::memchr(at, '\r', static_cast<std::size_t>(raw + end - at));
    const char* runEnd = cr == nullptr ? raw + end : static_cast<const char*>(cr);
    cooked.append(at, static_cast<std::size_t>(runEnd - at));
    at = runEnd + 1;
  }
}

// Reads the file in blocks, each cooked as it is taken into the text (whose
// room is set aside first, and never filled twice), and stops at a Ctrl-Z.
bool loadCooked(std::FILE* file, std::string& cooked, bool& ended, LineEnds* ends = nullptr) {
  const std::optional<std::size_t> size = sizeAtOpen(file);
  if (!size)
    return false;
  constexpr std::size_t block = std::size_t{1} << 16;
  const std::unique_ptr<char[]> raw = std::make_unique_for_overwrite<char[]>(block);
  cooked.clear();
  cooked.reserve(*size);
  std::size_t left = *size;
  ended = false;
  char lastRaw = 0;
  while (!ended && left > 0) {
    const std::size_t got = std::fread(raw.get(), 1, std::min(block, left), file);
    if (got == 0)
      break;
    left -= got;
    const void* ctrlZAt = std::memchr(raw.get(), ctrlZ, got);
    const std::size_t rawEnd =
        ctrlZAt == nullptr
            ? got
            : static_cast<std::size_t>(static_cast<const char*>(ctrlZAt) - raw.get());
    ended = ctrlZAt != nullptr;
    if (ends != nullptr) {
      countLineEnds(raw.get(), rawEnd, lastRaw, *ends);
      if (rawEnd > 0)
        lastRaw = raw[rawEnd - 1];
    }
    appendWithoutCrs(cooked, raw.get(), rawEnd);
  }
  return ended || std::ferror(file) == 0;
}

TextFile readStream(std::FILE* file) {
  if (file == nullptr)
    return nullptr;
  TextFile stream(new TextStream);
  bool ended = false;
  const bool loaded = loadCooked(file, stream->cooked, ended);
  std::fclose(file);
  if (!loaded)
    return nullptr;
  return stream;
}

Result<Text> readWhole(std::FILE* file) {
  if (file == nullptr)
    return failure(openFailureReason(errno, "cannot be read"));
  if (const Result<std::uint64_t> size = hostFileSize(file); size && *size > kLargestText) {
    std::fclose(file);
    return failure("it is larger than 1 GiB, more than is read");
  }
  Text text;
  errno = 0;
  const bool loaded = loadCooked(file, text.bytes, text.endedByCtrlZ, &text.lineEnds);
  const int error = errno;
  std::fclose(file);
  if (!loaded)
    return failure(openFailureReason(error, "cannot be read"));
  return text;
}

TextFile writeStream(std::FILE* file, OpenMode mode) {
  if (file == nullptr)
    return nullptr;
  // The stream gathers its own blocks: each goes to the file in one write.
  std::setvbuf(file, nullptr, _IONBF, 0);
  TextFile stream(new TextStream);
  stream->mode = mode;
  stream->file = file;
  return stream;
}

bool isReading(const TextStream& stream) {
  return stream.mode == OpenMode::Read;
}

int takeByte(TextStream& stream) {
  if (!stream.pushedBack.empty()) {
    const unsigned char byte = static_cast<unsigned char>(stream.pushedBack.back());
    stream.pushedBack.pop_back();
    return byte;
  }
  if (stream.next >= stream.cooked.size())
    return -1;
  return static_cast<unsigned char>(stream.cooked[stream.next++]);
}

// Raw bytes are gathered in blocks of this size before they go to the file.
constexpr std::size_t writeBlock = std::size_t{1} << 16;

// Writes the first `count` bytes of `pending` to the file. Where records
// are kept whole, a write that did not go through completely is cut off
// again, so that the file ends where it ended before.
bool writePending(TextStream& stream, std::size_t count) {
  const Result<std::uint64_t> before = stream.wholeRecords ? hostFileSize(stream.file) : sizeUnread;
  if (std::fwrite(stream.pending.data(), 1, count, stream.file) == count &&
      std::fflush(stream.file) == 0)
    return true;
  // The write failed already: that is what is told, whether the cut lands or not.
  if (before)
    static_cast<void>(cutHostFile(stream.file, *before));
  return false;
}

void handOver(TextStream& stream) {
  const std::size_t count = stream.wholeRecords ? stream.recordsEnd : stream.pending.size();
  if (count == 0)
    return;
  if (!writePending(stream, count))
    stream.failed = true;
  stream.pending.erase(0, count);
  stream.recordsEnd = 0;
}

// Flushes and closes the file; false when anything written was lost.
bool finish(TextStream& stream) {
  if (stream.file != nullptr)
    handOver(stream);
  bool ok = !stream.failed;
  if (stream.file != nullptr) {
    if (std::fflush(stream.file) != 0)
      ok = false;
    if (std::fclose(stream.file) != 0)
      ok = false;
    stream.file = nullptr;
  }
  return ok;
}

TextFile streamOver(std::FILE* file, OpenMode mode) {
  return mode == OpenMode::Read ? readStream(file) : writeStream(file, mode);
}

}  // namespace

void TextStreamCloser::operator()(TextStream* stream) const {
  if (stream == nullptr)
    return;
  finish(*stream);
  delete stream;
}

TextFile openText(const std::string& name, OpenMode mode) {
  return streamOver(openHostFile(hostPath(name), mode), mode);
}

std::string openFailureReason(int error, std::string_view otherwise) {
  return error != 0 ? std::string(std::strerror(error)) : std::string(otherwise);
}

Result<Text> readText(const std::string& name) {
  errno = 0;
  return readWhole(openHostFile(hostPath(name), OpenMode::Read));
}

Result<Text> readText(const Exact& name) {
  errno = 0;
  return readWhole(openExactFile(name.name, OpenMode::Read));
}

Result<Text> readText(const FileInFolder& file, bool withoutLinks) {
  errno = 0;
  return readWhole(openInFolder(file, OpenMode::Read, withoutLinks));
}

bool appendAsRead(std::string& text, std::string_view rawBytes) {
  const std::size_t from = text.size();
  text.append(rawBytes);
  bool ended = false;
  text.resize(cookRange(text, from, text.size(), ended));
  return ended;
}

TextFile openText(const Exact& name, OpenMode mode) {
  return streamOver(openExactFile(name.name, mode), mode);
}

TextFile openText(const FileInFolder& file, OpenMode mode, bool withoutLinks) {
  return streamOver(openInFolder(file, mode, withoutLinks), mode);
}

Status closeText(TextFile& stream) {
  if (!stream)
    return success();
  const bool ok = finish(*stream);
  stream.reset();
  if (!ok)
    return notWrittenWhole();
  return success();
}

TextFile memoryTextToRead(const std::string& rawBytes) {
  TextFile stream(new TextStream);
  appendAsRead(stream->cooked, rawBytes);
  return stream;
}

TextFile memoryTextToWrite() {
  TextFile stream(new TextStream);
  stream->mode = OpenMode::Write;
  stream->inMemory = true;
  return stream;
}

std::string memoryContents(const TextStream& stream) {
  return stream.memory;
}

bool readLine(TextStream& stream, std::string& line, int limit) {
  line.clear();
  if (!isReading(stream) || limit < 2)
    return false;
  const auto room = static_cast<std::string::size_type>(limit - 1);
  while (line.size() < room && !stream.pushedBack.empty()) {
    line += static_cast<char>(takeByte(stream));
    if (line.back() == '\n')
      return true;
  }
  if (line.size() < room && stream.next < stream.cooked.size()) {
    // Only as far as the piece may reach: a line of any length is read in
    // time linear in its length.
    const std::string::size_type reach =
        std::min(room - line.size(), stream.cooked.size() - stream.next);
    const void* lineEnd = std::memchr(stream.cooked.data() + stream.next, '\n', reach);
    const std::string::size_type take =
        lineEnd == nullptr
            ? reach
            : static_cast<std::string::size_type>(static_cast<const char*>(lineEnd) -
                                                  (stream.cooked.data() + stream.next)) +
                  1;
    line.append(stream.cooked, stream.next, take);
    stream.next += take;
  }
  return !line.empty();
}

int readChar(TextStream& stream) {
  return isReading(stream) ? takeByte(stream) : -1;
}

void unreadChar(TextStream& stream, int c) {
  if (!isReading(stream) || c < 0)
    return;
  const char byte = static_cast<char>(c);
  if (stream.pushedBack.empty() && stream.next > 0 && stream.cooked[stream.next - 1] == byte)
    --stream.next;
  else
    stream.pushedBack += byte;
}

// A stream being written reports how many bytes went through it; setting its
// position does nothing.
StreamPos getPos(TextStream& stream) {
  if (!isReading(stream))
    return stream.written;
  const auto pos =
      static_cast<StreamPos>(stream.next) - static_cast<StreamPos>(stream.pushedBack.size());
  return std::max<StreamPos>(pos, 0);
}

void setPos(TextStream& stream, StreamPos pos) {
  if (!isReading(stream))
    return;
  stream.pushedBack.clear();
  const auto size = static_cast<StreamPos>(stream.cooked.size());
  stream.next = static_cast<std::string::size_type>(std::clamp<StreamPos>(pos, 0, size));
}

namespace {

bool writeRaw(TextStream& stream, const char* bytes, std::size_t count) {
  if (stream.inMemory) {
    stream.memory.append(bytes, count);
    return !stream.failed;
  }
  if (stream.pending.capacity() < writeBlock)
    stream.pending.reserve(writeBlock);
  stream.pending.append(bytes, count);
  if (!stream.wholeRecords && stream.pending.size() >= writeBlock)
    handOver(stream);
  return !stream.failed;
}

// The text's runs between line ends go out as they are, each LF as CR LF.
void writeCrLf(TextStream& stream, const std::string& text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    const char* runEnd = lf == nullptr ? end : static_cast<const char*>(lf);
    writeRaw(stream, at, static_cast<std::size_t>(runEnd - at));
    if (lf == nullptr)
      break;
    if (stream.bareLineEnds)
      writeRaw(stream, "\n", 1);
    else
      writeRaw(stream, "\r\n", 2);
    at = runEnd + 1;
  }
  stream.written += static_cast<StreamPos>(text.size());
}

Failure notWritable() {
  return failure("the file is not open for writing");
}

bool isWritable(const TextStream& stream) {
  return !isReading(stream) && (stream.file != nullptr || stream.inMemory);
}

}  // namespace

Status writeText(TextStream& stream, const std::string& text) {
  if (!isWritable(stream))
    return notWritable();
  writeCrLf(stream, text);
  return stream.failed ? notWrittenWhole() : success();
}

Status writeLine(TextStream& stream, const std::string& line) {
  if (!isWritable(stream))
    return notWritable();
  writeCrLf(stream, line);
  if (stream.bareLineEnds)
    writeRaw(stream, "\n", 1);
  else
    writeRaw(stream, "\r\n", 2);
  ++stream.written;
  return stream.failed ? notWrittenWhole() : success();
}

void keepRecordsWhole(TextStream& stream) {
  stream.wholeRecords = true;
}

void writeBareLineEnds(TextStream& stream) {
  stream.bareLineEnds = true;
}

RecordsHanded endRecord(TextStream& stream) {
  stream.recordsEnd = stream.pending.size();
  if (stream.inMemory || stream.pending.size() < writeBlock)
    return RecordsHanded::Held;
  const bool failedBefore = stream.failed;
  stream.failed = false;
  handOver(stream);
  const bool lost = stream.failed;
  stream.failed = failedBefore || lost;
  return lost ? RecordsHanded::Lost : RecordsHanded::Written;
}

}  // namespace dos
