# Browser tests: the real engine, offscreen, pages from local servers started by the tests.
set(BROWSER_TEST_SOURCES
  browser/attack_test.cpp
  browser/bridge_invoke_test.cpp
  browser/bridge_roads_test.cpp
  browser/bridge_test.cpp
  browser/browser_app_test.cpp
  browser/browser_window_test.cpp
  browser/caption_logic_test.cpp
  browser/child_role.cpp
  browser/engine_start_test.cpp
  browser/hostile_test.cpp
  browser/load_panel_state_test.cpp
  browser/main_window_test.cpp
  browser/open_file_test.cpp
  browser/popup_geometry_test.cpp
  browser/recovery_test.cpp
  browser/stress_test.cpp
  browser/ui_font_test.cpp
  browser/viewer_test.cpp
)
kavrin_require_listed(browser ${BROWSER_TEST_SOURCES})
add_executable(browser_tests browser/browser_test_main.cpp ${BROWSER_TEST_SOURCES})
target_include_directories(browser_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/browser)
target_link_libraries(browser_tests PRIVATE kavrin_browser httplib::httplib OpenSSL::Crypto GTest::gtest
                      Qt6::Test)
add_test(NAME browser_tests COMMAND browser_tests)
set(BROWSER_TEST_ENV
  "QTWEBENGINE_DISABLE_SANDBOX=1;QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/browser/offscreen.json")
if(KAVRIN_SANITIZE)
  # The engine library itself frees some objects with a mismatched size and keeps memory
  # until the process ends; those reports are the engine's, not ours.
  list(APPEND BROWSER_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0")
endif()
set_tests_properties(browser_tests PROPERTIES TIMEOUT 1500 ENVIRONMENT "${BROWSER_TEST_ENV}")
add_dependencies(browser_tests HXKavrin hxkavrin_browser)
add_test(NAME module_libraries
         COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:hxkavrin_browser>
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/browser/module_libraries.cmake)

# The windows as a person uses them: the real program on a bare X server (Xvfb), driven by X
# input events and read through window names, geometry and screenshots.
if(NOT KAVRIN_SANITIZE)
  add_test(NAME desktop_tests
           COMMAND python3 -m unittest -v test_windows
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
  set_tests_properties(desktop_tests PROPERTIES TIMEOUT 900
    ENVIRONMENT "KAVRIN_BIN=$<TARGET_FILE_DIR:HXKavrin>;PYTHONDONTWRITEBYTECODE=1")
  # The desktop's inhibit service, stood in for on a private session bus.
  add_executable(inhibit_stand_in support/inhibit_stand_in.cpp)
  target_link_libraries(inhibit_stand_in PRIVATE Qt6::DBus)
  set_target_properties(inhibit_stand_in PROPERTIES AUTOMOC ON)
  add_dependencies(browser_tests inhibit_stand_in failing_browser_module)
  # The unattended PC: the watchman over the real program (killed, stopped, crashing, ended by
  # choice), the screen kept on while the dashboard shows, the autostart entry, and updates
  # published by the dashboard's server.
  add_test(NAME unattended_tests
           COMMAND python3 -m unittest -v test_watchman test_screen_keeping test_autostart
                   test_updates
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
  set_tests_properties(unattended_tests PROPERTIES TIMEOUT 900
    ENVIRONMENT "KAVRIN_BIN=$<TARGET_FILE_DIR:HXKavrin>;KAVRIN_TEST_LIB=$<TARGET_FILE_DIR:failing_browser_module>;PYTHONDONTWRITEBYTECODE=1")
endif()
# The bundled dashboard's page files and example page script, loaded by the engine tests.
target_compile_definitions(browser_tests PRIVATE
  KAVRIN_DASHBOARD_DIR="${CMAKE_SOURCE_DIR}/dashboard")
