# windows.cmake -- the Windows build (mingw-w64, cmake/mingw-w64-x86_64.cmake):
# the GUI-subsystem executable with its resources, the folder laid out beside
# it, and the test programs that run under Wine.  Included by gui.cmake.
#
# VELOMIR_WIN_PREFIX is the folder scripts/windows/build.sh installed the
# Windows libraries into; VELOMIR_TKDND_WIN_DIR, with the drop layer, the
# tkdnd package folder for win-x64 (its Tcl scripts, pkgIndex.tcl and DLL).

enable_language(RC)

# No console window; the icon, the manifest and the version resource, with
# the project's version written into them (cmake/resources.cmake).
set(VELOMIR_RESOURCES_OUT ${CMAKE_BINARY_DIR}/resources)
include(${CMAKE_SOURCE_DIR}/cmake/resources.cmake)
set_target_properties(velomir_gui PROPERTIES WIN32_EXECUTABLE ON)
target_sources(velomir_gui PRIVATE ${VELOMIR_RESOURCES_OUT}/velomir.rc)
set_source_files_properties(${VELOMIR_RESOURCES_OUT}/velomir.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/app.ico;${VELOMIR_RESOURCES_OUT}/velomir.manifest")

# What start-up reads beside the executable, and the DLLs it loads: Tcl and
# Tk (with their script libraries) and the mingw-w64 runtime.
set(VELOMIR_BIN ${CMAKE_BINARY_DIR}/bin)
find_path(VELOMIR_WIN_TCL_SCRIPTS init.tcl PATHS ${VELOMIR_WIN_PREFIX}/lib/tcl8.6 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(VELOMIR_WIN_TK_SCRIPTS tk.tcl PATHS ${VELOMIR_WIN_PREFIX}/lib/tk8.6 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(VELOMIR_WIN_DLLS ${VELOMIR_WIN_PREFIX}/bin/tcl86.dll ${VELOMIR_WIN_PREFIX}/bin/tk86.dll)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "the mingw-w64 runtime has no ${dll}")
  endif()
  list(APPEND VELOMIR_WIN_DLLS ${found})
endforeach()
foreach(dll ${VELOMIR_WIN_DLLS})
  if(NOT EXISTS ${dll})
    message(FATAL_ERROR "missing ${dll}: run scripts/windows/build.sh")
  endif()
endforeach()

set(VELOMIR_LAYOUT_STAMP ${CMAKE_BINARY_DIR}/layout.stamp)
set(VELOMIR_LAYOUT_COMMANDS
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VELOMIR_BIN}/tcl ${VELOMIR_BIN}/tk ${VELOMIR_BIN}/dnd
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELOMIR_WIN_TCL_SCRIPTS} ${VELOMIR_BIN}/tcl
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELOMIR_WIN_TK_SCRIPTS} ${VELOMIR_BIN}/tk
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELOMIR_WIN_DLLS} ${VELOMIR_BIN}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/app.ico ${VELOMIR_BIN}/app.ico)
if(VELOMIR_WITH_DND)
  if(NOT VELOMIR_TKDND_WIN_DIR OR NOT EXISTS ${VELOMIR_TKDND_WIN_DIR}/pkgIndex.tcl)
    message(FATAL_ERROR "set VELOMIR_TKDND_WIN_DIR to tkdnd's win-x64 package folder, or configure with -DVELOMIR_WITH_DND=OFF")
  endif()
  list(APPEND VELOMIR_LAYOUT_COMMANDS
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELOMIR_TKDND_WIN_DIR} ${VELOMIR_BIN}/dnd/tkdnd/win-x64)
endif()
add_custom_command(OUTPUT ${VELOMIR_LAYOUT_STAMP}
  ${VELOMIR_LAYOUT_COMMANDS}
  COMMAND ${CMAKE_COMMAND} -E touch ${VELOMIR_LAYOUT_STAMP}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/app.ico ${VELOMIR_WIN_DLLS}
  COMMENT "Laying out tcl/, tk/, dnd/, the DLLs and app.ico beside the executable")
