#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "progress_test_helpers.h"

// The download progress the window shows: whole percentages from 0 to 100 for any size the
// downloader reports, also where size x 100 no longer fits 32 bits.
namespace {

using namespace progress_test;

constexpr const char* kDownloading = "下载中...    ";

struct DownloadCase {
  int32_t totalSize;
  int32_t doneSize;
  int expected;  // -1: the record is ignored
};

const DownloadCase kRecords[] = {
    {50'000'000, 0, 0},
    {50'000'000, 25'000'000, 50},
    {50'000'000, 49'999'999, 99},
    {50'000'000, 50'000'000, 100},
    {INT32_MAX, 21'474'837, 1},
    {INT32_MAX, INT32_MAX, 100},
    {100, 150, 100},
    {100, -5, 0},
    {0, 10, -1},
};

class ProgressDownloadTest : public ProgressWindowTest {};

TEST_F(ProgressDownloadTest, EachRecordGivesItsPercentage) {
  // A mode without work: the window only shows what it is sent.
  WatchedWindow window(0);
  std::vector<std::pair<int, std::string>> before;
  std::vector<std::pair<int, std::string>> shown;
  const framework::INT_PTR result = RunModal(window, [&] {
    ASSERT_TRUE(WaitForWorker(window));
    for (const DownloadCase& record : kRecords) {
      window.SendMessage(platform::WM_SWAP_STATUS, 37, engine::StatusReplacing);
      before.emplace_back(window.m_progress.GetPos(), window.StatusLine());
      DownloadProgress progress;
      progress.kind = 3;
      progress.totalSize = record.totalSize;
      progress.doneSize = record.doneSize;
      window.SendMessage(platform::WM_DOWNLOAD_PROGRESS, 2,
                         reinterpret_cast<framework::LPARAM>(&progress));
      shown.emplace_back(window.m_progress.GetPos(), window.StatusLine());
    }
    ClickCentre(window.m_btnClose);
  });
  // Nothing ran, so nothing succeeded.
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(window.completions.empty());
  ASSERT_EQ(shown.size(), std::size(kRecords));
  for (std::size_t index = 0; index < shown.size(); ++index) {
    const DownloadCase& record = kRecords[index];
    SCOPED_TRACE(std::to_string(record.doneSize) + " of " + std::to_string(record.totalSize));
    if (record.expected < 0) {
      EXPECT_EQ(shown[index], before[index]);
    } else {
      EXPECT_EQ(shown[index],
                (std::pair<int, std::string>{
                    record.expected, kDownloading + std::to_string(record.expected) + "%"}));
    }
  }
}

TEST_F(ProgressDownloadTest, FiftyMillionBytesClimbFromZeroToOneHundred) {
  const std::string bytes = net_testing::PatternBytes(50'000'000);
  testing_support::WriteBytes(server_->root() + "huge_0505.zip", bytes);
  WatchedWindow window(1);
  window.m_requests = {{"huge_0505.zip", "505", "旧衣", "大衣", "女", "人族"}};
  // The downloader's pause after each 10 KiB block would stretch this to most of a minute.
  CHttpDownload& downloader = engine::ClothManager::Instance().m_downloader;
  const int32_t pause = std::exchange(downloader.m_blockPause, 0);
  RunModal(window, [&] {
    ASSERT_TRUE(WaitForWorker(window));
    ClickCentre(window.m_btnClose);
  });
  downloader.m_blockPause = pause;
  EXPECT_EQ(testing_support::ReadBytes(home_ + "huge_0505.zip").size(), bytes.size());
  ASSERT_GE(window.downloadPositions.size(), 10u);
  int last = 0;
  for (const int position : window.downloadPositions) {
    EXPECT_GE(position, last);
    EXPECT_LE(position, 100);
    last = position;
  }
  EXPECT_EQ(last, 100);
  // The status line went through the percentages too, ending at 100.
  std::vector<std::string> percentages;
  for (const std::string& line : window.statusLines) {
    if (line.rfind(kDownloading, 0) == 0) {
      percentages.push_back(line.substr(std::string(kDownloading).size()));
    }
  }
  ASSERT_GE(percentages.size(), 10u);
  EXPECT_EQ(percentages.back(), "100%");
  EXPECT_NE(std::find(percentages.begin(), percentages.end(), "50%"), percentages.end());
}

}  // namespace
