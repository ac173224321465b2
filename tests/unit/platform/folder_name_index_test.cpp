// POSIX only (not built for Windows): the name index stands in for the case-blind lookups that
// Windows file systems make themselves.
#include "platform/folder_name_index_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::posix::FolderReadsForLookups;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// Folds only the letters a to z to upper case, so "File1.upk" becomes "FILE1.UPK" and every other
// byte stays as it is.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

// A failed stat counts as a test failure and gives back the zeroed time the struct starts with.
timespec ModificationTime(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mtim;
}

// Puts a folder's modification time back, as a change within one tick of a coarse timestamp
// leaves it.
void SetModificationTime(const std::string& path, const timespec& time) {
  // UTIME_OMIT in the first entry leaves the access time alone, so only the modification time is
  // set.
  const timespec times[2] = {{0, UTIME_OMIT}, time};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Runs a shell command as another process would change the folder.
void RunElsewhere(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0); }

// Every test gets a new root whose Cooked folder holds File0.upk to File199.upk.
class FolderNameIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 200; ++i) {
      WriteBytes(Path("Cooked/File" + std::to_string(i) + ".upk"), "x");
    }
  }

  std::string Path(const std::string& name) const { return root_ / name; }
  std::string Folder() const { return root_ / "Cooked"; }
  // What the file layer makes of a name in the folder, written in upper case.
  std::string Resolve(const std::string& name) const {
    // Nothing below the root matches exactly, so each component must be found ignoring case:
    // "file7.upk" asks for root/COOKED/FILE7.UPK and should get root/Cooked/File7.upk.
    return platform::ToNativePath(root_ / ("COOKED/" + Upper(name)));
  }
  // The answer for a name that exists; the caller passes the name as it is spelled on disk.
  std::string Found(const std::string& name) const { return root_ / ("Cooked/" + name); }
  // The answer for a missing name: the folder comes back in its real case, and the last component
  // stays upper case as written.
  std::string NotFound(const std::string& name) const { return root_ / ("Cooked/" + Upper(name)); }

  TempFolder root_;
};

TEST_F(FolderNameIndex, MissingNamesAreAnsweredWithoutReadingTheFolderAgain) {
  // The counter is shared by the whole process and only grows, so tests compare differences.
  const uint64_t before = FolderReadsForLookups();
  EXPECT_EQ(Resolve("missing0.upk.hzbak"), NotFound("missing0.upk.hzbak"));
  // The first question reads the folders on the way (the count sees folder reads), once.
  const uint64_t afterFirst = FolderReadsForLookups();
  EXPECT_GT(afterFirst, before);
  // Four hundred more questions, half for names that exist and half for names that do not, must
  // all be answered from that one read.
  for (int i = 0; i < 200; ++i) {
    const std::string backup = "File" + std::to_string(i) + ".upk.hzbak";
    EXPECT_EQ(Resolve(backup), NotFound(backup));
    EXPECT_EQ(Resolve("File" + std::to_string(i) + ".upk"),
              Found("File" + std::to_string(i) + ".upk"));
  }
  EXPECT_EQ(FolderReadsForLookups(), afterFirst);
}

TEST_F(FolderNameIndex, OurOwnChangesKeepTheIndexCurrent) {
  // This question makes the index read Cooked before the count is taken.
  EXPECT_EQ(Resolve("new.upk"), NotFound("new.upk"));
  const uint64_t before = FolderReadsForLookups();
  // Each change goes through the file layer under a name in another case than the file has.
  ASSERT_TRUE(platform::OpenFile(Path("Cooked/New.upk"), "wb"));
  EXPECT_EQ(Resolve("new.upk"), Found("New.upk"));
  // The source is found ignoring case; the new name is kept as written because no name in the
  // folder matched it.
  ASSERT_TRUE(platform::MovePath(Path("cooked/file7.UPK"), Path("cooked/file7.upk.hzbak")));
  EXPECT_EQ(Resolve("file7.upk"), NotFound("file7.upk"));
  EXPECT_EQ(Resolve("file7.upk.hzbak"), Found("file7.upk.hzbak"));
  // The destination keeps its spelling, File8.upk, and the source name leaves the index.
  ASSERT_TRUE(platform::ReplacePath(Path("COOKED/FILE7.UPK.HZBAK"), Path("cooked/File8.upk")));
  EXPECT_EQ(Resolve("file7.upk.hzbak"), NotFound("file7.upk.hzbak"));
  EXPECT_EQ(Resolve("file8.upk"), Found("File8.upk"));
  ASSERT_TRUE(platform::RemoveFile(Path("cooked/NEW.upk")));
  EXPECT_EQ(Resolve("new.upk"), NotFound("new.upk"));
  ASSERT_TRUE(platform::CreateFolder(Path("Cooked/Sub")));
  EXPECT_EQ(Resolve("sub"), Found("Sub"));
  ASSERT_TRUE(platform::RemoveFolder(Path("cooked/SUB")));
  EXPECT_EQ(Resolve("sub"), NotFound("sub"));
  // A rename that changes only the case must replace the old spelling, not add a second one.
  ASSERT_TRUE(platform::MovePath(Path("cooked/file9.upk"), Path("cooked/FILE9.upk")));
  EXPECT_EQ(Resolve("file9.upk"), Found("FILE9.upk"));
  // None of the seven changes above may cost a folder read.
  EXPECT_EQ(FolderReadsForLookups(), before);
}

