// Workers may leave cores to busy threads of the caller's own, and run below
// them, so a thread whose pace is the run's runs as soon as it wakes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>

#include "WorkerThreads.h"

namespace {

TEST(WorkerThreadsTest, WorkersLeaveCoresAndRunBelowTheCaller) {
  const unsigned usable = UsableCores();
  struct Case {
    unsigned spare;
    int lower;
  } cases[] = {{0, 0}, {1, 1}, {1, 0}, {0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.spare) + " " + std::to_string(c.lower));
    WorkerThreads workers(c.spare, c.lower);
    // Two workers at least, else the spare cores are not left.
    unsigned expected = std::min(usable >= c.spare + 2 ? usable - c.spare : usable, 8u);
    if (expected < 2) expected = 0;
    EXPECT_EQ(workers.window(), expected == 0 ? 1u : 2 * expected);
    if (expected == 0) continue;
    const int mine = getpriority(PRIO_PROCESS, 0);
    const int theirs = workers.Submit([] { return getpriority(PRIO_PROCESS, 0); }).get();
    EXPECT_EQ(theirs, std::min(mine + c.lower, 19));
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), mine);
  }
}

}  // namespace
