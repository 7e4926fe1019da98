// An index over the pieces of a description list: finds the first piece in
// file order that begins with a name without reading the list again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/text_stream.h"

class ListIndex {
 public:
  // Indexes every piece from the stream's start to its end.
  void build(dos::TextStream& stream);
  // The position of the first piece, in file order, that begins with the
  // name; when none does, of the first that begins with it ignoring the case
  // of A-Z: what a scan from the top finds.
  std::optional<dos::StreamPos> find(const std::string& name) const;

 private:
  struct Piece {
    std::string text;
    dos::StreamPos position;
  };
  // The pieces sorted by text under one comparison, with a segment tree that
  // gives the least piece number over any range of them.
  struct Ordering {
    std::vector<std::uint32_t> pieces;    // piece numbers in text order, then file order
    std::vector<std::uint32_t> earliest;  // the segment tree over `pieces`
    std::uint32_t earliestIn(std::size_t from, std::size_t to) const;
  };
  template <typename Less>
  Ordering order(Less less) const;
  template <typename Less, typename StartsWith>
  std::optional<dos::StreamPos> findIn(const Ordering& ordering, const std::string& name, Less less,
                                       StartsWith startsWith) const;

  std::vector<Piece> pieces_;  // in file order
  Ordering exact_;
  // Sorted with the case of A-Z folded; made on the first search that needs it.
  mutable std::optional<Ordering> folded_;
};