TEST_F(FolderNameIndex, ChangesByAnotherProgramWithinOneTimestampTickAreSeen) {
  EXPECT_EQ(Resolve("later.upk"), NotFound("later.upk"));
  EXPECT_EQ(Resolve("file3.upk"), Found("File3.upk"));
  // The folder's time as the index saw it; the changes below leave it as it was, as changes
  // within one tick of a coarse clock do.
  const timespec seen = ModificationTime(Folder());
  // A shell makes these changes, so the file layer hears of none of them.
  RunElsewhere("touch '" + Path("Cooked/Later.upk") + "' && rm '" + Path("Cooked/File3.upk") +
               "' && mv '" + Path("Cooked/File4.upk") + "' '" + Path("Cooked/Moved.upk") + "'");
  // The folder time is put back, so the index cannot learn of the changes from that time alone.
  SetModificationTime(Folder(), seen);
  EXPECT_EQ(Resolve("later.upk"), Found("Later.upk"));
  EXPECT_EQ(Resolve("file3.upk"), NotFound("file3.upk"));
  EXPECT_EQ(Resolve("file4.upk"), NotFound("file4.upk"));
  EXPECT_EQ(Resolve("moved.upk"), Found("Moved.upk"));
}

TEST_F(FolderNameIndex, AChangedFolderTimeThatNoChangeExplainsReadsTheFolderAgain) {
  EXPECT_EQ(Resolve("missing.upk"), NotFound("missing.upk"));
  const uint64_t before = FolderReadsForLookups();
  EXPECT_EQ(Resolve("missing.upk"), NotFound("missing.upk"));
  EXPECT_EQ(FolderReadsForLookups(), before);
  timespec later = ModificationTime(Folder());
  // Five seconds is past any coarse tick; the folder's contents stay the same.
  later.tv_sec += 5;
  SetModificationTime(Folder(), later);
  EXPECT_EQ(Resolve("missing.upk"), NotFound("missing.upk"));
  // Exactly one read more: the changed folder is read again, and nothing else is.
  EXPECT_EQ(FolderReadsForLookups(), before + 1);
}

TEST_F(FolderNameIndex, ANameInTwoCasesResolvesToTheOneTheFolderListsFirst) {
  WriteBytes(Path("Cooked/Twin.upk"), "upper");
  WriteBytes(Path("Cooked/twin.UPK"), "lower");
  std::string listedFirst;
  // The file system sets the listing order, so the test asks it which spelling comes first instead
  // of assuming one.
  for (const auto& entry : fs::directory_iterator(Folder())) {
    const std::string name = entry.path().filename().string();
    if (Upper(name) == "TWIN.UPK") {
      listedFirst = name;
      break;
    }
  }
  EXPECT_EQ(Resolve("twin.upk"), Found(listedFirst));
  // Exact names still win.
  EXPECT_EQ(platform::ToNativePath(Path("Cooked/twin.UPK")), Found("twin.UPK"));
  EXPECT_EQ(platform::ToNativePath(Path("Cooked/Twin.upk")), Found("Twin.upk"));
  // Once one of them goes, the other is the answer.
  ASSERT_TRUE(platform::RemoveFile(Found(listedFirst)));
  EXPECT_EQ(Resolve("twin.upk"), Found(listedFirst == "Twin.upk" ? "twin.UPK" : "Twin.upk"));
}

TEST_F(FolderNameIndex, FoldersUsedLeastRecentlyAreForgotten) {
  EXPECT_EQ(Resolve("missing.upk"), NotFound("missing.upk"));
  // A hundred folders looked up after Cooked push its entry out of the index.
  for (int i = 0; i < 100; ++i) {
    const std::string other = Path("Other" + std::to_string(i));
    fs::create_directory(other);
    EXPECT_EQ(platform::ToNativePath(other + "/MISSING"), other + "/MISSING");
  }
  const uint64_t before = FolderReadsForLookups();
  EXPECT_EQ(Resolve("file1.upk"), Found("File1.upk"));
  // The rising count shows that Cooked was read anew.
  EXPECT_GT(FolderReadsForLookups(), before);
}

TEST_F(FolderNameIndex, ADeletedAndRecreatedFolderIsReadAfresh) {
  EXPECT_EQ(Resolve("file1.upk"), Found("File1.upk"));
  // Another process puts a new folder under the same path, so what the index held for that path no
  // longer matches it.
  RunElsewhere("rm -r '" + Folder() + "' && mkdir '" + Folder() + "' && touch '" +
               Path("Cooked/Fresh.upk") + "'");
  EXPECT_EQ(Resolve("file1.upk"), NotFound("file1.upk"));
  EXPECT_EQ(Resolve("fresh.upk"), Found("Fresh.upk"));
}

TEST_F(FolderNameIndex, ThreadsCreatingAndLookingUpTogetherEachFindTheirOwnFiles) {
  std::vector<std::thread> threads;
  // Each thread counts only into its own element.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t, &mismatches] {
      for (int i = 0; i < 100; ++i) {
        const std::string name = "Thread" + std::to_string(t) + "_" + std::to_string(i) + ".upk";
        // Each name is checked before it exists and again right after its own thread creates it,
        // while the other threads change the same folder.
        if (Resolve(name) != NotFound(name)) {
          ++mismatches[t];
        }
        platform::OpenFile(Path("Cooked/" + name), "wb");
        if (Resolve(name) != Found(name)) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
