# Third-party components. Natively they come from Debian's packages; the Windows cross build
# uses the header-only and source packages Debian ships and the Windows system libraries.

if(WIN32)
  # nlohmann/json is header-only: expose just its folder, never the whole of /usr/include.
  set(KAVRIN_HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
  file(MAKE_DIRECTORY ${KAVRIN_HOST_INCLUDE})
  file(CREATE_LINK /usr/include/nlohmann ${KAVRIN_HOST_INCLUDE}/nlohmann SYMBOLIC)
  add_library(nlohmann_json INTERFACE)
  target_include_directories(nlohmann_json SYSTEM INTERFACE ${KAVRIN_HOST_INCLUDE})
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

  # GoogleTest from Debian's source package.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # libzip, built for mingw-w64 from Debian's source package by scripts/mingw-deps.sh (which
  # does nothing when it is already there), statically over Debian's zlib for mingw-w64.
  set(KAVRIN_MINGW_DEPS ${CMAKE_SOURCE_DIR}/build/third-party/mingw64 CACHE PATH
      "Third-party libraries built for the Windows cross build")
  if(NOT EXISTS ${KAVRIN_MINGW_DEPS}/lib/libzip.a OR NOT EXISTS ${KAVRIN_MINGW_DEPS}/lib/libcrypto.a)
    execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/mingw-deps.sh
                    RESULT_VARIABLE mingw_deps_result)
    if(NOT mingw_deps_result EQUAL 0)
      message(FATAL_ERROR "scripts/mingw-deps.sh failed: libzip or libcrypto for mingw-w64 is missing")
    endif()
  endif()
  find_library(KAVRIN_MINGW_ZLIB NAMES libz.a REQUIRED)
  add_library(kavrin_libzip STATIC IMPORTED)
  set_target_properties(kavrin_libzip PROPERTIES
    IMPORTED_LOCATION ${KAVRIN_MINGW_DEPS}/lib/libzip.a
    INTERFACE_INCLUDE_DIRECTORIES ${KAVRIN_MINGW_DEPS}/include
    INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC
    INTERFACE_LINK_LIBRARIES ${KAVRIN_MINGW_ZLIB})
  add_library(libzip::zip ALIAS kavrin_libzip)
  add_library(kavrin_libcrypto STATIC IMPORTED)
  set_target_properties(kavrin_libcrypto PROPERTIES
    IMPORTED_LOCATION ${KAVRIN_MINGW_DEPS}/lib/libcrypto.a
    INTERFACE_INCLUDE_DIRECTORIES ${KAVRIN_MINGW_DEPS}/include
    INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;advapi32;user32;bcrypt")
  add_library(OpenSSL::Crypto ALIAS kavrin_libcrypto)
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_package(GTest REQUIRED)
  find_package(CURL REQUIRED)
  find_package(PkgConfig REQUIRED)
  # libzip's CMake package insists on its command-line tools; its pkg-config file does not.
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  add_library(libzip::zip ALIAS PkgConfig::LIBZIP)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(httplib::httplib ALIAS PkgConfig::HTTPLIB)
  find_package(Threads REQUIRED)
  if(KAVRIN_WITH_QT)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus WebEngineCore WebEngineWidgets Test)
    set(CMAKE_AUTOMOC ON)
  endif()
endif()
