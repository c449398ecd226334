// Threads for a job: as many as the processors this process may run on, and
// every piece run once whatever their number.

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "signal/WorkerThreads.h"

namespace {

// The calling thread limited to the first `count` processors it may use;
// the mask it had comes back at the end of the scope.
class TAffinityLimit {
public:
  explicit TAffinityLimit(int count) {
    sched_getaffinity(0, sizeof FSaved, &FSaved);
    cpu_set_t limited;
    CPU_ZERO(&limited);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
      if (CPU_ISSET(cpu, &FSaved)) CPU_SET(cpu, &limited), ++taken;
    FApplied = sched_setaffinity(0, sizeof limited, &limited) == 0;
  }
  ~TAffinityLimit() { sched_setaffinity(0, sizeof FSaved, &FSaved); }
  bool Applied() const { return FApplied; }

private:
  cpu_set_t FSaved;
  bool FApplied = false;
};

TEST(WorkerThreads, CountFollowsTheProcessorsTheProcessMayUse) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const int available = CPU_COUNT(&allowed);
  EXPECT_EQ(WorkerThreadCount(), available);
  for (const int count : {1, 2}) {
    if (count > available) continue;
    const TAffinityLimit limit(count);
    ASSERT_TRUE(limit.Applied());
    EXPECT_EQ(WorkerThreadCount(), count);
  }
  EXPECT_EQ(WorkerThreadCount(), available);
}

TEST(WorkerThreads, EveryPieceRunsOnceOnAnyNumberOfThreads) {
  for (const int32_t threads : {0, 1, 3, 16}) {
    std::vector<std::atomic<int>> runs(50);
    RunPieces(runs.size(), threads, [&](size_t i) { ++runs[i]; });
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << threads << " threads, piece " << i;
  }
  EXPECT_THROW(RunPieces(10, 4, [](size_t i) {
                 if (i == 3) throw std::runtime_error("piece 3");
               }),
               std::runtime_error);
}

}  // namespace
