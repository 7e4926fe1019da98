// The ZIP reader of -d: the central directory and the member where its
// local header stands, stored or inflated with zlib. Any bytes taken for an
// archive give members no longer than the limit, or a reason; and the input
// packed as the deflated FILE_ID.DIZ of an archive made here comes back
// byte for byte (its first `limit` bytes where it is longer).
#include <zlib.h>

#include <string>
#include <vector>

#include "archive/member_readers.h"
#include "fuzz_input.h"

namespace {

constexpr std::size_t kLimit = 4096;

void put(std::string& out, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string rawDeflate(const std::string& text) {
  z_stream stream{};
  require(deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK,
          "zlib sets up");
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  require(deflate(&stream, Z_FINISH) == Z_STREAM_END, "zlib deflates");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A ZIP archive of one member, FILE_ID.DIZ, deflated.
Bytes zipOf(const std::string& text) {
  const std::string name = "FILE_ID.DIZ";
  const std::string data = rawDeflate(text);
  const std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  std::string zip;
  put(zip, 0x04034b50, 4);
  put(zip, 20, 2), put(zip, 0, 2), put(zip, 8, 2), put(zip, 0, 4);
  put(zip, crc, 4), put(zip, static_cast<std::uint32_t>(data.size()), 4);
  put(zip, static_cast<std::uint32_t>(text.size()), 4);
  put(zip, static_cast<std::uint32_t>(name.size()), 2), put(zip, 0, 2);
  zip += name + data;
  const std::size_t central = zip.size();
  put(zip, 0x02014b50, 4);
  put(zip, 20, 2), put(zip, 20, 2), put(zip, 0, 2), put(zip, 8, 2), put(zip, 0, 4);
  put(zip, crc, 4), put(zip, static_cast<std::uint32_t>(data.size()), 4);
  put(zip, static_cast<std::uint32_t>(text.size()), 4);
  put(zip, static_cast<std::uint32_t>(name.size()), 2);
  put(zip, 0, 2), put(zip, 0, 2), put(zip, 0, 2), put(zip, 0, 2), put(zip, 0, 4), put(zip, 0, 4);
  zip += name;
  const std::size_t end = zip.size();
  put(zip, 0x06054b50, 4);
  put(zip, 0, 2), put(zip, 0, 2), put(zip, 1, 2), put(zip, 1, 2);
  put(zip, static_cast<std::uint32_t>(end - central), 4);
  put(zip, static_cast<std::uint32_t>(central), 4);
  put(zip, 0, 2);
  return Bytes(zip.begin(), zip.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OwnWorkspace workspace(nullptr, std::chrono::seconds(1));
  const Bytes archive(data, data + size);
  const MemberRead read = readZipMembers(workspace, BytesSource(archive), kLimit);
  if (read.result == MemberRead::Result::Read) {
    require(read.members.size() <= 3, "at most one member of each description name");
    for (const std::string& member : read.members)
      require(member.size() <= kLimit, "no member is longer than the limit");
  } else {
    require(read.result == MemberRead::Result::Unreadable && !read.reason.empty(),
            "what cannot be read says why");
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Bytes made = zipOf(text);
  const MemberRead back = readZipMembers(workspace, BytesSource(made), kLimit);
  require(back.result == MemberRead::Result::Read, "an archive made here is read");
  require(back.members == std::vector<std::string>{text.substr(0, kLimit)},
          "the member comes back byte for byte");
  return 0;
}
