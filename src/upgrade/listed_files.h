#pragma once

#include <string>

namespace upgrade {

// Deletes the files a list names, one full path a line (a trailing carriage return dropped),
// but only regular files below the folder and never through a ".." component: the list is
// outside input.
void DeleteListedFiles(const std::string& listPath, const std::string& folder);

// Whether a listed path may be deleted under that rule.
bool IsDeletableListedPath(const std::string& path, const std::string& folder);

}  // namespace upgrade