add_custom_target(velomir_layout ALL DEPENDS ${VELOMIR_LAYOUT_STAMP})
add_dependencies(velomir_gui velomir_layout)

add_custom_target(velomir_windows ALL)
add_dependencies(velomir_windows velomir_gui velomir_layout)

if(NOT VELOMIR_BUILD_TESTS)
  return()
endif()

# ---- Tests under Wine ------------------------------------------------------
# The core tests whose sources build for Windows as they are (not yet:
# pngsuite_test.cpp, which hands path::c_str() to a char* API; paths_test.cpp,
# find_pngs_test.cpp and files_test.cpp, which use POSIX calls), on a test kit
# whose temporary folders are made with the Windows API
# (tests/windows/temp_dir_win.cpp), the Windows-only tests of tests/windows/,
# and the program driven through the GUI under Wine (velomir_gui_smoke).  Each
# case runs in its own Wine process (CMAKE_CROSSCOMPILING_EMULATOR); cases are
# listed when ctest runs, so building needs no Wine.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)

set(core_tests ${CMAKE_SOURCE_DIR}/tests/core)
set(win_tests ${CMAKE_SOURCE_DIR}/tests/windows)
add_library(velomir_core_testkit STATIC
  ${core_tests}/support/png_builder.cpp
  ${core_tests}/support/png_oracle.c
  ${win_tests}/temp_dir_win.cpp)
target_include_directories(velomir_core_testkit PUBLIC ${core_tests})
target_link_libraries(velomir_core_testkit PUBLIC velomir_core GTest::gtest PkgConfig::ZLIB PkgConfig::LIBPNG)
# The reference tools are Linux programs: the cases that call them are
# skipped here; scripts/windows/test.sh compares the Windows output with the
# Linux build's instead.
target_compile_definitions(velomir_core_testkit PUBLIC
  VELOMIR_TESTDATA="${VELOMIR_TESTDATA}" VELOMIR_CWEBP="" VELOMIR_WEBPMUX="")

function(velomir_windows_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE velomir_core_testkit GTest::gtest_main)
  add_dependencies(${name} velomir_layout)
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS windows TIMEOUT 300)
  add_dependencies(velomir_windows ${name})
endfunction()

velomir_windows_test(win_core_texts_test ${core_tests}/texts_test.cpp)
velomir_windows_test(win_core_name_text_test ${core_tests}/name_text_test.cpp)
velomir_windows_test(win_core_png_test ${core_tests}/png_reader_test.cpp)
velomir_windows_test(win_core_jpeg_test ${core_tests}/jpeg_reader_test.cpp)
target_link_libraries(win_core_jpeg_test PRIVATE PkgConfig::JPEG)
velomir_windows_test(win_core_webp_test ${core_tests}/webp_writer_test.cpp)
target_link_libraries(win_core_webp_test PRIVATE PkgConfig::WEBP)
velomir_windows_test(win_batch_engine_test ${core_tests}/batch_engine_test.cpp)
target_link_libraries(win_batch_engine_test PRIVATE velomir_engine)
velomir_windows_test(win_paths_test ${win_tests}/win_paths_test.cpp)
velomir_windows_test(win_files_test ${win_tests}/win_files_test.cpp)
velomir_windows_test(win_platform_test ${win_tests}/win_platform_test.cpp
  ${CMAKE_SOURCE_DIR}/app/platform_win.cpp)
target_include_directories(win_platform_test PRIVATE ${CMAKE_SOURCE_DIR}/app)

# The program driven through its GUI (tests/windows/gui_smoke.cpp; the Linux
# build has the same tool, for scripts/windows/test.sh to compare the two).
add_executable(velomir_gui_smoke ${win_tests}/gui_smoke.cpp)
target_link_libraries(velomir_gui_smoke PRIVATE velomir_gui_lib)
add_dependencies(velomir_gui_smoke velomir_layout)
add_dependencies(velomir_windows velomir_gui_smoke)

# A console program that finds the main window through user32 and closes it
# as the close box does (scripts/windows/test.sh, beside velomir_gui.exe).
add_executable(window_probe ${win_tests}/window_probe.cpp)
add_dependencies(velomir_windows window_probe)
