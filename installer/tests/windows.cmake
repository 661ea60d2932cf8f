# Tests of the Windows installer, run under Wine: the logic against real archives, the real
# resources and the real HXKavrin.exe; and the real program under Xvfb, driven by X input.

add_executable(installer_win32_tests
  entry_name_test.cpp
  extraction_test.cpp
  install_runner_test.cpp
  installation_win32_test.cpp
  server_defaults_test.cpp
  shortcut_reader_win32.cpp
  test_installer_win32.cpp
)
target_include_directories(installer_win32_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(installer_win32_tests PRIVATE kavrin_installer GTest::gtest_main)
target_compile_definitions(installer_win32_tests PRIVATE
  KAVRIN_INSTALLER="$<TARGET_FILE:hxKavrinInstall>" KAVRIN_PAYLOAD="${KAVRIN_PAYLOAD}"
  KAVRIN_SETTINGS="${KAVRIN_SETTINGS}")
add_dependencies(installer_win32_tests hxKavrinInstall)
add_test(NAME installer_win32_tests COMMAND installer_win32_tests)
# Wine's menu builder would mirror saved shell links into the desktop of the machine.
set_tests_properties(installer_win32_tests PROPERTIES TIMEOUT 600
  ENVIRONMENT "WINEDLLOVERRIDES=mscoree,mshtml=\;winemenubuilder.exe=d")

# What a person sees of the window and of the shell links, read from the Windows side.
add_executable(installer_probe installer_probe_win32.cpp shortcut_reader_win32.cpp)
target_link_libraries(installer_probe PRIVATE kavrin_installer user32)
target_link_options(installer_probe PRIVATE -municode)

# The installer as a person uses it: Xvfb, real X input, a Wine prefix of its own.
find_program(KAVRIN_PYTHON3 python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_test(NAME installer_window_tests
  COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
          ${KAVRIN_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/window_test_win32.py
          --installer $<TARGET_FILE:hxKavrinInstall> --probe $<TARGET_FILE:installer_probe>
          --payload ${KAVRIN_PAYLOAD} --work ${CMAKE_CURRENT_BINARY_DIR}/window-test)
set_tests_properties(installer_window_tests PROPERTIES TIMEOUT 600
  ENVIRONMENT "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/wineprefix;LANG=C.UTF-8;WINEDLLOVERRIDES=mscoree,mshtml=\;winemenubuilder.exe=d")
