# kelmfare.exe: a windowed program with its icon, manifest (UTF-8 code page, DPI awareness)
# and version; the scenarios and the user guide beside it, as in the installed folder.
# tools/windows/deploy.sh puts Qt's DLLs and plugins beside it and tools/windows/msi.sh
# makes the installer.
set(KF_WIN_PACKAGING ${CMAKE_SOURCE_DIR}/packaging/windows)
configure_file(${KF_WIN_PACKAGING}/kelmfare.rc.in ${CMAKE_BINARY_DIR}/kelmfare.rc @ONLY)
target_sources(kelmfare PRIVATE ${CMAKE_BINARY_DIR}/kelmfare.rc)
set_target_properties(kelmfare PROPERTIES WIN32_EXECUTABLE ON)

file(GLOB kf_scenarios CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scenarios/*.json)
file(GLOB_RECURSE kf_guide CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/guide/*)
set(kf_bundled)
foreach(f ${kf_scenarios} ${kf_guide})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
  string(REGEX REPLACE "^doc/" "" rel ${rel})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${rel}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${CMAKE_BINARY_DIR}/${rel}
                     DEPENDS ${f} VERBATIM)
  list(APPEND kf_bundled ${CMAKE_BINARY_DIR}/${rel})
endforeach()
add_custom_target(kelmfare_files ALL DEPENDS ${kf_bundled})
add_dependencies(kelmfare kelmfare_files)
