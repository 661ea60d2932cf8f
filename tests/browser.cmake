# Browser tests: the real engine, offscreen, pages from local servers started by the tests.
file(GLOB BROWSER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/browser/*_test.cpp)
add_executable(browser_tests browser/browser_test_main.cpp ${BROWSER_TEST_SOURCES})
target_include_directories(browser_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/browser)
target_link_libraries(browser_tests PRIVATE kavrin_browser httplib::httplib GTest::gtest Qt6::Test)
add_test(NAME browser_tests COMMAND browser_tests)
set_tests_properties(browser_tests PROPERTIES TIMEOUT 900
  ENVIRONMENT "QTWEBENGINE_DISABLE_SANDBOX=1;QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/browser/offscreen.json")
add_dependencies(browser_tests HXKavrin hxkavrin_browser)
