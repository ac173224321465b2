# Compiler warnings, sanitizers and the helpers every layer, test, fuzzer and benchmark uses.

set(VESTRA_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
                         -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
if(WIN32)
  # mingw-w64's GCC 12 reports std::string's own copies as overlapping at -O2 (GCC bug 105329).
  list(APPEND VESTRA_WARNING_FLAGS -Wno-restrict)
endif()
if(VESTRA_WARNINGS_AS_ERRORS)
  list(APPEND VESTRA_WARNING_FLAGS -Werror)
endif()

if(VESTRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VESTRA_BUILD_FUZZ)
  # Libraries get coverage instrumentation; only the fuzz targets link the libFuzzer driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

set(VESTRA_FUZZ_SECONDS 20 CACHE STRING "How long CTest runs each fuzz target")

# Every library of a layer: one static library named after its folder.
define_property(GLOBAL PROPERTY VESTRA_LIBRARIES BRIEF_DOCS "layer libraries" FULL_DOCS "layer libraries")

function(vestra_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE ${VESTRA_WARNING_FLAGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY VESTRA_LIBRARIES ${name})
endfunction()

# A GoogleTest executable whose tests carry one label (and any further test PROPERTIES).
function(vestra_add_test_suite name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPENDS;PROPERTIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VESTRA_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} vestra_test_support GTest::gtest GTest::gmock
                                        GTest::gtest_main)
  set(discovery_mode POST_BUILD)
  if(WIN32)
    # The Windows build's tests run under Wine; listing them is left to the test run, so that
    # building does not start Wine once per suite.
    set(discovery_mode PRE_TEST)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE ${discovery_mode}
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES}
               ENVIRONMENT "VESTRA_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp"
               ENVIRONMENT_MODIFICATION "VESTRA_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# A libFuzzer target; CTest runs it for VESTRA_FUZZ_SECONDS under the label "fuzz". SEEDS names
# a folder of the repository with inputs that were once slow: "<name>_seeds" runs each of them
# once under the same per-input time-out, so that a return of the slowness fails. They stay out
# of the fuzzing corpus, where their size would become the length of every mutated input.
function(vestra_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VESTRA_WARNING_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  set(corpus "${CMAKE_BINARY_DIR}/fuzz-corpus/${name}")
  file(MAKE_DIRECTORY "${corpus}")
  # Each run gets its own working folder: targets keep scratch files below it, and the corpus
  # run and the seed run of one target may run at the same time.
  set(work "${CMAKE_BINARY_DIR}/fuzz-work/${name}")
  file(MAKE_DIRECTORY "${work}" "${work}-seeds")
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${VESTRA_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
                   -print_final_stats=1 "${corpus}"
           WORKING_DIRECTORY "${work}")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  if(ARG_SEEDS)
    file(GLOB seeds CONFIGURE_DEPENDS "${ARG_SEEDS}/*")
    add_test(NAME ${name}_seeds COMMAND ${name} -timeout=10 -rss_limit_mb=2048 ${seeds}
             WORKING_DIRECTORY "${work}-seeds")
    set_tests_properties(${name}_seeds PROPERTIES LABELS fuzz TIMEOUT 600)
  endif()
endfunction()

# One test executable per *_test.cpp of the calling folder, named <label>_<stem>, so that a
# suite builds and runs on its own.
# POSIX_ONLY names the suites that test a POSIX backend's own workings and are not built for
# Windows (each says why in its file).
function(vestra_add_test_folder)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "DEPENDS;POSIX_ONLY" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(WIN32)
    foreach(excluded ${ARG_POSIX_ONLY})
      list(REMOVE_ITEM test_sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
    endforeach()
  endif()
  foreach(source ${test_sources})
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    vestra_add_test_suite(${ARG_LABEL}_${stem} LABEL ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                          SOURCES ${source} DEPENDS ${ARG_DEPENDS})
  endforeach()
endfunction()

# Drops the files of the other platform's backends from a source list: *_win32.cpp on Linux,
# *_posix.cpp and *_x11.cpp on Windows.
macro(vestra_filter_backends list_name)
  if(WIN32)
    list(FILTER ${list_name} EXCLUDE REGEX "_(posix|x11)\\.cpp$")
  else()
    list(FILTER ${list_name} EXCLUDE REGEX "_win32\\.cpp$")
  endif()
endmacro()

# A layer library whose sources are every .cpp of its folder except other backends' files and
# those named in EXCLUDE.
function(vestra_add_layer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  vestra_filter_backends(sources)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  vestra_add_library(${name} SOURCES ${sources} DEPENDS ${ARG_DEPENDS})
endfunction()
