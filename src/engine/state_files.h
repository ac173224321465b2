#pragma once

#include <string>
#include <string_view>

#include "support/xml/xml_document.h"

// The engine's files in the program folder: the state file "usedcloth.data", the pack index
// "PACKHASH" and the downloaded-pack record "fmkey".
namespace engine {

inline constexpr std::string_view kStateFileName = "usedcloth.data";
inline constexpr std::string_view kPackIndexFileName = "PACKHASH";
inline constexpr std::string_view kPackRecordFileName = "fmkey";
inline constexpr std::string_view kPackRecordSection = "value";
inline constexpr std::string_view kStateDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

std::string StateFilePath();
std::string PackIndexPath();
std::string PackRecordPath();

// Moves the cursor to the first child level of CONFIG/<list>; false when either is missing.
bool EnterStateList(support::XmlDocument& state, std::string_view list);

// A temporary twin of the state file, in its folder, whose name no other save uses: two saves in
// the same instant (a worker and the report) must not write into one file.
std::string MakeStateTemporaryPath();

// Writes the document through a temporary file in the same folder that then replaces the state
// file, so that a crash in the middle leaves the old or the new file, never a torn one.
bool SaveStateFile(support::XmlDocument& state);
// The same through a temporary made earlier (the journal names it); the data reaches the disk
// before the rename, so that a power cut cannot leave a renamed but empty state file.
bool SaveStateFileThrough(support::XmlDocument& state, const std::string& temporary);

// Removes the temporaries of saves that a killed process never finished. The caller holds the
// state file lock and has dealt with the journal, which may name one of them.
void RemoveStaleStateTemporaries();

// Whether the state file exists but could not be read at all (as opposed to missing, empty or
// not well formed), judged from a document that tried to load it; such a file must not be
// overwritten, nor acted on as if it listed nothing.
bool IsStateFileUnreadable(const support::XmlDocument& loaded);
bool IsStateFileUnreadable();

// The "Folder" and "md5" of the first "P" of the pack index named moduleFileName; both empty
// when the index, its list or the entry is missing.
void LookUpPack(std::string_view moduleFileName, std::string& folder, std::string& md5);

// Records the MD5 a pack had in the index when it was downloaded.
void WritePackRecord(std::string_view key, std::string_view md5);

}  // namespace engine
