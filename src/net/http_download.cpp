#include "net/http_download.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

#include "net/base64.h"
#include "net/http_date.h"
#include "net/http_text.h"
#include "net/socks_handshake.h"
#include "net/url_parsing.h"
#include "platform/clock.h"
#include "platform/file_time.h"

namespace {

constexpr int32_t kProxyDirect = 0;
constexpr int32_t kProxyHttp = 1;
constexpr int32_t kProxySocks4 = 3;
constexpr int32_t kProxySocks4a = 4;
constexpr int32_t kProxySocks5 = 5;

constexpr int64_t kUpToDateSlackSeconds = 2;
// HandleRetry's answer when the request is to be made again.
constexpr int kRequestAgain = 0;
constexpr int32_t kPartialContent = 206;

void Pause(int64_t milliseconds) {
  if (milliseconds > 0) {
    platform::SleepMilliseconds(static_cast<uint32_t>(milliseconds));
  }
}

// The body's blocks gather in the stream buffer and reach the file a receive at a time. The
// buffer must outlive the file. Should the switch fail, the file keeps its default buffer.
void UseLargeWriteBuffer(std::FILE* file, std::vector<char>& buffer) {
  buffer.resize(static_cast<size_t>(CHttpDownload::kBodyReceiveSize));
  static_cast<void>(std::setvbuf(file, buffer.data(), _IOFBF, buffer.size()));
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t position = text.find(from); position != std::string::npos;
       position = text.find(from, position + to.size())) {
    text.replace(position, from.size(), to);
  }
}

// The trimmed value after key up to the next "\r\n", searched in the lower-case header and taken
// from source (the lower-case or the unchanged header). False when the key or the line end is
// missing.
bool HeaderValue(const std::string& lowerHeader, const std::string& source, std::string_view key,
                 std::string& value) {
  size_t keyAt = lowerHeader.find(key);
  if (keyAt == std::string::npos) {
    return false;
  }
  size_t start = keyAt + key.size();
  size_t end = lowerHeader.find("\r\n", start);
  if (end == std::string::npos) {
    return false;
  }
  value = http_text::Trim(std::string_view(source).substr(start, end - start));
  return true;
}

}  // namespace

CHttpDownload::CHttpDownload() = default;

CHttpDownload::~CHttpDownload() { CloseConnection(); }

void CHttpDownload::CloseConnection() {
  m_recv.reset();
  platform::CloseSocket(m_socket);
  m_socket = platform::kInvalidSocket;
}

int CHttpDownload::Download(const std::string& url, int force, const std::string& localPath) {
  m_cancel = 0;
  m_force = force;
  m_retryCount = 0;

  m_url = http_text::Trim(url);
  if (m_url.empty()) {
    return kEmptyUrl;
  }
  if (!ParseUrl(m_url, m_host, m_path, m_port)) {
    m_url = "http://" + m_url;
    if (!ParseUrl(m_url, m_host, m_path, m_port)) {
      return kBadUrl;
    }
  }

  m_localPath = http_text::Trim(localPath);
  if (m_localPath.empty()) {
    return kEmptyLocalPath;
  }
  m_tempPath = m_localPath + ".down";
  m_receivedNow = 0;
  m_doneSize = 0;
  m_totalSize = 0;
  m_contentLength = 0;
  bool firstNotificationDue = true;
  int32_t longestPart = 0;
  int stalledBodies = 0;

  for (;;) {
    int request = SendRequest();
    if (request == kRequestRetryable) {
      int retry = HandleRetry();
      if (retry != kRequestAgain) {
        return retry;
      }
      continue;
    }
    if (request == kRequestCancelled) {
      return kCancelled;
    }
    if (request == kRequestFatal) {
      // A part that cannot be deleted would bring the same answer for ever.
      if (platform::PathExists(m_tempPath) && platform::RemoveFile(m_tempPath)) {
        continue;
      }
      return kFatalResponse;
    }

    if (m_contentLength == 0) {
      return kEmptyBody;
    }
    if (m_force == 0 && IsTargetUpToDate()) {
      return kUpToDate;
    }

    std::vector<char> writeBuffer;
    platform::FileHandle file;
    int opened = OpenTempFile(file, writeBuffer);
    if (opened != kComplete) {
      return opened;
    }
    SetFileNameFromPath();
    if (firstNotificationDue && m_notify) {
      Notify(2);
      Notify(1);
      Notify(3);
      firstNotificationDue = false;
    }

    m_receivedNow = 0;
    BodyOutcome outcome = ReceiveBody(file.get());
    // Flushing is part of writing: a full disk shows up here as often as in the writes.
    bool flushed = std::fflush(file.get()) == 0;
    file.reset();
    if (outcome == BodyOutcome::kCancelled) {
      return kCancelled;
    }
    if (outcome == BodyOutcome::kComplete && flushed) {
      break;
    }
    // The body stopped early: ask again at once; a resume continues where it stopped. A server
    // that never lets a byte through, or that ignores Range and cuts every body at the same
    // place, would keep this going for ever: only a part that grows counts as progress.
    if (flushed && m_doneSize > longestPart) {
      longestPart = m_doneSize;
      stalledBodies = 0;
    } else if (++stalledBodies >= kMaxStalledBodies) {
      return kBodyNeverArrives;
    }
  }

  CloseConnection();
  platform::RemoveFile(m_localPath);
  // Reporting success while the target still holds its old bytes would mislead the caller;
  // the complete ".down" file stays for the next attempt.
  if (!platform::MovePath(m_tempPath, m_localPath)) {
    return kTargetNotReplaced;
  }
  platform::SetLastWriteTime(m_localPath, platform::FileTimeFromUnixTime(m_lastModified));
  return kComplete;
}

