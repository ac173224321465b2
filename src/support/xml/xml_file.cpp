/*
 * Reads a whole markup file into a text in the system code page and writes such a text back,
 * choosing the file's encoding from a byte-order mark, a declaration in the first 1024 bytes, or a
 * UTF-8 check of the content. Each public call builds one DocumentFileState, which owns the open
 * file, the document flags, byte and unit counters and a report string. Read and Write each open,
 * transfer, convert and close in one pass, adding a report entry at each step. The report and the
 * flags, minus the operation bits, are then handed back to the caller; XmlDocument's LoadFile and
 * SaveFile pass their own text, report and flags.
 */
#include "support/xml/xml_file.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/errors.h"
#include "platform/files.h"
#include "support/xml/declared_encoding.h"
#include "support/xml/encoding_names.h"
#include "support/xml/lead_bytes.h"
#include "support/xml/text_converter.h"
#include "support/xml/xml_document.h"
#include "support/xml/xml_report.h"

namespace support {

namespace {

// Only this many leading bytes are searched for a byte-order mark or an encoding declaration, so a
// declaration further in is never seen.
constexpr std::size_t kHeadLength = 1024;
constexpr std::size_t kMessageLength = 100;
// Bits that only say which operation is running; Flags() strips them so they never travel back to
// the caller.
constexpr uint32_t kOperationFlags =
    kDocumentReadingFile | kDocumentWritingFile | kDocumentAppendingFile;

// One byte-order mark: the bytes that open the file, the encoding they name, the document flag
// that records them and the size in bytes of one text unit.
struct ByteOrderMark {
  std::string_view bytes;
  std::string_view encoding;
  uint32_t flag;
  int unitSize;
};

// Read takes the first mark the head starts with. Write takes the first one whose flag is set, so
// with several flags set the earlier row wins.
constexpr ByteOrderMark kByteOrderMarks[] = {
    {"\xEF\xBB\xBF", "UTF-8", kDocumentUtf8BomFile, 1},
    {"\xFF\xFE", "UTF-16LE", kDocumentUtf16LeFile, 2},
    {"\xFE\xFF", "UTF-16BE", kDocumentUtf16BeFile, 2},
};

// Drops every zero unit in place and returns how many went, e.g. "a\0b\0" becomes "ab" and returns
// 2; the find avoids a rewrite when there are none.
template <typename Unit>
std::size_t RemoveZeroUnits(std::basic_string<Unit>& units) {
  if (units.find(Unit{0}) == std::basic_string<Unit>::npos) {
    return 0;
  }
  const auto kept = std::remove(units.begin(), units.end(), Unit{0});
  const auto removed = static_cast<std::size_t>(units.end() - kept);
  units.erase(kept, units.end());
  return removed;
}

void SwapBytes(std::u16string& units) {
  for (char16_t& unit : units) {
    // The shift promotes to int and the cast keeps the low 16 bits, e.g. 0x1234 gives 0x123412,
    // then 0x3412.
    unit = static_cast<char16_t>((unit << 8) | (unit >> 8));
  }
}

// One read or write of a whole document file.
class DocumentFileState {
 public:
  explicit DocumentFileState(uint32_t flags) : m_nDocFlags(flags) {}

  bool Read(std::string_view path, std::string& text);
  bool Write(std::string_view path, std::string_view text);

  // Everything but the reading and writing bits, including the byte-order-mark bits that Read set,
  // to be handed back to the caller.
  uint32_t Flags() const { return m_nDocFlags & ~kOperationFlags; }
  std::string& Report() { return m_strIOResult; }

 private:
  void AddFileError();
  void AddEntry(const ReportEntry& entry) { AddReportEntry(m_strIOResult, entry); }
  bool Close();
  bool ReadBytes(void* buffer, std::size_t bytes);
  bool WriteBytes(const void* buffer, std::size_t bytes);
  void ConvertInto(std::string_view encoding, const void* source, std::size_t units,
                   std::string& text);

