# brontal_add_test(NAME SOURCES... [LIBS libs...] [GUI] [LONG])
# One GoogleTest runner per module; GUI runners carry the `gui` label and run under Xvfb.
# LONG: the runner holds some of the suite's longest tests. A fresh build folder has
# no record of test times, so ctest would start them in the order they were added,
# and a long one started last runs alone while the other cores wait; these start first.
# (A test added by hand among the longest takes the same COST.)
set(BRONTAL_LONG_TEST_COST 100)
if(BRONTAL_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# How every test file compiles (also the owner of the tests' precompiled header).
function(brontal_test_compile_settings name)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  # Test bodies are thin drivers of the optimised libraries: optimising their
  # macro-heavy code more than doubled the build time and bought nothing, and
  # line tables name a failure's place at a ninth less compile time than full
  # debug information (a Debug build keeps it whole).
  target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0 -g1>)
  # No fuzz target links a test, so the tests go without libFuzzer's coverage
  # (about a tenth of their compile time in the sanitized build).
  if(BRONTAL_FUZZ_TARGETS)
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link -Wno-unused-command-line-argument)
  endif()
  # Tests that cannot run under AddressSanitizer (limits on address space or
  # resident memory) look for the macro gcc defines; clang 14 tells it only
  # through __has_feature.
  if(BRONTAL_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_definitions(${name} PRIVATE __SANITIZE_ADDRESS__=1)
  endif()
  # The folders a test reads come from one small library of this build folder
  # (tests/support/TestPaths.h), so no test's object holds a path of this clone.
  if(NOT TARGET brontal_test_paths)
    add_library(brontal_test_paths STATIC ${CMAKE_SOURCE_DIR}/tests/support/TestPaths.cpp)
    target_include_directories(brontal_test_paths PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    target_compile_definitions(brontal_test_paths PRIVATE
      BRONTAL_TEST_SOURCE_ROOT="${CMAKE_SOURCE_DIR}"
      BRONTAL_TEST_OUTSIDE_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/outside"
      BRONTAL_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  endif()
  target_link_libraries(${name} PRIVATE brontal_test_paths)
  # The windows on a test's display, read over X (tests/support/WindowTitles.h).
  if(NOT TARGET brontal_test_windows)
    find_package(X11 REQUIRED)
    add_library(brontal_test_windows STATIC ${CMAKE_SOURCE_DIR}/tests/support/WindowTitles.cpp)
    target_link_libraries(brontal_test_windows PRIVATE X11::X11)
  endif()
  target_link_libraries(${name} PRIVATE brontal_test_windows)
endfunction()

function(brontal_add_test name)
  if(NOT BRONTAL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI;LONG" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  brontal_test_compile_settings(${name})
  set_property(GLOBAL APPEND PROPERTY BRONTAL_TEST_TARGETS ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Tests never touch the user's real settings, autostart or data folders: every
  # run of the runner goes through env with private folders.
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  set(properties)
  if(T_LONG)
    list(APPEND properties COST ${BRONTAL_LONG_TEST_COST})
  endif()
  if(T_GUI)
    # Each GUI test on its own display with its own folders (own-display says why).
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "${CMAKE_SOURCE_DIR}/tests/support/own-display;${home}")
    # GUI tests reach the toolkit's own widgets through its headers.
    target_link_libraries(${name} PRIVATE PkgConfig::GTK3)
    list(APPEND properties LABELS gui)
  else()
    file(MAKE_DIRECTORY ${home}/config ${home}/data ${home}/hive ${home}/cache ${home}/runtime)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "env;BRONTAL_HIVE_DIR=${home}/hive;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/runtime")
  endif()
  if(properties)
    set(properties PROPERTIES ${properties})
  endif()
  gtest_discover_tests(${name} ${properties} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}.")
endfunction()

# brontal_preloaded_shim(TARGET): a library the tests preload into a program. It
# comes ahead of the program's sanitizer runtime, so it carries none, nor the
# fuzzers' coverage (whose list then names nothing of it).
function(brontal_preloaded_shim target)
  target_compile_options(${target} PRIVATE -fno-sanitize=all
    $<$<CXX_COMPILER_ID:Clang>:-Wno-unused-command-line-argument>)
  target_link_options(${target} PRIVATE -fno-sanitize=all)
endfunction()

# brontal_add_fuzz_target(NAME SOURCES... [LIBS libs...] [INCLUDES dirs...])
# A libFuzzer program, built in the sanitized build by clang beside the tests, so
# fuzzing needs no build of its own (scripts/fuzz runs them).
if(BRONTAL_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(BRONTAL_FUZZ_TARGETS ON)
else()
  set(BRONTAL_FUZZ_TARGETS OFF)
endif()

function(brontal_add_fuzz_target name)
  if(NOT BRONTAL_FUZZ_TARGETS)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${F_SOURCES} ${F_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${F_INCLUDES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
