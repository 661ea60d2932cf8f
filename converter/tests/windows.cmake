# Windows tests of Mirvox, run under Wine. Windows need an X display there: the tests that start
# the server run inside xvfb-run.

# --- the substitute viewer control ---------------------------------------------------------------
add_library(viewer_substitute SHARED
  tests/substitute/event_point_win32.cpp
  tests/substitute/substitute_markup_win32.cpp
  tests/substitute/substitute_module_win32.cpp
  tests/substitute/substitute_script_win32.cpp
  tests/substitute/viewer_substitute_win32.cpp
  tests/substitute/viewer_substitute.def
)
set_target_properties(viewer_substitute PROPERTIES PREFIX "")
target_link_libraries(viewer_substitute PRIVATE mirvox_com user32 gdi32 advapi32)

# --- COM clients ---------------------------------------------------------------------------------
add_executable(mirvox_registration_tests tests/registration_test_win32.cpp)
target_include_directories(mirvox_registration_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(mirvox_registration_tests PRIVATE kavrin_system advapi32 GTest::gtest_main)
add_dependencies(mirvox_registration_tests Mirvox)

add_executable(mirvox_client_tests
  tests/client_main_win32.cpp
  tests/com_client_support_win32.cpp
  tests/dispatch_client_test_win32.cpp
  tests/embedded_client_test_win32.cpp
  tests/type_library_test_win32.cpp
  tests/vtable_client_test_win32.cpp
)
target_include_directories(mirvox_client_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(mirvox_client_tests PRIVATE mirvox_com user32 GTest::gtest)
add_dependencies(mirvox_client_tests Mirvox viewer_substitute)

# --- tests ---------------------------------------------------------------------------------------
# One Wine prefix (the test preset's WINEPREFIX); the fixture registers the server and the
# substitute control there, so the tests pass from a clean build folder.
set(MIRVOX_WITH_DISPLAY sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/with_display.sh)
add_test(NAME mirvox_prepare_prefix
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/prepare_prefix.sh
          $<TARGET_FILE:Mirvox> $<TARGET_FILE:viewer_substitute>)
add_test(NAME mirvox_registration_tests COMMAND mirvox_registration_tests)
add_test(NAME mirvox_client_tests
  COMMAND ${MIRVOX_WITH_DISPLAY} wine $<TARGET_FILE:mirvox_client_tests>)
# cscript wants the script by its Windows name (drive Z: is the root of the file system).
string(REPLACE "/" "\\" MIRVOX_LATE_BOUND_CLIENT "Z:${CMAKE_CURRENT_SOURCE_DIR}/tests/late_bound_client.js")
add_test(NAME mirvox_late_bound_client
  COMMAND ${MIRVOX_WITH_DISPLAY} wine cscript //nologo ${MIRVOX_LATE_BOUND_CLIENT})
set_tests_properties(mirvox_prepare_prefix PROPERTIES
  FIXTURES_SETUP mirvox_prefix TIMEOUT 600 RESOURCE_LOCK mirvox_registry)
set_tests_properties(mirvox_registration_tests mirvox_client_tests mirvox_late_bound_client
  PROPERTIES FIXTURES_REQUIRED mirvox_prefix TIMEOUT 300 RESOURCE_LOCK mirvox_registry)