  platform::FileHandle m_file;
  uint32_t m_nDocFlags;
  // Bytes of body to transfer, i.e. the file length minus the mark.
  uint64_t m_nOpFileByteLen = 0;
  uint64_t m_nFileByteLen = 0;
  // Bytes consumed so far: set to the mark's length by Read, then advanced by every ReadBytes or
  // WriteBytes.
  uint64_t m_nFileByteOffset = 0;
  // One for byte encodings and two for UTF-16, so a byte count divided by it gives text units.
  int m_nFileCharUnitSize = 1;
  // Units moved by the last ReadBytes or WriteBytes; the read and write report entries record it
  // as length.
  uint64_t m_nOpFileTextLen = 0;
  std::string m_strIOResult;
  std::string m_strEncoding;
};

// Reports the platform's last error with the first line of its message. The cut is made by whole
// characters and at most 100 bytes, e.g. a double-byte character in bytes 99 and 100 makes Next
// return 101, so the message stops at 99.
void DocumentFileState::AddFileError() {
  const uint32_t code = platform::GetLastError();
  const std::string message = platform::ErrorMessage(code);
  // The first line only, cut on a character boundary.
  const LeadBytes& lead = LeadBytes::Current();
  std::size_t end = 0;
  while (end < message.size() && message[end] != '\r' && message[end] != '\n') {
    const std::size_t next = lead.Next(message, end);
    if (next > kMessageLength) {
      break;
    }
    end = next;
  }
  AddEntry({.name = "file_error",
            .textName = "msg",
            .text = std::string_view(message).substr(0, end),
            .numberName = "n",
            .number = code});
}

bool DocumentFileState::Close() {
  // The handle is released before fclose, so it is never closed twice, and with no file open Close
  // just succeeds.
  std::FILE* file = m_file.release();
  if (file != nullptr && std::fclose(file) != 0) {
    platform::SetLastErrorFromErrno();
    AddFileError();
    return false;
  }
  return true;
}

// A short read at end of file is not a failure (ferror stays clear); the unit count then reflects
// only what arrived, and callers shrink their buffers to it.
bool DocumentFileState::ReadBytes(void* buffer, std::size_t bytes) {
  const std::size_t got = bytes == 0 ? 0 : std::fread(buffer, 1, bytes, m_file.get());
  m_nOpFileTextLen = got / static_cast<std::size_t>(m_nFileCharUnitSize);
  m_nFileByteOffset += got;
  if (got != bytes && std::ferror(m_file.get()) != 0) {
    platform::SetLastErrorFromErrno();
    AddFileError();
    return false;
  }
  return true;
}

// Unlike ReadBytes, any short write is a failure.
bool DocumentFileState::WriteBytes(const void* buffer, std::size_t bytes) {
  const std::size_t written = bytes == 0 ? 0 : std::fwrite(buffer, 1, bytes, m_file.get());
  m_nOpFileTextLen = written / static_cast<std::size_t>(m_nFileCharUnitSize);
  m_nFileByteOffset += written;
  if (written != bytes) {
    platform::SetLastErrorFromErrno();
    AddFileError();
    return false;
  }
  return true;
}

// Converts units of the given encoding into text in the system code page (the empty target name)
// and records the resulting byte length, plus a loss entry when characters could not be mapped.
void DocumentFileState::ConvertInto(std::string_view encoding, const void* source,
                                    std::size_t units, std::string& text) {
  TextConverter converter(encoding, source, units);
  converter.Convert(&text, std::string_view());
  AddEntry({.name = "converted_to",
            .textName = "encoding",
            .text = "",
            .numberName = "length",
            .number = text.size()});
  if (converter.CharactersLost()) {
    AddEntry({.name = "conversion_loss"});
  }
}

bool DocumentFileState::Read(std::string_view path, std::string& text) {
  m_file = platform::OpenFile(path, "rb");
  if (!m_file) {
    AddFileError();
    return false;
  }
  std::FILE* file = m_file.get();
  long length = -1;
  // length stays -1 when the seek fails, so the one check below catches a failed seek, a failed
  // ftell and a failed rewind alike.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    length = std::ftell(file);
  }
  if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    platform::SetLastErrorFromErrno();
    AddFileError();
    Close();
    return false;
  }
  m_nFileByteLen = static_cast<uint64_t>(length);
  // The head is the file's first 1024 bytes, or fewer; for an empty file it stays empty and fread
  // is skipped.
  std::string head(std::min<std::size_t>(m_nFileByteLen, kHeadLength), '\0');
  const std::size_t headRead = head.empty() ? 0 : std::fread(head.data(), 1, head.size(), file);
  if (headRead != head.size()) {
    platform::SetLastErrorFromErrno();
    AddFileError();
    Close();
    return false;
  }
  // 0x80 is cleared too: one flags value is handed from file to file, and a big-endian mark
  // of an earlier file must not make the next file read as UTF-16.
  m_nDocFlags &= ~(kDocumentUtf8BomFile | kDocumentUtf16LeFile | kDocumentUtf16BeFile);
  bool marked = false;
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (std::string_view(head).starts_with(mark.bytes)) {
      m_nDocFlags |= mark.flag;
      m_nFileCharUnitSize = mark.unitSize;
      m_strEncoding = mark.encoding;
      m_nFileByteOffset = mark.bytes.size();
      AddEntry({.name = "bom"});
      marked = true;
      break;
    }
  }
  if (!marked) {
    m_strEncoding = FindDeclaredEncoding(head);
    // With no mark and no declaration, a file starting with "<" is taken as UTF-8.
    if (m_strEncoding.empty() && !head.empty() && head[0] == '<') {
      m_strEncoding = "UTF-8";
    }
  }

  // For example, a file holding only a 3-byte UTF-8 mark gives 0 here and reports an empty read.
  m_nOpFileByteLen = m_nFileByteLen - m_nFileByteOffset;
  if (m_nOpFileByteLen == 0) {
    AddEntry({.name = "read",
              .textName = "encoding",
              .text = m_strEncoding,
              .numberName = "length",
              .number = 0});
    return Close();
  }
  // Reading the head moved the position, so seek back to just past the mark (or to 0 without one).
  if (std::fseek(file, static_cast<long>(m_nFileByteOffset), SEEK_SET) != 0) {
    platform::SetLastErrorFromErrno();
    AddFileError();
    Close();
    return false;
  }
  const auto transfer = static_cast<std::size_t>(m_nOpFileByteLen);
  const auto addRead = [this] {
    AddEntry({.name = "read",
              .textName = "encoding",
              .text = m_strEncoding,
              .numberName = "length",
              .number = m_nOpFileTextLen});
  };
  const auto addNullsRemoved = [this](std::size_t count) {
    if (count != 0) {
      AddEntry({.name = "nulls_removed", .numberName = "count", .number = count});
    }
  };

  bool ok = true;
  // UTF-16 body: whole 16-bit units only, e.g. 11 bytes after the mark become 5 units and 10 bytes
  // read.
  if ((m_nDocFlags & (kDocumentUtf16LeFile | kDocumentUtf16BeFile)) != 0) {
    std::u16string units(transfer / 2, u'\0');
    ok = ReadBytes(units.data(), units.size() * 2);
    if (ok) {
      units.resize(static_cast<std::size_t>(m_nOpFileTextLen));
      addRead();
      // A zero unit is zero in either byte order, so nulls can be removed before the swap.
      addNullsRemoved(RemoveZeroUnits(units));
      if ((m_nDocFlags & kDocumentUtf16BeFile) != 0) {
        SwapBytes(units);
        AddEntry({.name = "endian_swap"});
      }
      // The count passed is in 16-bit units, not bytes.
      ConvertInto("UTF-16", units.data(), units.size(), text);
    }
  } else if (m_strEncoding.empty() || !EncodingsDiffer(m_strEncoding, "")) {
    const bool detect = m_strEncoding.empty();
    // Room for the first edits, so they do not reallocate.
    text.reserve(transfer + transfer / 100);
    text.resize(transfer);
    ok = ReadBytes(text.data(), transfer);
    if (ok) {
      text.resize(static_cast<std::size_t>(m_nOpFileTextLen));
      addRead();
      addNullsRemoved(RemoveZeroUnits(text));
      if (detect) {
        // When the content passes the UTF-8 check, the "read" entry written with an empty encoding
        // is corrected to UTF-8.
        if (LooksLikeUtf8(text)) {
          m_strEncoding = "UTF-8";
          SetReportAttribute(m_strIOResult, "read", "encoding", m_strEncoding);
          const bool highBytes = std::any_of(text.begin(), text.end(), [](char ch) {
            return static_cast<unsigned char>(ch) >= 0x80;
          });
          // Only bytes at 0x80 and above need converting; pure ASCII text is kept as read.
          if (highBytes) {
            // Moved out first because ConvertInto fills text, which cannot also be its source.
            const std::string utf8 = std::move(text);
            ConvertInto(m_strEncoding, utf8.data(), utf8.size(), text);
          }
        }
        AddEntry({.name = "utf8_detection"});
      }
    } else {
      text.clear();
    }
  } else {
    std::string bytes(transfer, '\0');
    ok = ReadBytes(bytes.data(), transfer);
    if (ok) {
      bytes.resize(static_cast<std::size_t>(m_nOpFileTextLen));
      addRead();
      addNullsRemoved(RemoveZeroUnits(bytes));
      // A code page's units are bytes; UTF-16 named in a declaration counts 16-bit units.
      const bool wide = CodePageFromName(m_strEncoding) == 1200;
      // E.g. 200 bytes declared as UTF-16 are passed as 100 units; any code page is passed byte by
      // byte.
      ConvertInto(m_strEncoding, bytes.data(), wide ? bytes.size() / 2 : bytes.size(), text);
    }
  }
  // The file is closed even after a failed read, and either failure makes the result false.
  const bool closed = Close();
  return ok && closed;
}

