#include "util/dos_attrib.h"

#include <cstddef>

#include "util/text.h"

namespace dos {

namespace {

// "0x" and one to eight hex digits, nothing else.
std::optional<std::uint32_t> decodeText(std::string_view text) {
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    return std::nullopt;
  std::uint32_t word = 0;
  for (const char c : text.substr(2)) {
    const int digit = hexDigitValue(c);
    if (digit < 0)
      return std::nullopt;
    word = word * 16 + static_cast<std::uint32_t>(digit);
  }
  return word;
}

// Little-endian reads at offsets relative to the start of the value, as
// NDR aligns them; every read is checked against the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool has(std::size_t offset, std::size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  std::uint32_t le(std::size_t offset, std::size_t length) const {
    std::uint32_t value = 0;
    for (std::size_t i = length; i-- > 0;)
      value = value << 8 | static_cast<unsigned char>(bytes_[offset + i]);
    return value;
  }

 private:
  std::string_view bytes_;
};

std::size_t alignUp(std::size_t offset, std::size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

// Where each version keeps the attribute word in its record, and the fixed
// part of the record that must be there.
struct RecordLayout {
  std::size_t fixedSize;
  std::size_t attribOffset;
  bool hasValidFlags;  // a first word that tells which fields hold values
};

std::optional<RecordLayout> layoutOf(std::uint16_t version) {
  switch (version) {
    case 1:  // attrib, ea_size, size, alloc_size, create_time, change_time
      return RecordLayout{40, 0, false};
    case 2:  // flags, attrib, ea_size, size, alloc_size, three times, name
      return RecordLayout{52, 4, false};
    case 3:  // valid_flags, attrib, ea_size, size, alloc_size, two times
      return RecordLayout{44, 4, true};
    case 4:  // valid_flags, attrib, itime, create_time
      return RecordLayout{24, 4, true};
    case 5:  // valid_flags, attrib, create_time
      return RecordLayout{16, 4, true};
    default:
      return std::nullopt;
  }
}

constexpr std::uint32_t attribIsValid = 0x1;

// What the binary record says: nothing when it is not well formed; else
// the attribute word, or that it holds none.
struct Record {
  bool wellFormed = false;
  std::optional<std::uint32_t> attributes;
};

// The binary record after the text's NUL at `start`: a version word, the
// union's level (the same number again), then the record, aligned to 4.
Record decodeRecord(std::string_view value, std::size_t start) {
  const Reader reader(value);
  const std::size_t versionAt = alignUp(start, 2);
  if (!reader.has(versionAt, 4))
    return {};
  const auto version = static_cast<std::uint16_t>(reader.le(versionAt, 2));
  if (reader.le(versionAt + 2, 2) != version)
    return {};
  const std::optional<RecordLayout> layout = layoutOf(version);
  const std::size_t recordAt = alignUp(versionAt + 4, 4);
  if (!layout || !reader.has(recordAt, layout->fixedSize))
    return {};
  Record record;
  record.wellFormed = true;
  if (!layout->hasValidFlags || (reader.le(recordAt, 4) & attribIsValid) != 0)
    record.attributes = reader.le(recordAt + layout->attribOffset, 4);
  return record;
}

}  // namespace

std::optional<std::uint32_t> decodeDosAttrib(std::string_view value) {
  const std::size_t nul = value.find('\0');
  if (nul == std::string_view::npos)
    return decodeText(value);
  if (nul + 1 < value.size()) {
    const Record record = decodeRecord(value, nul + 1);
    if (record.wellFormed)
      return record.attributes;
  }
  return decodeText(value.substr(0, nul));
}

}  // namespace dos
