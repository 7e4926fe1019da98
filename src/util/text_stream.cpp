// Text streams in DOS text mode, the same on every host: files are opened in
// binary mode and the translation is done here. A stream opened for reading
// holds the cooked contents of the whole file (CR dropped, cut at the first
// Ctrl-Z), and a position is an offset into those cooked bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "util/text_stream.h"

#include "util/dos_host.h"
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
  bool failed = false;
};

namespace {

constexpr char ctrlZ = 0x1A;

void cookInto(const char* bytes, std::size_t count, std::string& cooked, bool& ended) {
  for (std::size_t i = 0; i < count && !ended; ++i) {
    if (bytes[i] == ctrlZ)
      ended = true;
    else if (bytes[i] != '\r')
      cooked += bytes[i];
  }
}

// The size of the regular file when it was opened; reading stops there, so
// that a file that keeps growing cannot make the run read forever.
std::optional<std::size_t> sizeAtOpen(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0)
    return std::nullopt;
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
    return std::nullopt;
  return static_cast<std::size_t>(size);
}

bool loadCooked(std::FILE* file, std::string& cooked) {
  const std::optional<std::size_t> size = sizeAtOpen(file);
  if (!size)
    return false;
  cooked.reserve(*size);
  std::vector<char> buffer(65536);
  std::size_t left = *size;
  std::size_t got;
  bool ended = false;
  while (!ended && left > 0 &&
         (got = std::fread(buffer.data(), 1, std::min(buffer.size(), left), file)) > 0) {
    cookInto(buffer.data(), got, cooked, ended);
    left -= got;
  }
  return ended || std::ferror(file) == 0;
}

TextFile readStream(std::FILE* file) {
  if (file == nullptr)
    return nullptr;
  TextFile stream(new TextStream);
  const bool loaded = loadCooked(file, stream->cooked);
  std::fclose(file);
  if (!loaded)
    return nullptr;
  return stream;
}

TextFile openForReading(const std::string& path) {
  return readStream(openHostFile(path, "rb"));
}

TextFile writeStream(std::FILE* file, OpenMode mode) {
  if (file == nullptr)
    return nullptr;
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

// Flushes and closes the file; false when anything written was lost.
bool finish(TextStream& stream) {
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

}  // namespace

void TextStreamCloser::operator()(TextStream* stream) const {
  if (stream == nullptr)
    return;
  finish(*stream);
  delete stream;
}

TextFile openText(const std::string& name, OpenMode mode) {
  const std::string path = hostPath(name);
  if (mode == OpenMode::Read)
    return openForReading(path);
  return writeStream(openHostFile(path, mode == OpenMode::Append ? "ab" : "wb"), mode);
}

TextFile openText(const Exact& name, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return readStream(openExactFile(name.name, "rb"));
    case OpenMode::Write:
      return writeStream(openExactFile(name.name, "wbx"), mode);
    case OpenMode::Append:
      return writeStream(openExactFile(name.name, "ab"), mode);
  }
  return nullptr;
}

bool closeText(TextFile& stream) {
  if (!stream)
    return true;
  const bool ok = finish(*stream);
  stream.reset();
  return ok;
}

TextFile memoryTextToRead(const std::string& rawBytes) {
  TextFile stream(new TextStream);
  bool ended = false;
  cookInto(rawBytes.data(), rawBytes.size(), stream->cooked, ended);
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

bool writeText(TextStream& stream, const std::string& text) {
  if (isReading(stream) || (stream.file == nullptr && !stream.inMemory))
    return false;
  std::string raw;
  raw.reserve(text.size() + text.size() / 16 + 2);
  for (const char c : text) {
    if (c == '\n')
      raw += '\r';
    raw += c;
  }
  if (stream.inMemory)
    stream.memory += raw;
  else if (std::fwrite(raw.data(), 1, raw.size(), stream.file) != raw.size())
    stream.failed = true;
  stream.written += static_cast<StreamPos>(text.size());
  return !stream.failed;
}

bool writeLine(TextStream& stream, const std::string& line) {
  return writeText(stream, line + '\n');
}

}  // namespace dos
