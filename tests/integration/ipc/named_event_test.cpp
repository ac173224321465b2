/*
 * Checks named events within one process and between processes. A wait on an unset event times out
 * after about the time asked for, and a set from a probe process wakes a waiter. Manual and
 * automatic reset differ in whether a set survives one wait, and a name held only by a killed
 * process can no longer be opened. Each test first makes a PrivateObjectNamespace, and the last
 * test checks that its Objects() is empty when done.
 */
#include "platform/named_event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/child_process.h"
#include "support/object_namespace.h"

namespace {

using platform::EventReset;
using platform::WaitResult;
using testing_support::ChildProcess;
using testing_support::PrivateObjectNamespace;
using testing_support::RunProgram;

constexpr auto kUser = platform::ObjectScope::User;

long MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count());
}

TEST(NamedEvent, WaitTimesOutWhenNobodySetsIt) {
  PrivateObjectNamespace space;
  platform::NamedEvent event;
  ASSERT_TRUE(event.Create("quiet", kUser, EventReset::Manual, false));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(event.Wait(300), WaitResult::TimedOut);
  // The lower bound allows 10 ms below the 300 ms asked for; the upper bound only catches a wait
  // that hangs.
  EXPECT_GE(MillisecondsSince(start), 290);
  EXPECT_LT(MillisecondsSince(start), 3000);
}

TEST(NamedEvent, AnotherProcessSetsItWhileWeWait) {
  PrivateObjectNamespace space;
  platform::NamedEvent event;
  ASSERT_TRUE(event.Create("wake", kUser, EventReset::Manual, false));
  ChildProcess setter;
  // The probe sleeps 200 ms before opening and setting "wake", so the set lands while this process
  // is already waiting; the probe's exit 0 means both its open and its set worked.
  ASSERT_TRUE(setter.Start({VESTRA_IPC_PROBE, "set-event", "wake", "200"}));
  EXPECT_EQ(event.Wait(20000), WaitResult::Signaled);
  EXPECT_EQ(setter.Wait(), 0);
  // Manual reset: it stays set until reset.
  EXPECT_EQ(event.Wait(0), WaitResult::Signaled);
  ASSERT_TRUE(event.Reset());
  EXPECT_EQ(event.Wait(50), WaitResult::TimedOut);
}

TEST(NamedEvent, AutoResetLetsOneWaitThrough) {
  PrivateObjectNamespace space;
  platform::NamedEvent event;
  ASSERT_TRUE(event.Create("auto", kUser, EventReset::Automatic, true));
  platform::NamedEvent other;
  ASSERT_TRUE(other.Open("auto", kUser));
  // Created already set with automatic reset, so this wait through the second handle takes the
  // signal and the next wait on the creating handle times out, showing that both handles name the
  // same event.
  EXPECT_EQ(other.Wait(0), WaitResult::Signaled);
  EXPECT_EQ(event.Wait(50), WaitResult::TimedOut);
  ASSERT_TRUE(event.Set());
  EXPECT_EQ(event.Wait(0), WaitResult::Signaled);
}

TEST(NamedEvent, OpenFailsWhenAbsentAndWhenOnlyAKilledHolderLeftIt) {
  PrivateObjectNamespace space;
  // Before anything holds "gone", the probe's set-event cannot open it and exits 3.
  EXPECT_EQ(RunProgram({VESTRA_IPC_PROBE, "set-event", "gone", "0"}).exitCode, 3);
  ChildProcess holder;
  ASSERT_TRUE(holder.Start({VESTRA_IPC_PROBE, "hold-event", "gone"}));
  ASSERT_EQ(holder.ReadLine(10000), "ready");
  platform::NamedEvent seen;
  EXPECT_TRUE(seen.Open("gone", kUser));
  // Closed before the kill, so only the holder keeps the event alive.
  seen.Close();
  holder.Kill();
  platform::NamedEvent stale;
  // Once its only holder is killed the name no longer opens, and Create then reports existed false
  // and an unset event.
  EXPECT_FALSE(stale.Open("gone", kUser));
  bool existed = true;
  ASSERT_TRUE(stale.Create("gone", kUser, EventReset::Manual, false, &existed));
  EXPECT_FALSE(existed);
  EXPECT_EQ(stale.Wait(0), WaitResult::TimedOut);
  stale.Close();
  EXPECT_TRUE(space.Objects().empty());
}

}  // namespace
