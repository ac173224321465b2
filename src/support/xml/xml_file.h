#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Markup files on disk, in UTF-8, UTF-16 of either byte order or any code page, with or
// without a byte-order mark, read into and written from texts in the system code page.
namespace support {

// Reads a whole file into text (emptied first in every case). report receives the entries of
// this read; flags give and take back the byte-order-mark bits. True when the file was opened
// and read.
bool ReadDocumentFile(std::string_view path, std::string& text, std::string* report,
                      uint32_t* flags);

// Creates or empties the file and writes text in the encoding the flags' mark or the text's
// declaration names (UTF-8 when neither). True when the file was created and written.
bool WriteDocumentFile(std::string_view path, std::string_view text, std::string* report,
                       uint32_t* flags);

}  // namespace support
