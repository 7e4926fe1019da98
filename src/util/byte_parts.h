// Bytes given in parts, written one after another through one block of
// memory: many small parts cost few writes, and no part is copied whole.
// For the hosts' own files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// `write(block)` writes a block of at most 64 KiB completely, or gives false.
template <typename Write>
bool writeInBlocks(const std::vector<std::string_view>& parts, const Write& write) {
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  std::string block;
  block.reserve(kBlock);
  for (std::string_view part : parts) {
    while (!part.empty()) {
      const std::size_t taken = std::min(part.size(), kBlock - block.size());
      block.append(part.substr(0, taken));
      part.remove_prefix(taken);
      if (block.size() == kBlock) {
        if (!write(block))
          return false;
        block.clear();
      }
    }
  }
  return block.empty() || write(block);
}

}  // namespace dos
