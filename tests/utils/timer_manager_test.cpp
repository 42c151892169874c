/*
 * Drives the timer registry through lookups, reports and resets, and the timers on their own
 * through their one-line report. The registry is one shared instance, so what a test registers
 * stays for the tests after it in the same process. The empty check therefore has to come first,
 * and the tree test needs its four timers to be the first registered, since it looks them up by
 * index. Registered timers are static because the registry hands back their own addresses and
 * outlives each test body.
 */
#include "utils/timer_manager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kelo::Timer;
using kelo::TimerManager;

// Runs first: the registry is process-wide and never shrinks.
TEST(TimerManager, EmptyRegistry) {
  TimerManager* tm = TimerManager::Instance();
  ASSERT_EQ(tm->TimerCount(), 0u);
  EXPECT_EQ(tm->ReportAllTimer(), "");
  EXPECT_EQ(tm->ReportAllTimerPretty(), "");
  EXPECT_TRUE(tm->ResetAllTimer());
  // The two resets differ for an unknown name: the plain one reports failure, the recursive one
  // still succeeds.
  EXPECT_FALSE(tm->ResetTimer("anything"));
  EXPECT_TRUE(tm->ResetTimerRecursive("anything"));
  EXPECT_EQ(tm->ReportTimer("x"), "Timer no found:x");
  EXPECT_EQ(tm->ReportTimer(-1), "Timer index out of range:-1");
  EXPECT_EQ(tm->ReportTimer(0), "Timer index out of range:0");
  EXPECT_EQ(tm->GetTimer(0), nullptr);
  EXPECT_EQ(TimerManager::Instance(), tm);
}

TEST(TimerManager, ReportLineLayout) {
  Timer a("a");
  a.count = 3;
  a.total = 4500;
  const std::string line = a.Report();
  // 4500 / 3 = 1500, shown in thousandths as 1.5. The name is padded to 30 columns, the count to 5
  // and the average to 10, which with the fixed text makes 7 + 30 + 15 + 13 + 10 + 4 = 79.
  EXPECT_EQ(line, "[Timer:a" + std::string(29, ' ') + "    count:3    " + "    avg cost:" + std::string(7, ' ') +
                      "1.5 ms]");
  EXPECT_EQ(line.size(), 79u);

  struct Case {
    uint64_t total;
    uint32_t count;
    const char* avg;
  };
  // A count of 0 gives 0 instead of dividing. The division drops the remainder before scaling, so
  // 1 / 2 prints 0 and not 0.0005; 123456789 gives 123456.789, printed to six significant digits.
  const Case cases[] = {{0, 0, "0"}, {2000, 1000, "0.002"}, {1, 2, "0"}, {123456789, 1, "123457"}, {7, 7, "0.001"}};
  for (const Case& c : cases) {
    Timer t("t");
    t.total = c.total;
    t.count = c.count;
    const std::string r = t.Report();
    const std::string tail = std::string(c.avg) + " ms]";
    EXPECT_EQ(r.substr(r.size() - tail.size()), tail) << r;
    EXPECT_EQ(r.size(), 79u) << r;
  }
  Timer longName(std::string(40, 'n'));
  EXPECT_EQ(longName.Report().substr(7, 40), std::string(40, 'n')) << "a long name is written whole";
}

TEST(TimerManager, TreeReportAndResets) {
  TimerManager* tm = TimerManager::Instance();
  static Timer a("a"), b("b"), c("c"), d("d");
  ASSERT_TRUE(tm->RigisterTimer("a", &a, TimerManager::kRoot));
  ASSERT_TRUE(tm->RigisterTimer("b", &b, TimerManager::kRoot));
  ASSERT_TRUE(tm->RigisterTimer("c", &c, "a"));
  ASSERT_TRUE(tm->RigisterTimer("d", &d, "c"));
  EXPECT_FALSE(tm->RigisterTimer("a", &b, "b")) << "a second registration changes nothing";
  EXPECT_EQ(tm->GetTimer(0), &a);
  EXPECT_EQ(tm->GetTimer(3), &d);

  const std::string pretty = tm->ReportAllTimerPretty();
  // Roots come out last registered first, so b precedes a, and each level down adds four spaces.
  // The plain report below keeps registration order.
  const std::string want = "+----" + b.Report() + "\n" + "+----" + a.Report() + "\n" + "    +----" + c.Report() +
                           "\n" + "        +----" + d.Report() + "\n";
  EXPECT_EQ(pretty, want);
  EXPECT_EQ(tm->ReportAllTimer(), a.Report() + "\n" + b.Report() + "\n" + c.Report() + "\n" + d.Report() + "\n");
  EXPECT_EQ(tm->ReportTimer(1), b.Report());
  EXPECT_EQ(tm->ReportTimer("c"), c.Report());

  for (Timer* t : {&a, &b, &c, &d}) t->total = 100, t->count = 2;
  // The reset follows a to c to d; b hangs from the root beside a and keeps its count.
  EXPECT_TRUE(tm->ResetTimerRecursive("a"));
  EXPECT_EQ(a.count + c.count + d.count, 0u);
  EXPECT_EQ(b.count, 2u);
  EXPECT_TRUE(tm->ResetTimer("b"));
  EXPECT_EQ(b.total, 0u);
  for (Timer* t : {&a, &b, &c, &d}) t->total = 100, t->count = 2;
  EXPECT_TRUE(tm->ResetAllTimer());
  for (Timer* t : {&a, &b, &c, &d}) EXPECT_EQ(t->total + t->count, 0u);
}

// Parents are given by name and need not exist yet: x names y before y is registered, which closes
// a loop once y names x. The recursive reset has to visit each timer of a loop and still return.
TEST(TimerManager, ParentLoopsEnd) {
  TimerManager* tm = TimerManager::Instance();
  static Timer self("self"), x("x"), y("y");
  ASSERT_TRUE(tm->RigisterTimer("self", &self, "self"));
  ASSERT_TRUE(tm->RigisterTimer("x", &x, "y"));
  ASSERT_TRUE(tm->RigisterTimer("y", &y, "x"));
  self.count = x.count = y.count = 5;
  EXPECT_TRUE(tm->ResetTimerRecursive("self"));
  EXPECT_TRUE(tm->ResetTimerRecursive("x"));
  EXPECT_EQ(self.count + x.count + y.count, 0u);
  // A root registered under its own child.
  static Timer r("r"), root("root");
  ASSERT_TRUE(tm->RigisterTimer("r", &r, TimerManager::kRoot));
  ASSERT_TRUE(tm->RigisterTimer(TimerManager::kRoot, &root, "r"));
  // Now r sits under the root and the root under r, so a walk that followed children blindly would
  // not end. Only r's line is looked for, as earlier tests may have left other timers in the
  // report.
  const std::string pretty = tm->ReportAllTimerPretty();
  EXPECT_NE(pretty.find(r.Report()), std::string::npos);
}

TEST(TimerManager, TimerMeasures) {
  Timer t("m");
  t.Start();
  t.Stop();
  t.Start();
  t.Stop();
  // Each Start and Stop pair adds one to the count; the elapsed total depends on the clock and is
  // left unchecked.
  EXPECT_EQ(t.count, 2u);
  kelo::FrameTimeProfileEnable();  // without the AI library's switches this does nothing
}

}  // namespace
