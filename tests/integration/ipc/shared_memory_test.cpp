/*
 * Exercises platform::SharedMemory and platform::ObjectNamespacePrefix across processes. Each test
 * opens a PrivateObjectNamespace, then creates or opens named blocks and checks them through a
 * probe program started with RunProgram or ChildProcess. The cases cover zero-filled new blocks
 * and a later CreateOrOpen keeping the first size. They also cover the name vanishing when its
 * last holder closes, a block left by a killed holder counting as absent, and how the prefix is
 * built from user, display and an override variable.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>

#include "support/child_process.h"
#include "support/object_namespace.h"

namespace {

using testing_support::ChildProcess;
using testing_support::PrivateObjectNamespace;
using testing_support::RunProgram;

constexpr auto kUser = platform::ObjectScope::User;

TEST(SharedMemory, CreatesZeroedBlockAndOpensItFromAnotherProcessWithItsRealSize) {
  PrivateObjectNamespace space;
  platform::SharedMemory block;
  // Starts true so the EXPECT_FALSE below proves CreateOrOpen wrote false rather than leaving the
  // flag untouched.
  bool existed = true;
  ASSERT_TRUE(block.CreateOrOpen("block", kUser, 4096, &existed));
  EXPECT_FALSE(existed);
  ASSERT_EQ(block.size(), 4096u);
  const char* view = static_cast<const char*>(block.data());
  EXPECT_EQ(std::string(view, 4096), std::string(4096, '\0'));
  // Written only after the zero check; strcpy also copies the terminator, so the probe reads
  // exactly "hello".
  std::strcpy(static_cast<char*>(block.data()), "hello");

  // The probe prints the size it mapped and the text at the start, so "4096 hello" shows the other
  // process saw both the written bytes and the full size.
  const auto read = RunProgram({VESTRA_IPC_PROBE, "read-memory", "block"});
  EXPECT_EQ(read.exitCode, 0);
  EXPECT_EQ(read.output, "4096 hello\n");

  // A second create of another size joins the first and keeps its size.
  platform::SharedMemory again;
  ASSERT_TRUE(again.CreateOrOpen("block", kUser, 64, &existed));
  EXPECT_TRUE(existed);
  // The request asked for 64, so a size taken from the request instead of the existing block would
  // show up here.
  EXPECT_EQ(again.size(), 4096u);
  EXPECT_STREQ(static_cast<const char*>(again.data()), "hello");
}

TEST(SharedMemory, OpenExistingFindsNothingWithoutAHolderAndTheLastCloseRemovesTheName) {
  PrivateObjectNamespace space;
  platform::SharedMemory reader;
  // Checked before anything exists: OpenExisting must fail on an unknown name and must not create
  // it.
  EXPECT_FALSE(reader.OpenExisting("absent", kUser));
  {
    platform::SharedMemory first;
    platform::SharedMemory second;
    ASSERT_TRUE(first.CreateOrOpen("shared", kUser, 128));
    ASSERT_TRUE(second.OpenExisting("shared", kUser));
    // second still holds the block, so closing first must not remove the name.
    first.Close();
    // One holder is left: the object must still be there.
    EXPECT_EQ(space.Objects().size(), 1u);
    EXPECT_TRUE(reader.OpenExisting("shared", kUser));
    reader.Close();
  }
  // first and second have left scope and reader was closed, so no holder remains and the namespace
  // must list no object.
  EXPECT_TRUE(space.Objects().empty());
  EXPECT_FALSE(reader.OpenExisting("shared", kUser));
}

TEST(SharedMemory, BlockOfAKilledHolderCountsAsAbsentAndIsCreatedAnew) {
  PrivateObjectNamespace space;
  ChildProcess holder;
  // The probe gets the name, the size and the text to write, and prints "created" once the block
  // exists, which the test waits for before reading.
  ASSERT_TRUE(holder.Start({VESTRA_IPC_PROBE, "hold-memory", "crash", "256", "stale"}));
  ASSERT_EQ(holder.ReadLine(10000), "created");
  // Positive control: while the holder lives, the block is there with its text.
  EXPECT_EQ(RunProgram({VESTRA_IPC_PROBE, "read-memory", "crash"}).output, "256 stale\n");

  // Kill gives the holder no chance to close, so its object stays listed; the assertion makes sure
  // the checks below meet a real leftover, not a name already gone.
  holder.Kill();
  ASSERT_EQ(space.Objects().size(), 1u) << "the killed holder's object is left in the system";
  platform::SharedMemory reader;
  EXPECT_FALSE(reader.OpenExisting("crash", kUser));
  platform::SharedMemory fresh;
  bool existed = true;
  // The leftover is replaced, not joined: existed is false, the size is the new 64 rather than
  // 256, and the bytes are all zero so nothing of "stale" survives.
  ASSERT_TRUE(fresh.CreateOrOpen("crash", kUser, 64, &existed));
  EXPECT_FALSE(existed);
  EXPECT_EQ(fresh.size(), 64u);
  EXPECT_EQ(std::string(static_cast<const char*>(fresh.data()), 64), std::string(64, '\0'));
  fresh.Close();
  // Closing the only live holder leaves nothing listed, leftover included.
  EXPECT_TRUE(space.Objects().empty());
}

// outer is created inside the first namespace and stays open after that namespace ends, so its
// object still exists while second is active; second must still not see it.
TEST(SharedMemory, NamesOfOtherNamespacesAndScopesNeverMeet) {
  platform::SharedMemory outer;
  {
    PrivateObjectNamespace first;
    ASSERT_TRUE(outer.CreateOrOpen("same", kUser, 32));
  }
  PrivateObjectNamespace second;
  platform::SharedMemory inner;
  EXPECT_FALSE(inner.OpenExisting("same", kUser));
  bool existed = true;
  ASSERT_TRUE(inner.CreateOrOpen("same", kUser, 32, &existed));
  EXPECT_FALSE(existed);
}

TEST(ObjectNamespace, UserScopeCarriesTheUserAndDisplayScopeTheDisplayToo) {
  // The prefix is read from the environment at each call, so the override is cleared first; with
  // no override User gives "vestra.u<uid>." and UserAndDisplay appends "d", the DISPLAY value and
  // a dot, e.g. ":41" gives "vestra.u<uid>.d:41.".
  unsetenv(platform::kObjectNamespaceVariable);
  setenv("DISPLAY", ":41", 1);
  const std::string user = platform::ObjectNamespacePrefix(platform::ObjectScope::User);
  const std::string display =
      platform::ObjectNamespacePrefix(platform::ObjectScope::UserAndDisplay);
  EXPECT_EQ(user, "vestra.u" + std::to_string(getuid()) + ".");
  EXPECT_EQ(display, user + "d:41.");
  setenv("DISPLAY", ":42", 1);
  // A different display must give a different prefix, so nothing is cached between calls.
  EXPECT_NE(platform::ObjectNamespacePrefix(platform::ObjectScope::UserAndDisplay), display);
  // With the override set, user and display are ignored: "private/one" becomes
  // "vestra.private_one.", the slash turned into an underscore.
  setenv(platform::kObjectNamespaceVariable, "private/one", 1);
  EXPECT_EQ(platform::ObjectNamespacePrefix(platform::ObjectScope::UserAndDisplay),
            "vestra.private_one.");
  unsetenv(platform::kObjectNamespaceVariable);
}

}  // namespace
