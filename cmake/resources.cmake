# resources.cmake -- writes the Windows resource script and manifest of
# velomir_gui.exe, with the project's version, into VELOMIR_RESOURCES_OUT.
#
# The version is written once, in the project() line of CMakeLists.txt.
# Included by windows.cmake, where PROJECT_VERSION holds it; run on its own
# (scripts/check_windows.sh):
#   cmake -DVELOMIR_RESOURCES_OUT=<folder> -P cmake/resources.cmake
# it reads the version from that line.  Either way the files come out as
# <folder>/velomir.rc and <folder>/velomir.manifest.

get_filename_component(velomir_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
if(PROJECT_VERSION)
  set(velomir_version ${PROJECT_VERSION})
else()
  file(STRINGS ${velomir_root}/CMakeLists.txt velomir_project REGEX "^project\\(velomir VERSION ")
  string(REGEX MATCH "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)" velomir_version "${velomir_project}")
  set(velomir_version ${CMAKE_MATCH_1})
endif()
if(NOT velomir_version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "no three-part version in the project() line of CMakeLists.txt")
endif()
if(NOT VELOMIR_RESOURCES_OUT)
  message(FATAL_ERROR "set VELOMIR_RESOURCES_OUT to the folder the resource files go to")
endif()

# Windows writes versions in four fields: 1.3.2 is 1.3.2.0 (1,3,2,0).
set(VELOMIR_VERSION_DOTTED ${velomir_version}.0)
string(REPLACE "." "," VELOMIR_VERSION_COMMAS ${VELOMIR_VERSION_DOTTED})
set(VELOMIR_ICON_FILE ${velomir_root}/resources/app.ico)
set(VELOMIR_MANIFEST_FILE ${VELOMIR_RESOURCES_OUT}/velomir.manifest)
configure_file(${velomir_root}/resources/velomir.manifest.in ${VELOMIR_MANIFEST_FILE} @ONLY)
configure_file(${velomir_root}/resources/velomir.rc.in ${VELOMIR_RESOURCES_OUT}/velomir.rc @ONLY)
