/*
 * Checks joinPath with the host's own separator, so the expected paths hold whichever character
 * dos::pathSeparator gives.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/paths.h"
#include "util/names.h"

namespace {

TEST(JoinPath, AddsOneSeparator) {
  const std::string sep(1, dos::pathSeparator());
  EXPECT_EQ(joinPath("bbs", "dir"), "bbs" + sep + "dir");
  EXPECT_EQ(joinPath(sep, "dir"), sep + "dir");  // a root is not doubled
  EXPECT_EQ(joinPath("bbs" + sep, "dir"), "bbs" + sep + "dir");
}

}  // namespace
