# The program: the GUI library (everything that talks to the toolkit), the
# executable, and the folder layout beside it that start-up reads.

file(GLOB VELOMIR_GUI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/convert/*.cpp ${CMAKE_SOURCE_DIR}/dialogs/*.cpp)
if(WIN32)
  list(FILTER VELOMIR_GUI_SOURCES EXCLUDE REGEX "(_linux\\.cpp|/app/main\\.cpp)$")
else()
  list(FILTER VELOMIR_GUI_SOURCES EXCLUDE REGEX "(_win\\.cpp|/app/main\\.cpp)$")
endif()
# The batch engine is its own toolkit-free library (convert/CMakeLists.txt).
list(FILTER VELOMIR_GUI_SOURCES EXCLUDE REGEX "/convert/batch_engine\\.cpp$")

# The version, kept in the project() line, as the program's header.
configure_file(${CMAKE_SOURCE_DIR}/app/version.hpp.in ${CMAKE_BINARY_DIR}/generated/version.hpp @ONLY)

add_library(velomir_gui_lib STATIC ${VELOMIR_GUI_SOURCES})
target_include_directories(velomir_gui_lib PUBLIC ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/convert
  ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(velomir_gui_lib PUBLIC velomir_engine PkgConfig::TCLTK Threads::Threads)
if(NOT WIN32)
  target_link_libraries(velomir_gui_lib PUBLIC PkgConfig::X11)
endif()
if(VELOMIR_WITH_DND)
  target_compile_definitions(velomir_gui_lib PUBLIC VELOMIR_WITH_DND)
endif()

add_executable(velomir_gui ${CMAKE_SOURCE_DIR}/app/main.cpp)
target_link_libraries(velomir_gui PRIVATE velomir_gui_lib)

# Windows: GUI subsystem, resources, its own folder layout and tests.
if(WIN32)
  include(${CMAKE_SOURCE_DIR}/cmake/windows.cmake)
  return()
endif()

# What start-up reads beside the executable: copies of the system's Tcl and
# Tk script libraries, the tkdnd package, and the window icon.
find_path(VELOMIR_TCL_SCRIPTS init.tcl PATHS /usr/share/tcltk/tcl8.6 /usr/lib/tcl8.6 /usr/share/tcl8.6 NO_DEFAULT_PATH REQUIRED)
find_path(VELOMIR_TK_SCRIPTS tk.tcl PATHS /usr/share/tcltk/tk8.6 /usr/lib/tk8.6 /usr/share/tk8.6 NO_DEFAULT_PATH REQUIRED)
find_path(VELOMIR_TKDND_DIR pkgIndex.tcl PATHS /usr/lib/tkdnd2.6 /usr/lib/tcltk/tkdnd2.6 /usr/lib/x86_64-linux-gnu/tkdnd2.6 NO_DEFAULT_PATH)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
  set(VELOMIR_DND_PLATFORM linux-arm64)
else()
  set(VELOMIR_DND_PLATFORM linux-x64)
endif()

set(VELOMIR_BIN ${CMAKE_BINARY_DIR}/bin)
set(VELOMIR_LAYOUT_STAMP ${CMAKE_BINARY_DIR}/layout.stamp)
set(VELOMIR_LAYOUT_COMMANDS
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VELOMIR_BIN}/tcl ${VELOMIR_BIN}/tk ${VELOMIR_BIN}/dnd
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELOMIR_TCL_SCRIPTS} ${VELOMIR_BIN}/tcl
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELOMIR_TK_SCRIPTS} ${VELOMIR_BIN}/tk
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/app.ico ${VELOMIR_BIN}/app.ico)
if(VELOMIR_WITH_DND)
  if(NOT VELOMIR_TKDND_DIR)
    message(FATAL_ERROR "tkdnd is not installed (Debian package tkdnd); configure with -DVELOMIR_WITH_DND=OFF to build without drops")
  endif()
  list(APPEND VELOMIR_LAYOUT_COMMANDS
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELOMIR_TKDND_DIR} ${VELOMIR_BIN}/dnd/tkdnd/${VELOMIR_DND_PLATFORM})
endif()
add_custom_command(OUTPUT ${VELOMIR_LAYOUT_STAMP}
  ${VELOMIR_LAYOUT_COMMANDS}
  COMMAND ${CMAKE_COMMAND} -E touch ${VELOMIR_LAYOUT_STAMP}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/app.ico
  COMMENT "Laying out tcl/, tk/, dnd/ and app.ico beside the executable")
add_custom_target(velomir_layout ALL DEPENDS ${VELOMIR_LAYOUT_STAMP})
add_dependencies(velomir_gui velomir_layout)
