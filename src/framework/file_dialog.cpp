/*
 * Shows a GTK file chooser in place of the open and save dialogs. The constructor parses a filter
 * string of name|patterns pairs into FileFilter entries. DoModal adds each entry to the chooser as
 * a custom filter that matches display names without regard to case, then runs the chooser.
 * Afterwards it adds the default extension to a saved name that has none, stores the chosen path
 * and records the 1-based index of the filter in use. Text is converted between the system code
 * page and GTK's UTF-8 each time it crosses between them.
 */
#include "framework/file_dialog.h"

#include "framework/message_box.h"
#include "framework/text_encoding.h"
#include "framework/threads.h"
#include "framework/window_table.h"
#include "platform/code_page.h"

namespace framework {
namespace {

// The parts of a text between the separators, found by character.
std::vector<std::string> SplitByChar(const std::string& text, char separator) {
  // At least one part is always returned: "a;b" gives "a" and "b", an empty text gives one empty
  // part, and a trailing separator gives a trailing empty part.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t rest = platform::FindChar(std::string_view(text).substr(start), separator);
    if (rest == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, rest));
    start += rest + 1;
  }
}

// The folded UTF-8 form, so that a pattern and a name compare without regard to letter case.
std::string Folded(const std::string& systemText) {
  const std::string utf8 = ToUtf8(systemText);
  // When case folding returns null, the result is an empty string, which then matches only
  // patterns that match empty names.
  gchar* folded = g_utf8_casefold(utf8.c_str(), static_cast<gssize>(utf8.size()));
  std::string result = folded ? folded : "";
  g_free(folded);
  return result;
}

gboolean FilterAccepts(const GtkFileFilterInfo* info, gpointer data) {
  const auto* filter = static_cast<const FileFilter*>(data);
  // Entries with no display name are rejected; the name is converted from UTF-8 before matching.
  return info->display_name && FileFilterMatches(*filter, FromUtf8(info->display_name));
}

}  // namespace

std::vector<FileFilter> ParseFileFilters(const std::string& filter) {
  std::vector<FileFilter> filters;
  const std::vector<std::string> parts = SplitByChar(filter, '|');
  // Pairs up to the first empty name: the filter string ends in "||".
  for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
    FileFilter entry{parts[i], {}};
    for (const std::string& pattern : SplitByChar(parts[i + 1], ';')) {
      // Empty patterns, left by doubled or trailing semicolons, are skipped.
      if (!pattern.empty()) {
        entry.patterns.push_back(pattern);
      }
    }
    filters.push_back(std::move(entry));
  }
  return filters;
}

bool FileFilterMatches(const FileFilter& filter, const std::string& fileName) {
  const std::string name = Folded(fileName);
  for (const std::string& pattern : filter.patterns) {
    // "*.*" takes names without a dot too, as on Windows.
    if (pattern == "*.*" || g_pattern_match_simple(Folded(pattern).c_str(), name.c_str())) {
      return true;
    }
  }
  return false;
}

CFileDialog::CFileDialog(bool openFileDialog, const std::string& defaultExtension,
                         const std::string& fileName, uint32_t flags, const std::string& filter,
                         CWnd* parentWnd)
    : m_openFileDialog(openFileDialog),
      m_defaultExtension(defaultExtension),
      m_fileName(fileName),
      m_filters(ParseFileFilters(filter)),
      m_pParentWnd(parentWnd) {
  // OFN_EXPLORER is always added to the caller's flags.
  m_ofn.Flags = flags | OFN_EXPLORER;
}

std::string CFileDialog::GetFileName() const {
  // Returns the part after the last slash, or the whole path when it has no slash.
  const std::size_t slash = platform::FindLastChar(m_pathName, '/');
  return slash == std::string::npos ? m_pathName : m_pathName.substr(slash + 1);
}

int CFileDialog::DoModal() {
  AssertUiThread("CFileDialog::DoModal");
  if (!InitFramework()) {
    return IDCANCEL;
  }
  // The chooser is made transient only for an owner whose record has a separate outer GTK window;
  // otherwise it opens without a parent.
  CWnd* owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : GetMainWnd();
  WindowRecord* ownerRecord = owner ? WindowTable::Find(owner->m_hWnd) : nullptr;
  GtkWindow* parent = ownerRecord && ownerRecord->outer != ownerRecord->surface
                          ? GTK_WINDOW(ownerRecord->outer)
                          : nullptr;
  const std::string title = ToUtf8(m_ofn.lpstrTitle);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.empty() ? nullptr : title.c_str(), parent,
      m_openFileDialog ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
      GTK_RESPONSE_CANCEL, m_openFileDialog ? "_Open" : "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(
      chooser, !m_openFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) != 0);
  if (!m_fileName.empty()) {
    const std::string name = ToUtf8(m_fileName);
    if (m_openFileDialog) {
      // An open dialog preselects the named file; a save dialog only fills in the name field.
      gtk_file_chooser_set_filename(chooser, name.c_str());
    } else {
      gtk_file_chooser_set_current_name(chooser, name.c_str());
    }
  }
  for (std::size_t i = 0; i < m_filters.size(); ++i) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, ToUtf8(m_filters[i].name).c_str());
    // Each GTK filter keeps a pointer into m_filters, so the vector must not change while the
    // chooser exists.
    gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, FilterAccepts, &m_filters[i],
                               nullptr);
    gtk_file_chooser_add_filter(chooser, filter);
    // nFilterIndex is 1-based; 0 or a value past the last filter leaves GTK's own choice of
    // filter.
    if (static_cast<int>(i) + 1 == m_ofn.nFilterIndex) {
      gtk_file_chooser_set_filter(chooser, filter);
    }
  }
  // The nested loop of gtk_dialog_run keeps draining window messages like any modal loop.
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  int result = IDCANCEL;
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(chooser);
    const std::string path = chosen ? FromUtf8(chosen) : std::string();
    g_free(chosen);
    std::string full = path;
    // A saved name without an extension gets the default one.
    const std::size_t slash = platform::FindLastChar(full, '/');
    // Without a slash, npos + 1 wraps to 0, so the whole path is searched for a dot. With default
    // extension "txt", "/tmp/report" becomes "/tmp/report.txt", while "/tmp/report.old" is kept as
    // it is.
    if (!m_openFileDialog && !m_defaultExtension.empty() &&
        platform::FindChar(std::string_view(full).substr(slash + 1), '.') == std::string::npos) {
      full += "." + m_defaultExtension;
    }
    // An empty path, or one whose length is not below nMaxFile, leaves the result at IDCANCEL even
    // though the user accepted.
    if (!full.empty() && static_cast<int>(full.size()) < m_ofn.nMaxFile) {
      m_pathName = full;
      result = IDOK;
    }
    GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser);
    GSList* all = gtk_file_chooser_list_filters(chooser);
    // The filter's position in the chooser's list, which follows the order the filters were added,
    // becomes the 1-based nFilterIndex. g_slist_free frees only the list, not the filters in it.
    const int index = g_slist_index(all, selected);
    g_slist_free(all);
    if (index >= 0) {
      m_ofn.nFilterIndex = index + 1;
    }
  }
  gtk_widget_destroy(dialog);
  return result;
}

}  // namespace framework
