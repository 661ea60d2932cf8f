# The browser: engine set-up, browser windows, page API bridge and application windows.
add_library(kavrin_browser STATIC
  windows/browser_options.cpp
  windows/browser_window.cpp
  windows/context_menu_builder.cpp
  windows/dev_tools_dock.cpp
  windows/full_screen_mode.cpp
  windows/kavrin_page.cpp
  windows/load_panel_controller.cpp
  windows/load_panel_state.cpp
  windows/page_recovery.cpp
  windows/popup_geometry.cpp
  windows/popup_routing.cpp
  windows/popup_window.cpp
  windows/window_profile.cpp
  windows/window_registry.cpp
  bridge/bridge.cpp
  bridge/bridge_beacon.cpp
  bridge/bridge_calls.cpp
  bridge/bridge_channel.cpp
  bridge/bridge_dispatcher.cpp
  bridge/bridge_gate.cpp
  bridge/bridge_packet.cpp
  bridge/bridge_pages.cpp
  bridge/bridge_scheme.cpp
  bridge/browser_window_commands.cpp
  bridge/frame_scripts.cpp
  bridge/mime_type_judge.cpp
  bridge/page_dialogs.cpp
  bridge/page_script.cpp
  appwindows/caption_bar.cpp
  appwindows/caption_logic.cpp
  appwindows/caption_picture.cpp
  appwindows/download_window.cpp
  appwindows/download_windows.cpp
  appwindows/frame_drag.cpp
  appwindows/main_window.cpp
  appwindows/properties_dialog.cpp
  appwindows/screen_inhibitor_x11.cpp
  appwindows/screen_keeping_hook.cpp
  appwindows/settings_dialog.cpp
  appwindows/viewer_window.cpp
  appwindows/window_system_x11.cpp
  app/browser_app.cpp
  startup/engine_setup.cpp
  startup/browser_application.cpp
  startup/update_runner.cpp
  startup/watchman_beat.cpp)
# The page script of the bridge, compiled in.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/bridge/hxapi_page.js)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/bridge/hxapi_page.js KAVRIN_PAGE_SCRIPT)
configure_file(bridge/hxapi_page_js.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/hxapi_page_js.h @ONLY)
target_include_directories(kavrin_browser PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_include_directories(kavrin_browser PUBLIC ${CMAKE_SOURCE_DIR})
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
pkg_check_modules(XSS REQUIRED IMPORTED_TARGET x11 xscrnsaver)
target_link_libraries(kavrin_browser PUBLIC kavrin_core kavrin_release Qt6::Widgets Qt6::WebEngineWidgets
                      PRIVATE PkgConfig::XCB PkgConfig::XSS Qt6::DBus)
set_target_properties(kavrin_browser PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC ON)

# The module the program loads for the browser process and every engine subprocess.
add_library(hxkavrin_browser SHARED startup/browser_main.cpp)
target_link_libraries(hxkavrin_browser PRIVATE kavrin_browser)
# Only the entry is exported: what the module takes from the static libraries stays its own, so
# loading it binds those references without looking them up among the engine's libraries.
target_link_options(hxkavrin_browser PRIVATE -Wl,--exclude-libs,ALL)
add_dependencies(HXKavrin hxkavrin_browser)

# The module every engine subprocess runs from: the engine library and nothing else.
add_library(hxkavrin_engine SHARED startup/engine_main.cpp)
target_include_directories(hxkavrin_engine PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(hxkavrin_engine PRIVATE Qt6::WebEngineCore)
add_dependencies(HXKavrin hxkavrin_engine)
