/*
 * Runs single building blocks of the program as commands. Each command reads its arguments from
 * CommandLine by position and checks what it can before doing the work. It prints the result on
 * standard output and the reason for any failure on standard error, then returns an exit code.
 * Only fetch uses the status window: the downloader runs on the worker and posts its progress to
 * that window, while an interruption sets the downloader's cancel flag.
 */
#include "cli/tool_commands.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/status_pump.h"
#include "net/http_download.h"
#include "platform/files.h"
#include "support/crypto/blowfish_cipher.h"
#include "support/crypto/file_md5.h"
#include "support/crypto/hex_text.h"
#include "support/zip/unzip_to_folder.h"

namespace cli {
namespace {

// The text is written by its length, so output containing zero bytes is printed whole, followed by
// a newline.
void PrintLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

// Accepts only an even number of hex digits in either case, since two digits make one byte; an
// empty text passes.
bool IsHexText(std::string_view text) {
  if (text.size() % 2 != 0) {
    return false;
  }
  for (const char c : text) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) {
      return false;
    }
  }
  return true;
}

// The cipher refuses an empty key; everything else is a usable key (longer ones are cut to 56
// bytes).
bool CheckKey(const std::string& key) {
  if (key.empty()) {
    std::fprintf(stderr, "vestra-cli: the key must not be empty\n");
    return false;
  }
  return true;
}

// Groups the downloader's result codes into reasons a user can act on. The three retry codes share
// one text, as do the two temporary-file codes, and any unlisted code reads as "failed".
std::string_view DescribeDownloadResult(int result) {
  switch (result) {
    case CHttpDownload::kComplete:
      return "downloaded";
    case CHttpDownload::kUpToDate:
      return "already up to date";
    case CHttpDownload::kCancelled:
      return "cancelled";
    case CHttpDownload::kEmptyUrl:
      return "the address is empty";
    case CHttpDownload::kBadUrl:
      return "the address is not a usable http address";
    case CHttpDownload::kEmptyLocalPath:
      return "the target file name is empty";
    case CHttpDownload::kFatalResponse:
      return "the server refused the request (or is not an HTTP server)";
    case CHttpDownload::kRetryFailed:
    case CHttpDownload::kRetriesUsedUp:
    case CHttpDownload::kBadRetryMode:
      return "the server could not be reached";
    case CHttpDownload::kBodyNeverArrives:
      return "the server kept stopping before the body was complete";
    case CHttpDownload::kEmptyBody:
      return "the server sent an empty body";
    case CHttpDownload::kTempFileOpenFailed:
    case CHttpDownload::kTempFileSeekFailed:
      return "the temporary .down file could not be written";
    case CHttpDownload::kTargetNotReplaced:
      return "the target could not be replaced (the data is kept in its .down file)";
    default:
      return "failed";
  }
}

}  // namespace

// The digest line is printed even when empty, as the usage text promises; the empty digest then
// marks an unreadable file.
int RunMd5(const CommandLine& line) {
  const std::string digest = support::FileMd5(line.arguments.at(0));
  PrintLine(digest);
  if (digest.empty()) {
    std::fprintf(stderr, "vestra-cli: cannot read '%s'\n", line.arguments.at(0).c_str());
    return kExitFailed;
  }
  return kExitSuccess;
}

// Only the key is checked; any text, an empty one included, is enciphered.
int RunEncrypt(const CommandLine& line) {
  const std::string& key = line.arguments.at(0);
  if (!CheckKey(key)) {
    return kExitUsage;
  }
  PrintLine(support::EncryptText(line.arguments.at(1), key));
  return kExitSuccess;
}

// The key and the hex text are both checked before the cipher is built, and either failure is a
// usage error.
int RunDecrypt(const CommandLine& line) {
  const std::string& key = line.arguments.at(0);
  const std::string& hex = line.arguments.at(1);
  if (!CheckKey(key)) {
    return kExitUsage;
  }
  if (!IsHexText(hex)) {
    std::fprintf(stderr, "vestra-cli: '%s' is not hexadecimal text\n", hex.c_str());
    return kExitUsage;
  }
  const support::BlowfishCipher cipher(key);
  PrintLine(support::DecryptText(cipher, hex));
  return kExitSuccess;
}

// An existing folder is used as it is; otherwise the whole folder tree is created before
// extraction.
int RunUnzip(const CommandLine& line) {
  const std::string& archive = line.arguments.at(0);
  const std::string& folder = line.arguments.at(1);
  if (!platform::IsFolder(folder) && !platform::CreateFolderTree(folder)) {
    std::fprintf(stderr, "vestra-cli: cannot create the folder '%s'\n", folder.c_str());
    return kExitFailed;
  }
  if (!support::UnzipToFolder(archive, folder)) {
    std::fprintf(stderr, "vestra-cli: cannot unzip '%s' into '%s'\n", archive.c_str(),
                 folder.c_str());
    return kExitFailed;
  }
  return kExitSuccess;
}

int RunFetch(const CommandLine& line, ProgressView& view) {
  CHttpDownload downloader;
  int result = CHttpDownload::kCancelled;
  StatusHandlers handlers;
  handlers.onDownload = [&view](const DownloadProgress& record) {
    view.OnDownload(record.doneSize, record.totalSize);
  };
  view.SetLabel(line.arguments.at(1));
  // The interruption sets the downloader's cancel flag, so an interruption cancels the running
  // download.
  CatchInterruption(&downloader.m_cancel);
  const bool ran = RunWithStatusWindow(handlers, [&](platform::WindowHandle window) {
    // The notify fields are set on the worker, before Download, so that progress messages go to
    // the window this thread pumps. --force passes mode 1 instead of 0.
    downloader.m_notify = 1;
    downloader.m_notifyWindow = window;
    downloader.m_notifyMessage = platform::WM_DOWNLOAD_PROGRESS;
    result = downloader.Download(line.arguments.at(0), line.force ? 1 : 0, line.arguments.at(1));
  });
  ReleaseInterruption();
  view.EndLine();
  if (!ran) {
    return ReportNoStatusWindow();
  }
  // The raw result code is printed on its own line before the verdict. Only kComplete and
  // kUpToDate count as success.
  std::printf("%d\n", result);
  if (result == CHttpDownload::kComplete || result == CHttpDownload::kUpToDate) {
    return kExitSuccess;
  }
  std::fprintf(stderr, "vestra-cli: fetch: %s (result %d)\n",
               std::string(DescribeDownloadResult(result)).c_str(), result);
  return kExitFailed;
}

}  // namespace cli
