# The Windows build (mingw-w64 cross-build, tools/windows/): the third-party code from
# Debian's source packages fetched beforehand, never from the network at build time.
#   KF_WIN_DEPS  the folder where tools/windows/deps.sh unpacked Debian's source packages
#                (with Debian's patches): pugixml/, cpp-httplib/
# nlohmann-json is header-only (the build machine's Debian package); GoogleTest is built from
# Debian's googletest source package in /usr/src/googletest.
set(KF_WIN_DEPS "" CACHE PATH "Folder of the third-party sources for the Windows build")
foreach(dep pugixml cpp-httplib)
  if(NOT IS_DIRECTORY "${KF_WIN_DEPS}/${dep}")
    message(FATAL_ERROR "no ${dep} source in KF_WIN_DEPS (${KF_WIN_DEPS}): run tools/windows/deps.sh")
  endif()
endforeach()

# Windows 10 APIs, wide-character Win32 calls.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# mingw GCC 12 warns falsely about std::string copies inside its own char_traits.h.
add_compile_options(-Wno-restrict)

# pugixml, static.
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
set(PUGIXML_BUILD_TESTS OFF CACHE BOOL "" FORCE)
add_subdirectory(${KF_WIN_DEPS}/pugixml ${CMAKE_BINARY_DIR}/third_party/pugixml EXCLUDE_FROM_ALL)
if(NOT TARGET pugixml::pugixml)
  add_library(pugixml::pugixml ALIAS pugixml-static)
endif()

# nlohmann-json: only its header folder, not the build machine's other headers.
find_path(KF_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/third_party/include)
file(CREATE_LINK ${KF_JSON_INCLUDE}/nlohmann ${CMAKE_BINARY_DIR}/third_party/include/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/third_party/include)

# cpp-httplib: the single header of Debian's source package (Debian's binary package holds
# declarations only). No TLS: Debian has no OpenSSL for mingw.
add_library(kf_httplib INTERFACE)
target_include_directories(kf_httplib SYSTEM INTERFACE ${KF_WIN_DEPS}/cpp-httplib)
target_link_libraries(kf_httplib INTERFACE ws2_32 crypt32)

# GoogleTest from Debian's source package, for the test programs.
if(EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/third_party/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
endif()