int CHttpDownload::HandleRetry() {
  if (m_cancel) {
    return kCancelled;
  }
  switch (m_retryMode) {
    case 0:
      // The one restart from zero; a part that cannot be deleted would repeat it for ever.
      if (!platform::PathExists(m_tempPath) || !platform::RemoveFile(m_tempPath)) {
        return kRetryFailed;
      }
      return kRequestAgain;
    case 1:
      if (m_retryCount > m_maxRetries) {
        return kRetriesUsedUp;
      }
      ++m_retryCount;
      Pause(m_retryDelay);
      return kRequestAgain;
    case 2:
      Pause(m_retryDelay);
      return kRequestAgain;
    default:
      return kBadRetryMode;
  }
}

bool CHttpDownload::IsTargetUpToDate() const {
  int64_t size = platform::GetFileSize(m_localPath);
  platform::FileTime written = 0;
  if (size < 0 || !platform::GetLastWriteTime(m_localPath, written)) {
    return false;
  }
  int64_t difference = platform::UnixTimeFromFileTime(written) - m_lastModified;
  return difference >= -kUpToDateSlackSeconds && difference <= kUpToDateSlackSeconds &&
         size == m_totalSize;
}

int CHttpDownload::OpenTempFile(platform::FileHandle& file, std::vector<char>& writeBuffer) const {
  if (m_resuming) {
    file = platform::OpenFile(m_tempPath, "r+b");
    if (!file) {
      return kTempFileOpenFailed;
    }
    UseLargeWriteBuffer(file.get(), writeBuffer);
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
      return kTempFileSeekFailed;
    }
    return kComplete;
  }
  // A fresh body starts from an empty file, so a longer earlier attempt leaves no stale tail.
  file = platform::OpenFile(m_tempPath, "wb");
  if (!file) {
    return kTempFileOpenFailed;
  }
  UseLargeWriteBuffer(file.get(), writeBuffer);
  return kComplete;
}

void CHttpDownload::SetFileNameFromPath() {
  size_t cut = m_path.rfind('/');
  if (cut == std::string::npos) {
    cut = m_path.rfind('\\');
  }
  if (cut == std::string::npos || m_path.size() < 2) {
    m_fileName = m_path;
  } else {
    m_fileName = m_path.substr(cut + 1);
  }
}

CHttpDownload::BodyOutcome CHttpDownload::ReceiveBody(std::FILE* file) {
  // Small receives and writes cost a system call each per block, which bounded the rate well
  // below the line's on a fast link: the body arrives in large receives and reaches the disk
  // through the file's stream buffer, while blocks, pauses and messages stay as they were.
  std::vector<char> received(kBodyReceiveSize);
  while (m_receivedNow < m_contentLength) {
    if (m_cancel) {
      return BodyOutcome::kCancelled;
    }
    // Never read past the announced length: extra bytes would end up in the file.
    int32_t wanted = std::min(kBodyReceiveSize, m_contentLength - m_receivedNow);
    int32_t got = m_recv ? m_recv->ReadThrough(received.data(), wanted) : 0;
    if (got <= 0) {
      return BodyOutcome::kStopped;
    }
    for (int32_t offset = 0; offset < got;) {
      if (offset > 0 && m_cancel) {
        return BodyOutcome::kCancelled;
      }
      const int32_t block = std::min(kBlockSize, got - offset);
      Pause(m_blockPause);
      if (std::fwrite(received.data() + offset, 1, static_cast<size_t>(block), file) !=
          static_cast<size_t>(block)) {
        return BodyOutcome::kStopped;
      }
      offset += block;
      m_receivedNow += block;
      m_doneSize += block;
      if (m_notify) {
        Notify(3);
      }
    }
  }
  return BodyOutcome::kComplete;
}