bool DocumentFileState::Write(std::string_view path, std::string_view text) {
  m_file = platform::OpenFile(path, "wb");
  if (!m_file) {
    AddFileError();
    return false;
  }
  bool ok = true;
  bool utf16 = false;
  bool bigEndian = false;
  // A set mark flag fixes the encoding and unit size, and its bytes are written before the body.
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if ((m_nDocFlags & mark.flag) != 0) {
      m_strEncoding = mark.encoding;
      m_nFileCharUnitSize = mark.unitSize;
      utf16 = mark.unitSize == 2;
      bigEndian = mark.flag == kDocumentUtf16BeFile;
      ok = WriteBytes(mark.bytes.data(), mark.bytes.size());
      AddEntry({.name = "bom"});
      break;
    }
  }
  // With no mark flag, the text's own declaration names the encoding, or UTF-8; an empty text
  // leaves the encoding empty.
  if (m_strEncoding.empty() && !text.empty()) {
    m_strEncoding = FindDeclaredEncoding(text);
    if (m_strEncoding.empty()) {
      m_strEncoding = "UTF-8";
    }
  }
  const auto addWrite = [this] {
    AddEntry({.name = "write",
              .textName = "encoding",
              .text = m_strEncoding,
              .numberName = "length",
              .number = m_nOpFileTextLen});
  };
  const auto addConvertedFrom = [this, &text] {
    AddEntry({.name = "converted_from",
              .textName = "encoding",
              .text = "",
              .numberName = "length",
              .number = text.size()});
  };
  if (!ok) {
    Close();
    return false;
  }
  if (text.empty()) {
    m_nOpFileTextLen = 0;
    addWrite();
  } else if (utf16) {
    std::string bytes;
    // Converts from the system code page to UTF-16. A big-endian mark then swaps each unit, as
    // Read swaps big-endian input before converting it.
    TextConverter(std::string_view(), text.data(), text.size()).Convert(&bytes, "UTF-16");
    addConvertedFrom();
    if (bigEndian) {
      std::u16string units(bytes.size() / 2, u'\0');
      std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(units.data()));
      SwapBytes(units);
      bytes.assign(reinterpret_cast<const char*>(units.data()), units.size() * 2);
      AddEntry({.name = "endian_swap"});
    }
    ok = WriteBytes(bytes.data(), bytes.size());
    if (ok) {
      addWrite();
    }
  } else if (!EncodingsDiffer(m_strEncoding, "")) {
    ok = WriteBytes(text.data(), text.size());
    if (ok) {
      addWrite();
    }
  } else {
    std::string bytes;
    TextConverter converter(std::string_view(), text.data(), text.size());
    converter.Convert(&bytes, m_strEncoding);
    addConvertedFrom();
    if (converter.CharactersLost() || bytes.empty()) {
      AddEntry({.name = "conversion_loss"});
    }
    // An encoding that nothing converts to (the UTF-32 marker) would empty the file: the text
    // is written as it stands rather than lost.
    const std::string_view written = bytes.empty() ? text : std::string_view(bytes);
    ok = WriteBytes(written.data(), written.size());
    if (ok) {
      addWrite();
    }
  }
  const bool closed = Close();
  return ok && closed;
}

}  // namespace

