// An index over the pieces of a description list: finds the first piece in
// file order that begins with a name without reading the list again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/dos.h"

class ListIndex {
 public:
  // Indexes every piece from the stream's start to its end.
  void build(dos::TextStream& stream);
  // The position of the first piece, in file order, that begins with the
  // name (letter case honoured), as a scan from the top would find it.
  std::optional<dos::StreamPos> find(const std::string& name) const;

 private:
  struct Piece {
    std::string text;
    dos::StreamPos position;
  };
  std::uint32_t earliestIn(std::size_t from, std::size_t to) const;

  std::vector<Piece> pieces_;           // in file order
  std::vector<std::uint32_t> byText_;   // piece numbers sorted by text, then file order
  std::vector<std::uint32_t> earliest_; // segment tree: least piece number over ranges of byText_
};