void CHttpDownload::Notify(int32_t kind) {
  DownloadProgress progress;
  progress.kind = kind;
  progress.totalSize = m_totalSize;
  progress.doneSize = m_doneSize;
  progress.fileName = m_fileName;
  progress.tagText1 = m_tagText1;
  progress.tagValue = m_tagValue;
  progress.tagText2 = m_tagText2;
  progress.tag1 = m_tag1;
  progress.tag2 = m_tag2;
  progress.tag3 = m_tag3;
  platform::SendMessage(m_notifyWindow, m_notifyMessage, 2,
                        reinterpret_cast<platform::LParam>(&progress));
}

int CHttpDownload::SendRequest() {
  int redirects = 0;
  for (;;) {
    m_doneSize = 0;
    m_contentLength = 0;
    CloseConnection();

    m_socket = platform::CreateStreamSocket();
    if (m_socket == platform::kInvalidSocket) {
      return kRequestFatal;
    }
    m_recv = std::make_unique<RecvRing>([this](char* buffer, int32_t capacity) {
      return platform::ReceiveSome(m_socket, buffer, capacity, m_receiveTimeout);
    });
    if (m_cancel) {
      return kRequestCancelled;
    }

    int connected = Connect();
    if (connected != kRequestReady) {
      return connected;
    }
    if (m_cancel) {
      return kRequestCancelled;
    }

    bool rangeSent = false;
    std::string request = BuildRequest(rangeSent);
    int32_t length = static_cast<int32_t>(request.size());
    if (platform::SendAll(m_socket, request.data(), length, m_sendTimeout) < length) {
      if (platform::GetLastSocketError() == platform::kWsaETimedOut) {
        continue;
      }
      return kRequestRetryable;
    }
    if (m_cancel) {
      return kRequestCancelled;
    }

    std::string header;
    HeaderReadResult read = ReadHeaderText(*m_recv, header);
    if (read == HeaderReadResult::kReadFailed) {
      return kRequestRetryable;
    }
    if (read == HeaderReadResult::kTooLong) {
      return kRequestFatal;
    }

    int32_t status = 0;
    int32_t contentLength = 0;
    int parsed = ParseResponse(header, status, contentLength);
    if (parsed == kResponseRedirect) {
      // An endless chain of redirects would otherwise never end.
      if (++redirects > kMaxRedirects) {
        return kRequestFatal;
      }
      continue;
    }
    if (parsed != kRequestReady) {
      return parsed;
    }

    m_contentLength = contentLength;
    if (!rangeSent) {
      m_totalSize = m_contentLength;
      m_resuming = 0;
    } else if (status == kPartialContent) {
      if (m_doneSize > std::numeric_limits<int32_t>::max() - m_contentLength) {
        return kRequestFatal;
      }
      m_totalSize = m_doneSize + m_contentLength;
      m_resuming = 1;
    } else {
      m_resuming = 0;
      m_doneSize = 0;
      m_totalSize = m_contentLength;
    }
    return kRequestReady;
  }
}

bool CHttpDownload::ConnectTo(const std::string& host, uint16_t port) {
  uint32_t address = 0;
  return platform::ResolveIpv4(host, address) &&
         platform::ConnectSocket(m_socket, address, port, m_connectTimeout);
}

int CHttpDownload::Connect() {
  SocksTimeouts timeouts{m_sendTimeout, m_receiveTimeout};
  switch (m_proxyType) {
    case kProxyDirect:
      return ConnectTo(m_host, m_port) ? kRequestReady : kRequestRetryable;
    case kProxyHttp:
      return ConnectTo(m_proxyHost, m_proxyPort) ? kRequestReady : kRequestRetryable;
    case kProxySocks4:
    case kProxySocks4a:
      return ConnectTo(m_proxyHost, m_proxyPort) &&
                     Socks4Connect(m_socket, m_host, m_port, m_proxyUser,
                                   m_proxyType == kProxySocks4a, timeouts)
                 ? kRequestReady
                 : kRequestRetryable;
    case kProxySocks5:
      return ConnectTo(m_proxyHost, m_proxyPort) &&
                     Socks5Connect(m_socket, m_host, m_port, m_proxyAuth != 0, m_proxyUser,
                                   m_proxyPassword, timeouts)
                 ? kRequestReady
                 : kRequestRetryable;
    default:
      return kRequestFatal;
  }
}

