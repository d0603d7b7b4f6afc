# The version setting (TOL_VERSION) in its parts, for the version resource
# (major,minor,build,0) and the background window's text (the build with four digits).
if(NOT TOL_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "TOL_VERSION must be major.minor.build, not ${TOL_VERSION}")
endif()
set(VERSION_MAJOR ${CMAKE_MATCH_1})
set(VERSION_MINOR ${CMAKE_MATCH_2})
set(VERSION_BUILD ${CMAKE_MATCH_3})
string(LENGTH "${VERSION_BUILD}" build_digits)
set(build_padded "${VERSION_BUILD}")
if(build_digits LESS 4)
  math(EXPR zeros "4 - ${build_digits}")
  string(REPEAT "0" ${zeros} padding)
  set(build_padded "${padding}${VERSION_BUILD}")
endif()
set(TOL_VERSION_TEXT "Version${VERSION_MAJOR}.${VERSION_MINOR}(Build:${build_padded})")

# tol_program_resources(<target> <manifest name> <description> <execution level>)
# Gives a Windows program the product icon, a version resource of TOL_VERSION (and the
# macro TOL_VERSION_TEXT) and a manifest: common controls v6, per-monitor DPI awareness
# (v2, the older forms as fallbacks) and the execution level asked for; and
# forms/program_runtime.cpp, which keeps the C++ runtime's bulky error ends out of it (an
# object of the program itself, as a library's object would not be linked in before the
# runtime's).
function(tol_program_resources target name description level)
  set(MANIFEST_NAME ${name})
  set(MANIFEST_DESCRIPTION ${description})
  set(MANIFEST_LEVEL ${level})
  set(ORIGINAL_NAME ${target})
  set(MANIFEST_PATH ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(ICON_PATH ${PROJECT_SOURCE_DIR}/resources/product.ico)
  configure_file(${PROJECT_SOURCE_DIR}/resources/manifest.xml.in ${MANIFEST_PATH} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/resources/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  # The resource compiler does not tell which files a script reads: a new icon or manifest
  # builds the resources again.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${ICON_PATH};${MANIFEST_PATH}")
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc ${PROJECT_SOURCE_DIR}/forms/program_runtime.cpp)
  target_compile_definitions(${target} PRIVATE "TOL_VERSION_TEXT=\"${TOL_VERSION_TEXT}\"")
endfunction()
