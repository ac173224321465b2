#pragma once

// The program's string table, addressed by number.
namespace resources {

// The UTF-8 text of a string-table entry; null when absent.
const char* FindString(int id);

}  // namespace resources
