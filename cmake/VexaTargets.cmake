# Helpers that give every target of the project the same include root, warnings and output.

set(VEXA_WARNINGS -Wall -Wextra -Werror)

# The everyday build (RelWithDebInfo) keeps line tables only: backtraces and crash reports
# still name file and line, and the build costs markedly less than with full debug
# information. So does the sanitizer build, whose reports need no more. A plain Debug build
# keeps it whole.
if(VEXA_SANITIZE)
  set(VEXA_DEBUG_INFO -g1)
else()
  set(VEXA_DEBUG_INFO $<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

function(vexa_defaults target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${VEXA_WARNINGS} ${VEXA_DEBUG_INFO})
endfunction()

# The suite's version note (platform/base/file_version.h), made once from the project's version.
set(VEXA_VERSION_NOTE_SOURCE ${CMAKE_BINARY_DIR}/generated/file_version_note.c)
configure_file(${CMAKE_CURRENT_LIST_DIR}/file_version_note.c.in ${VEXA_VERSION_NOTE_SOURCE} @ONLY)

# Links the version note into a program or shared library (never into a static library, whose
# users carry their own).
function(vexa_version_note target)
  target_sources(${target} PRIVATE ${VEXA_VERSION_NOTE_SOURCE})
  # A plain C source: the C++ precompiled headers are not for it.
  set_source_files_properties(${VEXA_VERSION_NOTE_SOURCE} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Precompiled headers. Most of a source's compile goes into the standard library's and Qt's
# headers that it reads; a target with a few sources or more reads them once, from a header
# precompiled for it. Clang also keeps the template instances there, in a file a fifth the
# size of g++'s: with g++ the header pays off only from more sources on.
set(VEXA_PRECOMPILED_STD <algorithm> <atomic> <chrono> <cstdint> <cstring> <filesystem>
  <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view> <thread>
  <unordered_map> <vector>)
set(VEXA_PRECOMPILED_QT <QImage> <QObject> <QPointer> <QString> <QTimer> <QWidget>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(VEXA_PRECOMPILE_MIN_SOURCES 4)
else()
  set(VEXA_PRECOMPILE_MIN_SOURCES 8)
endif()
# Libraries whose users see Qt's headers; every library that links one of them (or Qt) joins.
set_property(GLOBAL PROPERTY VEXA_QT_TARGETS vexa_ui vexa_ui_test_main vexa_web_test_main
  vexa_app_ui qorvel)

# Sets `out` to whether a target that links `libs` sees Qt's headers.
function(vexa_links_qt libs out)
  get_property(qt_targets GLOBAL PROPERTY VEXA_QT_TARGETS)
  set(result OFF)
  foreach(lib IN LISTS libs)
    if(lib MATCHES "^Qt6::" OR lib IN_LIST qt_targets)
      set(result ON)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# vexa_precompile(<target> "<libs>" [headers ...]): the precompiled header of a target with
# enough sources: the standard library's headers, Qt's where the target sees Qt, and the
# further headers given.
function(vexa_precompile target libs)
  vexa_links_qt("${libs}" uses_qt)
  if(uses_qt)
    set_property(GLOBAL APPEND PROPERTY VEXA_QT_TARGETS ${target})
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources source_count)
  if(source_count LESS VEXA_PRECOMPILE_MIN_SOURCES)
    return()
  endif()
  set(headers ${VEXA_PRECOMPILED_STD} ${ARGN})
  if(uses_qt)
    list(APPEND headers ${VEXA_PRECOMPILED_QT})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# vexa_library(NAME <name> [SHARED|STATIC] SOURCES ... [LIBS ...])
# A shared library gets its exact file name (libQLM.so for NAME QLM).
function(vexa_library)
  cmake_parse_arguments(A "SHARED;STATIC" "NAME" "SOURCES;LIBS" ${ARGN})
  if(A_SHARED)
    add_library(${A_NAME} SHARED ${A_SOURCES})
    vexa_version_note(${A_NAME})
    if(NOT VEXA_SANITIZE)
      # Sanitizer runtimes live in the program, so only plain builds can insist on this.
      target_link_options(${A_NAME} PRIVATE -Wl,--no-undefined)
    endif()
  else()
    add_library(${A_NAME} STATIC ${A_SOURCES})
  endif()
  vexa_defaults(${A_NAME})
  if(A_LIBS)
    target_link_libraries(${A_NAME} PUBLIC ${A_LIBS})
  endif()
  vexa_precompile(${A_NAME} "${A_LIBS}")
endfunction()

# vexa_program(NAME <name> SOURCES ... [LIBS ...])
function(vexa_program)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  vexa_defaults(${A_NAME})
  vexa_version_note(${A_NAME})
  if(A_LIBS)
    target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  endif()
endfunction()

# Test programs are built for the test run, not for speed or a debugger: without
# optimisation, with line tables only, and with the GoogleTest headers (and, for a test
# program of the windows with several sources, Qt's headers) read once per program from a
# precompiled header instead of once per source. The libraries they test keep the build
# type's flags. This holds the test command's build cost down as the suite grows.
set(VEXA_TEST_COMPILE_OPTIONS -O0 -g1)

function(vexa_test_build_settings target libs sources)
  target_compile_options(${target} PRIVATE ${VEXA_TEST_COMPILE_OPTIONS})
  list(LENGTH sources source_count)
  # A precompiled header costs a compile of its own: worth it from two sources on.
  if(source_count LESS 2)
    return()
  endif()
  set(headers ${VEXA_PRECOMPILED_STD} <gtest/gtest.h> <gmock/gmock.h>)
  vexa_links_qt("${libs}" uses_qt)
  if(uses_qt AND source_count GREATER_EQUAL VEXA_PRECOMPILE_MIN_SOURCES)
    list(APPEND headers ${VEXA_PRECOMPILED_QT})
    # Every source sees Qt's headers now: its keyword macros (signals, slots, emit) would
    # rewrite plain names of a test that never asked for Qt.
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
    if("Qt6::Test" IN_LIST libs)
      list(APPEND headers <QTest>)
    endif()
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# What the sanitizers need in every test's environment, and in the programs a test starts:
# a finding ends the process with a report (file and line from the line tables), and
# LeakSanitizer leaves out the leaks listed as not ours (those of Qt, Qt WebEngine, the font
# and desktop libraries under them). Qt WebEngine's Chromium deletes some of its own objects
# through a base of another size, which AddressSanitizer's new-delete-type-mismatch check
# would stop every browser test on; that one check is off. Qt WebEngine's helper processes
# are not instrumented: they take no part in these settings.
if(VEXA_SANITIZE)
  set(VEXA_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:new_delete_type_mismatch=0"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan-suppressions.txt:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
else()
  set(VEXA_SANITIZER_ENVIRONMENT "")
endif()

# vexa_gtest(NAME <name> SOURCES ... [LIBS ...] [LABELS ...] [ENV ...])
# One test executable, registered with CTest as one test. Test binaries live apart
# from the deliverables in build/tests and find the libraries in build/bin.
function(vexa_gtest)
  cmake_parse_arguments(A "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT VEXA_BUILD_TESTS)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  vexa_defaults(${A_NAME})
  # Test programs are built programs of the suite too: they read their own version.
  vexa_version_note(${A_NAME})
  set_target_properties(${A_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_WITH_INSTALL_RPATH OFF
    BUILD_RPATH "${VEXA_BIN_DIR};${CMAKE_BINARY_DIR}/tests")
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  vexa_test_build_settings(${A_NAME} "${A_LIBS}" "${A_SOURCES}")
  add_test(NAME ${A_NAME} COMMAND ${A_NAME})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(VEXA_SANITIZE)
    # Instrumented code runs several times slower; the limit stays a backstop.
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 3")
  endif()
  set(sanitizer_environment ${VEXA_SANITIZER_ENVIRONMENT})
  if(VEXA_SANITIZE AND "x11" IN_LIST A_LABELS)
    # On a real X server the graphics and desktop libraries load modules and unload them at
    # exit: what those keep has no module name left for a suppression to match. The X11
    # stage's tests run without the leak check (every other check stays); the code they
    # drive is leak-checked in the offscreen tests.
    list(TRANSFORM sanitizer_environment REPLACE "detect_leaks=1" "detect_leaks=0")
  endif()
  set_tests_properties(${A_NAME} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "VEXA_BIN_DIR=${VEXA_BIN_DIR};VEXA_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen;${sanitizer_environment};${A_ENV}")
  if(A_LABELS)
    set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# vexa_fuzz(NAME <name> SOURCES ... [LIBS ...] CORPUS <dir>)
# A libFuzzer target; CTest replays its committed seed corpus as a regression test.
function(vexa_fuzz)
  cmake_parse_arguments(A "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT VEXA_FUZZ)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  vexa_defaults(${A_NAME})
  set_target_properties(${A_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
    BUILD_WITH_INSTALL_RPATH OFF
    BUILD_RPATH "${VEXA_BIN_DIR}")
  target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  if(VEXA_BUILD_TESTS)
    add_test(NAME ${A_NAME}_corpus COMMAND ${A_NAME} -runs=0 ${A_CORPUS})
    set_tests_properties(${A_NAME}_corpus PROPERTIES TIMEOUT 120 LABELS fuzz
      ENVIRONMENT "${VEXA_SANITIZER_ENVIRONMENT}")
  endif()
endfunction()

# vexa_bench(NAME <name> SOURCES ... [LIBS ...]): a Google Benchmark program in build/bench.
function(vexa_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  vexa_defaults(${A_NAME})
  set_target_properties(${A_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    BUILD_WITH_INSTALL_RPATH OFF
    BUILD_RPATH "${VEXA_BIN_DIR}")
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} benchmark::benchmark)
endfunction()

# The buildsystem targets of a folder and the folders below it.
function(vexa_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    vexa_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# One target that builds every program and library but those of the tests (their folders
# and testsupport/), benchmarks and fuzz targets. Custom steps (skins, settings, APK files)
# join through the programs and libraries that depend on them.
function(vexa_add_programs_target)
  vexa_targets_below(${PROJECT_SOURCE_DIR} targets)
  add_custom_target(vexa_programs)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY" OR excluded OR
       folder MATCHES "(^|/)(tests|testsupport|bench|fuzz)(/|$)")
      continue()
    endif()
    add_dependencies(vexa_programs ${target})
  endforeach()
endfunction()
