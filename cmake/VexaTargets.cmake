# Helpers that give every target of the project the same include root, warnings and output.

set(VEXA_WARNINGS -Wall -Wextra -Werror)

function(vexa_defaults target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${VEXA_WARNINGS})
endfunction()

# vexa_library(NAME <name> [SHARED|STATIC] SOURCES ... [LIBS ...])
# A shared library gets its exact file name (libQLM.so for NAME QLM).
function(vexa_library)
  cmake_parse_arguments(A "SHARED;STATIC" "NAME" "SOURCES;LIBS" ${ARGN})
  if(A_SHARED)
    add_library(${A_NAME} SHARED ${A_SOURCES})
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
  if(A_LIBS)
    target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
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
  set_target_properties(${A_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_WITH_INSTALL_RPATH OFF
    BUILD_RPATH "${VEXA_BIN_DIR};${CMAKE_BINARY_DIR}/tests")
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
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