bool ReadDocumentFile(std::string_view path, std::string& text, std::string* report,
                      uint32_t* flags) {
  // Emptied before reading and again on failure, so a caller never sees part of a file.
  text.clear();
  // The caller's flags come in with the reading bit added; Read replaces only the mark bits.
  DocumentFileState state((flags != nullptr ? *flags : 0) | kDocumentReadingFile);
  const bool ok = state.Read(path, text);
  if (!ok) {
    text.clear();
  }
  if (report != nullptr) {
    *report = std::move(state.Report());
  }
  if (flags != nullptr) {
    *flags = state.Flags();
  }
  return ok;
}

bool WriteDocumentFile(std::string_view path, std::string_view text, std::string* report,
                       uint32_t* flags) {
  DocumentFileState state((flags != nullptr ? *flags : 0) | kDocumentWritingFile);
  const bool ok = state.Write(path, text);
  if (report != nullptr) {
    *report = std::move(state.Report());
  }
  if (flags != nullptr) {
    *flags = state.Flags();
  }
  return ok;
}

bool XmlDocument::LoadFile(std::string_view path) {
  const bool read = ReadDocumentFile(path, m_strDoc, &m_strResult, &m_nDocFlags);
  // Rebuilt even after a failed read, so the index never points into the text that was.
  BuildIndex();
  // False both when the file could not be read and when the text read is not well formed.
  return read && IsDocumentWellFormed();
}

// The mark bits in m_nDocFlags, usually left there by LoadFile, choose the encoding written.
bool XmlDocument::SaveFile(std::string_view path) {
  return WriteDocumentFile(path, m_strDoc, &m_strResult, &m_nDocFlags);
}

}  // namespace support
