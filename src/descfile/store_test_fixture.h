// The scratch directory of the description store's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "descfile/store.h"
#include "util/files.h"
#include "util/scratch_dir_test.h"
#include "util/text.h"

namespace store_test {

namespace fs = std::filesystem;

using scratch_test::readBytes;
using scratch_test::writeBytes;

// Names for the store's new file, given in turn.
inline std::function<std::string()> namesInTurn(std::vector<std::string> names) {
  return [names = std::move(names), next = std::size_t{0}]() mutable {
    return names[std::min(next++, names.size() - 1)];
  };
}

// Each test runs in a scratch directory of its own, with an empty store.
class StoreTest : public scratch_test::ScratchDirTest {
 protected:
  // Sets the entry as the dispatch does under -4: the name lowered first.
  static SetResult setLowered(DescriptionStore& store, std::string name, const std::string& text) {
    if (!store.isLoaded())
      store.load();
    lowercaseStr(name);
    return store.setEntry(name, text);
  }

  std::string descript() const { return readBytes(file("descript.ion")); }

  // Saves an entry for b.zip over a descript.ion of one line that bears
  // read-only, system and archive, which must leave that one file; the
  // attribute word it has then (0: the file system keeps none).
  unsigned attributesSavedOverReadOnlySystem() {
    writeBytes(file("descript.ion"), "a.zip one\r\n");
    EXPECT_TRUE(dos::setAttributes(dos::Exact("descript.ion"),
                                   dos::attrReadOnly | dos::attrSystem | dos::attrArchive));
    DescriptionStore store;
    setLowered(store, "b.zip", "two");
    EXPECT_EQ(*store.save(), 2u);
    // One file, no scratch file beside it.
    EXPECT_EQ(namesInDir(), std::vector<std::string>{"descript.ion"});
    return dos::getAttributes(dos::Exact("descript.ion"));
  }

  // Saving an entry for b.zip must fail, say so, and leave `old` as the
  // file's contents.
  void expectSaveFailsAndKeeps(const std::string& old,
                               DescriptionStore store = DescriptionStore()) {
    setLowered(store, "b.zip", "two");
    const Result<std::size_t> saved = store.save();
    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(saved.reason().empty());
    EXPECT_EQ(descript(), old);
  }
};

}  // namespace store_test
