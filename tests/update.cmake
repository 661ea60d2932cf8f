# The updater's tests: its rules and packages on every build, its checks against a real local
# server natively.
file(GLOB UPDATE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/update/*_test.cpp)
if(WIN32)
  list(FILTER UPDATE_TEST_SOURCES EXCLUDE REGEX "update_check_test\\.cpp$")
endif()
add_executable(update_tests ${UPDATE_TEST_SOURCES})
target_include_directories(update_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(update_tests PRIVATE kavrin_update libzip::zip GTest::gtest_main)
if(NOT WIN32)
  target_link_libraries(update_tests PRIVATE httplib::httplib)
endif()
add_test(NAME update_tests COMMAND update_tests)
