// Bytes moved through a host's open file until all of them are moved, alike
// on every host (the reads and writes themselves are the host's).
#include <string>
#include <string_view>

#include "util/dos_host.h"

namespace dos {

Status writeAll(std::string_view bytes, const WriteSome& writeSome) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::ptrdiff_t wrote = writeSome(bytes.data() + done, bytes.size() - done);
    if (wrote <= 0)
      return failure("it cannot be written completely");
    done += static_cast<std::size_t>(wrote);
  }
  return success();
}

Result<std::string> readUpTo(std::size_t size, const ReadSome& readSome) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::ptrdiff_t read = readSome(bytes.data() + got, bytes.size() - got);
    if (read < 0)
      return fileUnread;
    if (read == 0)
      break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace dos
