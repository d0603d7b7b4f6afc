# tol_program_resources(<target> <manifest name> <description> <execution level>)
# Gives a Windows program the product icon and a manifest: common controls v6, system
# DPI awareness and the execution level asked for; and forms/program_runtime.cpp, which
# keeps the C++ runtime's bulky error ends out of it (an object of the program itself, as a
# library's object would not be linked in before the runtime's).
function(tol_program_resources target name description level)
  set(MANIFEST_NAME ${name})
  set(MANIFEST_DESCRIPTION ${description})
  set(MANIFEST_LEVEL ${level})
  set(MANIFEST_PATH ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(ICON_PATH ${PROJECT_SOURCE_DIR}/resources/product.ico)
  configure_file(${PROJECT_SOURCE_DIR}/resources/manifest.xml.in ${MANIFEST_PATH} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/resources/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc ${PROJECT_SOURCE_DIR}/forms/program_runtime.cpp)
endfunction()
