# Helpers that give every target of the project the same include root, warnings and output.

set(VEXA_WARNINGS -Wall -Wextra -Werror)

# The everyday build (RelWithDebInfo) keeps line tables only: backtraces and crash reports
# still name file and line, and the build costs markedly less than with full debug
# information. A Debug build keeps it whole.
set(VEXA_DEBUG_INFO $<$<CONFIG:RelWithDebInfo>:-g1>)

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
  # A plain C source: the C++ precompiled headers of test programs are not for it.
  set_source_files_properties(${VEXA_VERSION_NOTE_SOURCE} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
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
# program of the windows with several sources, the Qt Widgets headers) read once per
# program from a precompiled header instead of once per source. The libraries they test
# keep the build type's flags. This holds the test command's build cost down as the suite
# grows.
set(VEXA_TEST_COMPILE_OPTIONS -O0 -g1)
# Libraries whose users see Qt's headers.
set(VEXA_QT_LIBS vexa_ui vexa_ui_test_main vexa_app_ui vexa_shell vexa_messages qorvel)

function(vexa_test_build_settings target libs sources)
  target_compile_options(${target} PRIVATE ${VEXA_TEST_COMPILE_OPTIONS})
  set(headers <gtest/gtest.h> <gmock/gmock.h>)
  list(LENGTH sources source_count)
  set(uses_qt OFF)
  foreach(lib IN LISTS libs)
    if(lib MATCHES "^Qt6::" OR lib IN_LIST VEXA_QT_LIBS)
      set(uses_qt ON)
    endif()
  endforeach()
  # A precompiled header costs a compile of its own: worth it from a few sources on.
  if(uses_qt AND source_count GREATER_EQUAL 4)
    list(APPEND headers <QtWidgets>)
    # Every source sees Qt's headers now: its keyword macros (signals, slots, emit) would
    # rewrite plain names of a test that never asked for Qt.
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
    if("Qt6::Test" IN_LIST libs)
      list(APPEND headers <QTest>)
    endif()
  endif()
  if(source_count GREATER_EQUAL 2)
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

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
  set_tests_properties(${A_NAME} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "VEXA_BIN_DIR=${VEXA_BIN_DIR};VEXA_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen;${A_ENV}")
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
    set_tests_properties(${A_NAME}_corpus PROPERTIES TIMEOUT 120 LABELS fuzz)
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