std::string CHttpDownload::BuildRequest(bool& rangeSent) {
  std::string request;
  if (m_proxyType == kProxyHttp) {
    request += "GET " + m_url + " HTTP/1.1\r\n";
    if (m_proxyAuth) {
      request += "Proxy-Authorization: Basic " + Base64Encode(m_proxyUser + ":" + m_proxyPassword) +
                 "\r\n";
    }
  } else {
    ReplaceAll(m_path, " ", "%20");
    request += "GET " + m_path + " HTTP/1.1\r\n";
  }
  if (m_useAuth) {
    request += "Authorization: Basic " + Base64Encode(m_authUser + ":" + m_authPassword) + "\r\n";
  }
  request += "Accept: */*\r\n";
  request += "Cache-Control: no-cache\r\n";
  request += "Connection: Keep-Alive\r\n";
  request += "Host: " + m_host + "\r\n";
  request += "Pragma: no-cache\r\n";
  rangeSent = false;
  if (m_force == 0) {
    int64_t partSize = platform::GetFileSize(m_tempPath);
    // A part of 2 GiB or more cannot be counted in 32 bits; it is fetched again from the start.
    if (partSize > 0 && partSize <= std::numeric_limits<int32_t>::max()) {
      m_doneSize = static_cast<int32_t>(partSize);
      request += "Range: bytes=" + std::to_string(m_doneSize) + "-\r\n";
      rangeSent = true;
    }
  }
  request += "User-Agent: " + m_userAgent + "\r\n";
  request += "\r\n";
  return request;
}

int CHttpDownload::ParseResponse(const std::string& header, int32_t& status,
                                 int32_t& contentLength) {
  status = 0;
  contentLength = 0;
  m_lastModified = platform::CurrentCalendarTime();
  std::string lowerHeader = http_text::ToLower(header);

  size_t lineEnd = lowerHeader.find("\r\n");
  if (lineEnd == std::string::npos) {
    return kRequestFatal;
  }
  std::string_view statusLine = http_text::Trim(std::string_view(lowerHeader).substr(0, lineEnd));
  if (statusLine.empty()) {
    return kRequestFatal;
  }
  size_t codeStart = statusLine.find(' ');
  if (codeStart == std::string_view::npos) {
    return kRequestFatal;
  }
  size_t codeEnd = statusLine.find(' ', codeStart + 1);
  if (codeEnd == std::string_view::npos) {
    return kRequestFatal;
  }
  int64_t code = http_text::DecimalValue(statusLine.substr(codeStart + 1, codeEnd - codeStart - 1));

  if (code >= 500 || code < 0) {
    return kRequestRetryable;
  }
  if (code >= 400) {
    return kRequestFatal;
  }
  status = static_cast<int32_t>(code);
  if (code >= 300) {
    return FollowRedirect(header, lowerHeader);
  }

  std::string value;
  if (!HeaderValue(lowerHeader, lowerHeader, "content-length:", value)) {
    return kRequestFatal;
  }
  int64_t length = http_text::DecimalValue(value);
  // A length that is negative or does not fit the 32-bit size cannot be received faithfully.
  if (length < 0 || length > std::numeric_limits<int32_t>::max()) {
    return kRequestFatal;
  }
  contentLength = static_cast<int32_t>(length);

  if (HeaderValue(lowerHeader, lowerHeader, "last-modified:", value)) {
    ParseHttpDate(value, m_lastModified);
  }
  return kRequestReady;
}

int CHttpDownload::FollowRedirect(const std::string& header, const std::string& lowerHeader) {
  std::string location;
  if (!HeaderValue(lowerHeader, header, "location:", location)) {
    return kRequestFatal;
  }

  std::string url;
  // Scheme names are case-insensitive: "HTTP://host/x" is as absolute as "http://host/x".
  if (http_text::ToLower(location).find("http://") != std::string::npos) {
    url = location;
  } else {
    ReplaceAll(location, "\\", "/");
    if (location.starts_with("/")) {
      // The address keeps up with the path: through an HTTP proxy the request line carries the
      // whole address, which would otherwise ask for the old path again until the cap.
      const size_t hostStart = m_url.find("://") + 3;
      m_url = m_url.substr(0, m_url.find('/', hostStart)) + location;
      m_path = location;
      return kResponseRedirect;
    }
    int parentSteps = 0;
    for (size_t up = location.find("../"); up != std::string::npos; up = location.find("../")) {
      location.erase(0, up + 3);
      ++parentSteps;
    }
    url = m_url;
    for (int step = 0; step <= parentSteps; ++step) {
      size_t slash = url.rfind('/');
      if (slash != std::string::npos) {
        url.erase(slash);
      }
    }
    url += "/" + location;
  }
  // The current address is kept when the new one cannot be parsed, so that the request made
  // again after a fatal answer still goes somewhere sensible.
  std::string host;
  std::string path;
  uint16_t port = 0;
  if (!ParseUrl(url, host, path, port)) {
    return kRequestFatal;
  }
  m_url = url;
  m_host = host;
  m_path = path;
  m_port = port;
  return kResponseRedirect;
}
