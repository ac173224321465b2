#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/recv_ring.h"
#include "platform/files.h"
#include "platform/sockets.h"
#include "platform/window_messages.h"

// One progress report, built on the downloading thread's stack for each message and valid only
// while the message is being handled.
struct DownloadProgress {
  int32_t kind = 0;  // 2 start, 1 sizes known, 3 bytes arrived
  int32_t totalSize = 0;
  int32_t doneSize = 0;
  std::string fileName;
  std::string tagText1;
  int32_t tagValue = 0;
  std::string tagText2;
  int32_t tag1 = 0;
  int32_t tag2 = 0;
  int32_t tag3 = 0;
};

// Fetches one file over HTTP/1.1 into a local file, speaking the protocol itself over a stream
// socket: the body goes to "<target>.down" first and replaces the target only when complete, a
// partial ".down" file is resumed with a Range request, and the target's last-write time is set
// from Last-Modified so that an unchanged file can be skipped next time.
//
// Settings are public members written by the owner before Download. Download blocks on the
// calling thread; m_cancel may be set from any other thread while it runs.
class CHttpDownload {
 public:
  CHttpDownload();
  virtual ~CHttpDownload();
  CHttpDownload(const CHttpDownload&) = delete;
  CHttpDownload& operator=(const CHttpDownload&) = delete;

  // Results of Download.
  static constexpr int kComplete = 0;
  static constexpr int kUpToDate = 1;
  static constexpr int kCancelled = 2;
  static constexpr int kEmptyUrl = 3;
  static constexpr int kBadUrl = 4;
  static constexpr int kEmptyLocalPath = 5;
  static constexpr int kFatalResponse = 6;
  static constexpr int kRetryFailed = 7;
  static constexpr int kRetriesUsedUp = 8;
  static constexpr int kBadRetryMode = 9;
  // The body stopped early kMaxStalledBodies times in a row without the part on disk growing
  // beyond its longest size so far (no byte arrives, or Range is ignored and every body is cut).
  static constexpr int kBodyNeverArrives = 10;
  static constexpr int kEmptyBody = 11;
  static constexpr int kTempFileOpenFailed = 12;
  static constexpr int kTempFileSeekFailed = 13;
  // The complete body could not be moved onto the target (kept as the ".down" file).
  static constexpr int kTargetNotReplaced = 14;

  // Results of SendRequest and ParseResponse.
  static constexpr int kRequestReady = 0;
  static constexpr int kRequestRetryable = 1;
  static constexpr int kRequestCancelled = 2;
  static constexpr int kRequestFatal = 3;
  // ParseResponse only: m_host, m_port, m_path and m_url now name the new location.
  static constexpr int kResponseRedirect = 2;

  static constexpr int kMaxRedirects = 50;
  static constexpr int kMaxStalledBodies = 5;
  static constexpr int32_t kBlockSize = RecvRing::kCapacity;
  // One receive of the body takes up to this much; it is then written and reported in blocks
  // of kBlockSize, each with its pause and its progress message.
  static constexpr int32_t kBodyReceiveSize = 256 * 1024;

  int Download(const std::string& url, int force, const std::string& localPath);

  // Reads a response header (lines ending in "\r\n"); yields the status, the Content-Length
  // and m_lastModified, and follows a redirect into m_url, m_host, m_port and m_path.
  int ParseResponse(const std::string& header, int32_t& status, int32_t& contentLength);

  void CloseConnection();

  std::string m_url;
  std::string m_localPath;
  std::string m_tempPath;
  std::atomic<int32_t> m_cancel{0};
  int32_t m_force = 0;
  int32_t m_resuming = 0;
  int32_t m_totalSize = 0;
  int32_t m_doneSize = 0;
  int32_t m_tag1 = -1;
  int32_t m_tag2 = -1;
  int32_t m_tag3 = 0;
  int32_t m_contentLength = 0;
  int32_t m_receivedNow = 0;
  int64_t m_lastModified = 0;
  std::string m_userAgent = "HttpDownload/2.0";
  int32_t m_connectTimeout = 10000;
  int32_t m_receiveTimeout = 10000;
  int32_t m_sendTimeout = 10000;
  int32_t m_retryMode = 0;
  uint32_t m_retryCount = 0;
  uint32_t m_retryDelay = 0;
  uint32_t m_maxRetries = 0;
  int32_t m_notify = 0;
  platform::WindowHandle m_notifyWindow = 0;
  uint32_t m_notifyMessage = 0;
  int32_t m_useAuth = 0;
  std::string m_authUser;
  std::string m_authPassword;
  std::string m_proxyHost;
  uint16_t m_proxyPort = 0;
  int32_t m_proxyType = 0;
  int32_t m_proxyAuth = 0;
  std::string m_proxyUser;
  std::string m_proxyPassword;
  std::string m_host;
  std::string m_path;
  std::string m_fileName;
  uint16_t m_port = 80;
  platform::SocketHandle m_socket = platform::kInvalidSocket;
  std::unique_ptr<RecvRing> m_recv;
  std::string m_tagText1;
  std::string m_tagText2;
  int32_t m_tagValue = 0;
  // Pause in milliseconds before each body block is written; it keeps a download from taking
  // the whole line. 0 measures the protocol path alone.
  int32_t m_blockPause = 10;

 private:
  enum class BodyOutcome { kComplete, kStopped, kCancelled };

  int SendRequest();
  int Connect();
  bool ConnectTo(const std::string& host, uint16_t port);
  std::string BuildRequest(bool& rangeSent);
  int FollowRedirect(const std::string& header, const std::string& lowerHeader);
  // 0 to request again, else the result Download ends with.
  int HandleRetry();
  bool IsTargetUpToDate() const;
  // writeBuffer becomes the file's stream buffer and must outlive it.
  int OpenTempFile(platform::FileHandle& file, std::vector<char>& writeBuffer) const;
  BodyOutcome ReceiveBody(std::FILE* file);
  void Notify(int32_t kind);
  void SetFileNameFromPath();
};
