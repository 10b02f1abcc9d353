/*
 * Runs tarvo on a root that reports a DM7020, expects exit 0, and prints the log.
 */
#include <gtest/gtest.h>

#include "tests/support/sim_root.h"

TEST(Smoke, Runs) {
  SimRoot root;
  root.Write("/proc/bus/dreambox", "DM7020\n");
  EXPECT_EQ(RunTarvo(root.Options()), 0);
  for (auto& l : SimLog()) printf("%s\n", l.c_str());
}
