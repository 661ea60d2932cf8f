# The updater's tests: its rules and packages on every build, its checks against a real local
# server natively.
set(UPDATE_TEST_SOURCES
  update/package_stage_test.cpp
  update/payload_test.cpp
  update/release_watch_test.cpp
  update/update_check_test.cpp
  update/update_http_winhttp_test.cpp
  update/update_rules_test.cpp
)
kavrin_require_listed(update ${UPDATE_TEST_SOURCES})
if(WIN32)
  list(REMOVE_ITEM UPDATE_TEST_SOURCES update/update_check_test.cpp)
endif()
add_executable(update_tests ${UPDATE_TEST_SOURCES})
target_include_directories(update_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(update_tests PRIVATE kavrin_update libzip::zip GTest::gtest_main)
if(NOT WIN32)
  target_link_libraries(update_tests PRIVATE httplib::httplib)
endif()
add_test(NAME update_tests COMMAND update_tests)
if(WIN32)
  # The watchman's stand-in children open windows: the prefix must have its graphics driver set.
  set_tests_properties(update_tests PROPERTIES FIXTURES_REQUIRED wine_prefix)
endif()
set(update_key_name)
if(KAVRIN_UPDATE_KEY)
  cmake_path(GET KAVRIN_UPDATE_KEY FILENAME update_key_name)
endif()
target_compile_definitions(update_tests PRIVATE
  KAVRIN_PAYLOAD="${CMAKE_BINARY_DIR}/installer/kavrin.zip"
  KAVRIN_FILE_VERSION="${KAVRIN_FILE_VERSION}" KAVRIN_UPDATE_KEY_NAME="${update_key_name}")
add_dependencies(update_tests kavrin_payload watch_stand_in)
target_compile_definitions(update_tests PRIVATE KAVRIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
