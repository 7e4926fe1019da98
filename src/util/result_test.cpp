/*
 * Checks that a Result or Status built from a value or a Failure gives back what went in: its
 * truth, its reason and its kind. Each test stands alone, with no shared state.
 */
#include "util/result.h"

#include <memory>

#include <gtest/gtest.h>

TEST(Result, HoldsItsValueOrTheReasonItHasNone) {
  Result<int> value = 7;
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);
  EXPECT_EQ(value.reason(), "");

  Result<int> none = failure("No such file or directory");
  EXPECT_FALSE(none);
  EXPECT_EQ(none.reason(), "No such file or directory");
}

// unique_ptr cannot be copied, so this compiles only while both the constructor and take() move
// the value.
TEST(Result, GivesUpAValueThatCanOnlyMove) {
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(3);
  std::unique_ptr<int> taken = owned.take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, 3);
}

TEST(Status, IsASuccessUnlessItCarriesAReason) {
  EXPECT_TRUE(success());
  const Status failed = failure("Read-only file system");
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.reason(), "Read-only file system");
}

// A failure made without a kind reports Other, just as a success does, so kind() alone cannot tell
// the two apart.
TEST(Status, CarriesTheKindOfItsFailureAndNoneByDefault) {
  EXPECT_EQ(success().kind(), Failure::Kind::Other);
  EXPECT_EQ(Status(failure("disk full")).kind(), Failure::Kind::Other);
  const Status changed = failure("A.ZIP changed", Failure::Kind::ChangedDuringRun);
  EXPECT_EQ(changed.kind(), Failure::Kind::ChangedDuringRun);
  EXPECT_EQ(changed.reason(), "A.ZIP changed");
  const Result<int> none = failure("A.ZIP changed", Failure::Kind::ChangedDuringRun);
  EXPECT_EQ(none.kind(), Failure::Kind::ChangedDuringRun);
}
