# jsoncpp as the target vestra_jsoncpp. On Linux it is Debian's library; for Windows it is built
# from Debian's own source package, which scripts/install-deps.sh fetches into VESTRA_DEPS_DIR.
if(NOT WIN32)
  pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET GLOBAL jsoncpp)
  add_library(vestra_jsoncpp INTERFACE)
  target_link_libraries(vestra_jsoncpp INTERFACE PkgConfig::JSONCPP)
  return()
endif()

set(VESTRA_DEPS_DIR "${CMAKE_SOURCE_DIR}/build/windows-deps" CACHE PATH
    "Where scripts/install-deps.sh puts the sources the Windows build compiles")
file(GLOB jsoncpp_roots LIST_DIRECTORIES true "${VESTRA_DEPS_DIR}/libjsoncpp-*")
list(FILTER jsoncpp_roots INCLUDE REGEX "/libjsoncpp-[0-9][^/]*$")
if(NOT jsoncpp_roots)
  message(FATAL_ERROR "No jsoncpp sources in ${VESTRA_DEPS_DIR}: run scripts/install-deps.sh")
endif()
list(GET jsoncpp_roots 0 jsoncpp_root)
add_library(vestra_jsoncpp STATIC "${jsoncpp_root}/src/lib_json/json_reader.cpp"
                                  "${jsoncpp_root}/src/lib_json/json_value.cpp"
                                  "${jsoncpp_root}/src/lib_json/json_writer.cpp")
target_include_directories(vestra_jsoncpp SYSTEM PUBLIC "${jsoncpp_root}/include")
target_include_directories(vestra_jsoncpp PRIVATE "${jsoncpp_root}/src/lib_json")
set_target_properties(vestra_jsoncpp PROPERTIES CXX_STANDARD 17)
