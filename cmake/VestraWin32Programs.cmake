# Small Win32 programs that the Linux build carries: the window question our Linux programs ask
# inside a Wine prefix, and the Win32 stand-ins of the game that the tests run under Wine. They
# are built with mingw-w64 when it is installed; without it the Linux build goes on without them
# (and the game is then looked for among native windows only).
find_program(VESTRA_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(VESTRA_WINE wine)

# One single-source Win32 program, statically linked so that it needs nothing beside it.
function(vestra_add_win32_program name)
  cmake_parse_arguments(ARG "" "SOURCE;OUTPUT" "" ${ARGN})
  add_custom_command(
    OUTPUT "${ARG_OUTPUT}"
    COMMAND "${VESTRA_MINGW_CXX}" -std=c++17 -municode -O2 -static -Wall -Wextra -Werror
            -o "${ARG_OUTPUT}" "${ARG_SOURCE}" -luser32
    DEPENDS "${ARG_SOURCE}"
    COMMENT "Building Win32 program ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS "${ARG_OUTPUT}")
endfunction()
