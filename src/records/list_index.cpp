#include "records/list_index.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "records/reader.h"
#include "records/list_scan.h"

void ListIndex::build(dos::TextStream& stream) {
  pieces_.clear();
  dos::setPos(stream, 0);
  std::string line;
  for (;;) {
    const dos::StreamPos position = dos::getPos(stream);
    if (!readRecordLine(stream, line))
      break;
    pieces_.push_back({line, position});
  }

  byText_.resize(pieces_.size());
  std::iota(byText_.begin(), byText_.end(), 0u);
  std::stable_sort(byText_.begin(), byText_.end(), [this](std::uint32_t a, std::uint32_t b) {
    return pieces_[a].text < pieces_[b].text;
  });

  const std::size_t count = byText_.size();
  earliest_.assign(2 * count, std::numeric_limits<std::uint32_t>::max());
  std::copy(byText_.begin(), byText_.end(), earliest_.begin() + static_cast<std::ptrdiff_t>(count));
  for (std::size_t node = count; node-- > 1;)
    earliest_[node] = std::min(earliest_[2 * node], earliest_[2 * node + 1]);
}

// The pieces that begin with a name stand together in text order; the one
// that comes first in the file is the least piece number among them, which
// the tree gives without visiting them one by one.
std::optional<dos::StreamPos> ListIndex::find(const std::string& name) const {
  const auto first = std::lower_bound(
      byText_.begin(), byText_.end(), name,
      [this](std::uint32_t piece, const std::string& key) { return pieces_[piece].text < key; });
  const auto last = std::partition_point(first, byText_.end(), [this, &name](std::uint32_t piece) {
    return lineStartsWith(pieces_[piece].text, name);
  });
  if (first == last)
    return std::nullopt;
  const auto from = static_cast<std::size_t>(first - byText_.begin());
  const auto to = static_cast<std::size_t>(last - byText_.begin());
  return pieces_[earliestIn(from, to)].position;
}

std::uint32_t ListIndex::earliestIn(std::size_t from, std::size_t to) const {
  std::uint32_t least = std::numeric_limits<std::uint32_t>::max();
  const std::size_t count = byText_.size();
  for (from += count, to += count; from < to; from /= 2, to /= 2) {
    if (from % 2 == 1)
      least = std::min(least, earliest_[from++]);
    if (to % 2 == 1)
      least = std::min(least, earliest_[--to]);
  }
  return least;
}
