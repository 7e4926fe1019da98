#include "records/list_index.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "records/list_scan.h"
#include "records/reader.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace {

bool lessExact(const std::string& a, const std::string& b) {
  return a < b;
}

bool lessFolded(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(asciiLower(x)) < static_cast<unsigned char>(asciiLower(y));
  });
}

}  // namespace

void ListIndex::build(dos::TextStream& stream) {
  pieces_.clear();
  folded_.reset();
  dos::setPos(stream, 0);
  std::string line;
  for (;;) {
    const dos::StreamPos position = dos::getPos(stream);
    if (!readRecordLine(stream, line))
      break;
    pieces_.push_back({line, position});
  }
  exact_ = order(lessExact);
}

template <typename Less>
ListIndex::Ordering ListIndex::order(Less less) const {
  Ordering ordering;
  ordering.pieces.resize(pieces_.size());
  std::iota(ordering.pieces.begin(), ordering.pieces.end(), 0u);
  std::stable_sort(ordering.pieces.begin(), ordering.pieces.end(),
                   [this, less](std::uint32_t a, std::uint32_t b) {
                     return less(pieces_[a].text, pieces_[b].text);
                   });
  const std::size_t count = ordering.pieces.size();
  ordering.earliest.assign(2 * count, std::numeric_limits<std::uint32_t>::max());
  std::copy(ordering.pieces.begin(), ordering.pieces.end(),
            ordering.earliest.begin() + static_cast<std::ptrdiff_t>(count));
  for (std::size_t node = count; node-- > 1;)
    ordering.earliest[node] =
        std::min(ordering.earliest[2 * node], ordering.earliest[2 * node + 1]);
  return ordering;
}

// The pieces that begin with a name stand together in text order; the one
// that comes first in the file is the least piece number among them, which
// the tree gives without visiting them one by one.
template <typename Less, typename StartsWith>
std::optional<dos::StreamPos> ListIndex::findIn(const Ordering& ordering, const std::string& name,
                                                Less less, StartsWith startsWith) const {
  const auto first = std::lower_bound(ordering.pieces.begin(), ordering.pieces.end(), name,
                                      [this, less](std::uint32_t piece, const std::string& key) {
                                        return less(pieces_[piece].text, key);
                                      });
  const auto last = std::partition_point(first, ordering.pieces.end(), [&](std::uint32_t piece) {
    return startsWith(pieces_[piece].text, name);
  });
  if (first == last)
    return std::nullopt;
  const auto from = static_cast<std::size_t>(first - ordering.pieces.begin());
  const auto to = static_cast<std::size_t>(last - ordering.pieces.begin());
  return pieces_[ordering.earliestIn(from, to)].position;
}

std::optional<dos::StreamPos> ListIndex::find(const std::string& name) const {
  if (const std::optional<dos::StreamPos> exact = findIn(exact_, name, lessExact, lineStartsWith))
    return exact;
  if (!folded_)
    folded_ = order(lessFolded);
  return findIn(*folded_, name, lessFolded, lineStartsWithIgnoringCase);
}

std::uint32_t ListIndex::Ordering::earliestIn(std::size_t from, std::size_t to) const {
  std::uint32_t least = std::numeric_limits<std::uint32_t>::max();
  const std::size_t count = pieces.size();
  for (from += count, to += count; from < to; from /= 2, to /= 2) {
    if (from % 2 == 1)
      least = std::min(least, earliest[from++]);
    if (to % 2 == 1)
      least = std::min(least, earliest[--to]);
  }
  return least;
}
