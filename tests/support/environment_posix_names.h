#pragma once

// setenv and unsetenv under their POSIX names for tests that also build for Windows, whose C
// runtime spells them _putenv_s (an empty value removes the variable there).
#include <cstdlib>

#if defined(_WIN32)
inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif
