/*
 * Writes, reads and removes the swap journal, a line-based file in the module folder that records
 * an apply or a restore before game files change. WriteJournal refuses fields with line breaks and
 * writes a header, the kind, the cooked folder and the state temporary's name. It then writes one
 * record line per file and an end line, and flushes both the file and its folder. ReadJournal
 * parses the same layout and reports kCutShort unless the end line closes the file.
 * MakeJournaledStateTemporary creates the state temporary and stores its module-relative name in
 * the journal.
 */
#include "engine/swap_journal.h"

#include <string>

#include "engine/kill_point.h"
#include "engine/state_files.h"
#include "platform/durable_files.h"
#include "platform/files.h"
#include "support/module_paths.h"

namespace engine {
namespace {

// One field per line; the last line proves that the writer got to the end.
constexpr std::string_view kHeader = "vestra swap journal 1";
constexpr std::string_view kApplyLine = "apply";
constexpr std::string_view kRestoreLine = "restore";
constexpr std::string_view kEndLine = "end";

bool FitsOnALine(std::string_view text) {
  // A name holding a line break would read back as two lines and break the layout.
  return text.find('\n') == std::string_view::npos && text.find('\r') == std::string_view::npos;
}

std::string Serialize(const SwapJournal& journal) {
  std::string text;
  // The reserve is only an estimate; append still grows the string when names are longer.
  text.reserve(64 + journal.cookedFolder.size() + journal.records.size() * 24);
  text.append(kHeader).push_back('\n');
  text.append(journal.kind == JournalKind::kApply ? kApplyLine : kRestoreLine).push_back('\n');
  text.append(journal.cookedFolder).push_back('\n');
  text.append(journal.stateTemporaryName).push_back('\n');
  for (const JournalRecord& record : journal.records) {
    // The kind's character value comes first, then a space and the name, so a record for "a.upk"
    // becomes its kind letter, a space, then "a.upk".
    text.push_back(static_cast<char>(record.kind));
    text.push_back(' ');
    text.append(record.name).push_back('\n');
  }
  text.append(kEndLine).push_back('\n');
  return text;
}

// The next line without its line feed; false at the end or on a line never finished.
bool NextLine(std::string_view text, std::size_t& position, std::string_view& line) {
  const std::size_t end = text.find('\n', position);
  // A final line without its line feed is not returned, so a write cut off mid-line reads as cut
  // short.
  if (end == std::string_view::npos) {
    return false;
  }
  line = text.substr(position, end - position);
  position = end + 1;
  return true;
}

}  // namespace

std::string JournalPath() { return support::GetModuleDirectory() + std::string(kJournalFileName); }

bool WriteJournal(const SwapJournal& journal) {
  if (!FitsOnALine(journal.cookedFolder) || !FitsOnALine(journal.stateTemporaryName)) {
    return false;
  }
  for (const JournalRecord& record : journal.records) {
    if (!FitsOnALine(record.name)) {
      return false;
    }
  }
  const std::string text = Serialize(journal);
  const std::string path = JournalPath();
  bool written = false;
  {
    const platform::FileHandle file = platform::OpenFile(path, "wb");
    // The file counts as written only when every byte reached it and the flush succeeded.
    written = file != nullptr &&
              std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() &&
              platform::FlushFileToDisk(file.get());
  }
  // The folder is flushed too, so that the file's directory entry reaches the disk along with its
  // data.
  written = written && platform::FlushFolderToDisk(support::GetModuleDirectory());
  CountFileStep();
  // A journal that failed to write is deleted, so a partial one is never left behind for recovery.
  if (!written) {
    platform::RemoveFile(path);
  }
  return written;
}

JournalState ReadJournal(SwapJournal& journal) {
  journal = SwapJournal{};
  const std::string path = JournalPath();
  if (!platform::PathExists(path)) {
    return JournalState::kNone;
  }
  std::string text;
  // A failed open leaves the text empty, which parses as kCutShort: the file exists but yields
  // nothing usable.
  if (const platform::FileHandle file = platform::OpenFile(path, "rb")) {
    char buffer[8192];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
      text.append(buffer, got);
    }
  }
  std::size_t position = 0;
  std::string_view line;
  if (!NextLine(text, position, line) || line != kHeader || !NextLine(text, position, line) ||
      (line != kApplyLine && line != kRestoreLine)) {
    return JournalState::kCutShort;
  }
  journal.kind = line == kApplyLine ? JournalKind::kApply : JournalKind::kRestore;
  if (!NextLine(text, position, line)) {
    return JournalState::kCutShort;
  }
  journal.cookedFolder = std::string(line);
  if (!NextLine(text, position, line)) {
    return JournalState::kCutShort;
  }
  journal.stateTemporaryName = std::string(line);
  while (NextLine(text, position, line)) {
    if (line == kEndLine) {
      // Any text after the end line makes the journal count as cut short as well.
      return position == text.size() ? JournalState::kComplete : JournalState::kCutShort;
    }
    const char kind = line.empty() ? '\0' : line[0];
    // A record needs a kind letter of one of the two known kinds, a space and at least one name
    // character; anything else stops the parse.
    if (line.size() < 3 || line[1] != ' ' ||
        (kind != static_cast<char>(OriginalKind::kBackedUp) &&
         kind != static_cast<char>(OriginalKind::kAdded))) {
      return JournalState::kCutShort;
    }
    journal.records.push_back({std::string(line.substr(2)), static_cast<OriginalKind>(kind)});
  }
  // Running out of lines before the end line means the writer never finished.
  return JournalState::kCutShort;
}

bool RemoveJournal() {
  const bool removed = platform::RemoveFile(JournalPath());
  CountFileStep();
  // The call succeeds when the remove worked or the file is gone anyway, so an absent journal
  // counts as removed.
  return removed || !platform::PathExists(JournalPath());
}

bool MakeJournaledStateTemporary(SwapJournal& journal, std::string& temporaryPath) {
  temporaryPath = MakeStateTemporaryPath();
  // The module folder's prefix is cut off so that the journal holds a name relative to it; the
  // temporary is created empty here.
  journal.stateTemporaryName = temporaryPath.substr(support::GetModuleDirectory().size());
  const bool made = platform::OpenFile(temporaryPath, "wb") != nullptr;
  CountFileStep();
  return made;
}

}  // namespace engine
