#pragma once

#include <string>
#include <vector>

#include "framework/wnd.h"

namespace framework {

inline constexpr uint32_t OFN_READONLY = 0x00000001;
inline constexpr uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr uint32_t OFN_HIDEREADONLY = 0x00000004;
inline constexpr uint32_t OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr uint32_t OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr uint32_t OFN_EXPLORER = 0x00080000;

// One entry of a filter string: the name shown and its patterns ("*.exe;*.dll").
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};

// Splits a filter string "name|patterns|name|patterns||" (system code page) into its entries;
// "|" is found by character, so a double-byte name whose trail byte equals "|" stays whole.
std::vector<FileFilter> ParseFileFilters(const std::string& filter);
// Whether the file name matches one of the patterns ("*" and "?" wildcards), letter case
// ignored as Windows does: "Launcher.exe" lets "launcher.exe" through.
bool FileFilterMatches(const FileFilter& filter, const std::string& fileName);

// The fields of the open-file request that callers set before DoModal (OPENFILENAME).
struct OpenFileName {
  uint32_t Flags = 0;
  int nFilterIndex = 1;  // 1-based: the filter selected when the dialog opens, then the chosen one
  std::string lpstrTitle;  // empty: the toolkit's own title
  int nMaxFile = 260;      // longest path (bytes, with its terminator) the caller takes
};

// The system's open or save dialog (our CFileDialog) on the toolkit's own file chooser, which runs
// under any X display without a desktop session. Texts are in the system code page.
class CFileDialog {
 public:
  explicit CFileDialog(bool openFileDialog, const std::string& defaultExtension = {},
                       const std::string& fileName = {},
                       uint32_t flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       const std::string& filter = {}, CWnd* parentWnd = nullptr);

  // IDOK when the user chose a file, IDCANCEL otherwise.
  int DoModal();
  // The chosen file's full path; empty before a choice, or when it is longer than nMaxFile allows.
  std::string GetPathName() const { return m_pathName; }
  std::string GetFileName() const;

  OpenFileName m_ofn;

 private:
  bool m_openFileDialog;
  std::string m_defaultExtension;
  std::string m_fileName;
  std::vector<FileFilter> m_filters;
  CWnd* m_pParentWnd;
  std::string m_pathName;
};

}  // namespace framework
