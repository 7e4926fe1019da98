// The stand-in's file handling where names that differ only in letter case
// are different files.
#include <gtest/gtest.h>

#include "standin_test_dir.h"

namespace {

TEST_F(InTempDir, FindArchivePrefersTheExactNameAndRefusesAnAmbiguousOne) {
  write("OTHER.ZIP", {});
  write("other.zip", {});
  const struct {
    std::string base, found, error;
  } cases[] = {
      {"OTHER", "OTHER.ZIP", ""},
      {"Other", "", "more than one archive matches"},
  };
  for (const auto& c : cases) expectFound(c.base, c.found, c.error);
}

}  // namespace
