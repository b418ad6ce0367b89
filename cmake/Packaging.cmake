# Installation and the Debian package (cpack -G DEB, see tools/kf.sh package).
#
# The program finds the files shipped with it relative to itself: PREFIX/share/kelmfare/
# {scenarios,guide} when installed in PREFIX/bin, and {scenarios,guide} beside it in the build
# folder, where they are copied at build time.
include(GNUInstallDirs)

set(KF_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(KF_GENERATED ${CMAKE_BINARY_DIR}/packaging)

# The bundled files beside the program in the build folder.
file(GLOB kf_scenarios CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scenarios/*.json)
file(GLOB_RECURSE kf_guide CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/guide/*)
file(GLOB kf_trainer CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/trainer/*)
set(kf_bundled)
foreach(f ${kf_scenarios} ${kf_guide} ${kf_trainer})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
  string(REGEX REPLACE "^doc/" "" rel ${rel})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${rel}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${CMAKE_BINARY_DIR}/${rel}
                     DEPENDS ${f} VERBATIM)
  list(APPEND kf_bundled ${CMAKE_BINARY_DIR}/${rel})
endforeach()

# Files made from templates: the version goes into the metadata, the man page and the
# changelog; man page and changelog are installed compressed, as Debian expects.
configure_file(${KF_PACKAGING}/io.github.kelmfare.KelmFare.metainfo.xml.in
               ${KF_GENERATED}/io.github.kelmfare.KelmFare.metainfo.xml @ONLY)
configure_file(${KF_PACKAGING}/kelmfare.1 ${KF_GENERATED}/kelmfare.1 @ONLY)
configure_file(${KF_PACKAGING}/kelmfare-hostd.1 ${KF_GENERATED}/kelmfare-hostd.1 @ONLY)
configure_file(${KF_PACKAGING}/changelog.in ${KF_GENERATED}/changelog @ONLY)
add_custom_command(OUTPUT ${KF_GENERATED}/kelmfare.1.gz ${KF_GENERATED}/kelmfare-hostd.1.gz ${KF_GENERATED}/changelog.gz
                   COMMAND gzip -9nkf ${KF_GENERATED}/kelmfare.1 ${KF_GENERATED}/kelmfare-hostd.1 ${KF_GENERATED}/changelog
                   DEPENDS ${KF_GENERATED}/kelmfare.1 ${KF_GENERATED}/kelmfare-hostd.1 ${KF_GENERATED}/changelog VERBATIM)
add_custom_target(kelmfare_files ALL DEPENDS ${kf_bundled} ${KF_GENERATED}/kelmfare.1.gz ${KF_GENERATED}/kelmfare-hostd.1.gz
                                             ${KF_GENERATED}/changelog.gz)
add_dependencies(kelmfare kelmfare_files)
add_dependencies(kelmfare-hostd kelmfare_files)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(kf_share ${CMAKE_INSTALL_DATADIR})
install(TARGETS kelmfare kelmfare-hostd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${kf_scenarios} DESTINATION ${kf_share}/kelmfare/scenarios)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/doc/guide/ DESTINATION ${kf_share}/kelmfare/guide)
install(FILES ${kf_trainer} DESTINATION ${kf_share}/kelmfare/trainer)
install(FILES ${KF_PACKAGING}/kelmfare.desktop DESTINATION ${kf_share}/applications)
install(FILES ${KF_PACKAGING}/icons/kelmfare.svg DESTINATION ${kf_share}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${KF_PACKAGING}/icons/kelmfare-${size}.png DESTINATION ${kf_share}/icons/hicolor/${size}x${size}/apps
          RENAME kelmfare.png)
endforeach()
install(FILES ${KF_GENERATED}/io.github.kelmfare.KelmFare.metainfo.xml DESTINATION ${kf_share}/metainfo)
install(FILES ${KF_GENERATED}/kelmfare.1.gz ${KF_GENERATED}/kelmfare-hostd.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KF_PACKAGING}/copyright ${KF_GENERATED}/changelog.gz DESTINATION ${kf_share}/doc/kelmfare)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelmfare)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kelm Fare developers")
set(CPACK_PACKAGE_CONTACT "Kelm Fare developers <kelmfare@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "price, file, modify and reissue airline tickets")
# The long description (CPack puts the summary above it and indents it).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kelm Fare is a desktop tool for travel agents. It works on the booking that
is open on an airline reservation host: it reads the booking, shows it in
spreadsheet grids, lets the agent choose and edit, and writes the result back
as host entries. It quotes fares, modifies filed fares and reissues
electronic tickets. A training host with sample bookings is included.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies come from the shared libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# F1 and Help open the user guide in the desktop's browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# The user guide's screenshots (not built by default): tools/guide_shots.cpp.
add_executable(kelmfare_guide_shots EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/guide_shots.cpp)
target_link_libraries(kelmfare_guide_shots PRIVATE kelm_views Qt6::Test)
target_compile_definitions(kelmfare_guide_shots PRIVATE KF_SCENARIO_DIR="${KF_SCENARIO_DIR}")
