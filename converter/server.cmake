# Windows part of Mirvox: the type library, the server, the substitute viewer control and the
# COM clients that test them under Wine.

# --- type library ------------------------------------------------------------------------------
# widl needs the Windows IDL files, which mingw-w64 does not ship (Debian's libwine-dev has
# them), and stdole2.tlb for the import of the OLE automation library (from Wine itself).
find_program(MIRVOX_WIDL NAMES x86_64-w64-mingw32-widl widl REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_path(MIRVOX_WINDOWS_IDL_DIR oaidl.idl
  PATHS /usr/include/wine/wine/windows /usr/include/wine/windows
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(MIRVOX_STDOLE_DIR stdole2.tlb
  PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(MIRVOX_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(MIRVOX_IDL ${CMAKE_CURRENT_SOURCE_DIR}/server/Mirvox.idl)
set(MIRVOX_WIDL_FLAGS -m64 --nostdinc -I${MIRVOX_WINDOWS_IDL_DIR} -L${MIRVOX_STDOLE_DIR})
add_custom_command(
  OUTPUT ${MIRVOX_GENERATED}/Mirvox.tlb ${MIRVOX_GENERATED}/Mirvox_h.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MIRVOX_GENERATED}
  COMMAND ${MIRVOX_WIDL} ${MIRVOX_WIDL_FLAGS} -t -o ${MIRVOX_GENERATED}/Mirvox.tlb ${MIRVOX_IDL}
  COMMAND ${MIRVOX_WIDL} ${MIRVOX_WIDL_FLAGS} -h -o ${MIRVOX_GENERATED}/Mirvox_h.h ${MIRVOX_IDL}
  DEPENDS ${MIRVOX_IDL}
  COMMENT "Building the Mirvox type library"
  VERBATIM)
add_custom_target(mirvox_typelib DEPENDS ${MIRVOX_GENERATED}/Mirvox.tlb ${MIRVOX_GENERATED}/Mirvox_h.h)

# --- COM helpers shared by the server, the substitute control and the test clients -------------
add_library(mirvox_com STATIC com/bstr_win32.cpp com/error_info_win32.cpp)
target_include_directories(mirvox_com PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mirvox_com PUBLIC mirvox_logic kavrin_system ole32 oleaut32 uuid)

# --- the server --------------------------------------------------------------------------------
add_executable(Mirvox WIN32
  server/ax_host_win32.cpp
  server/com_server_win32.cpp
  server/dispatch_call_win32.cpp
  server/automation_object_win32.cpp
  server/guids_win32.cpp
  server/native_window_win32.cpp
  server/markup_object_win32.cpp
  server/mirvox_main_win32.cpp
  server/registration_win32.cpp
  server/type_library_win32.cpp
  server/viewer_control_win32.cpp
  server/viewer_events_win32.cpp
  server/Mirvox.rc
)
add_dependencies(Mirvox mirvox_typelib)
target_include_directories(Mirvox PRIVATE ${MIRVOX_GENERATED})
target_link_libraries(Mirvox PRIVATE mirvox_com user32 gdi32 shell32 advapi32)
target_link_options(Mirvox PRIVATE -municode)
set_source_files_properties(server/Mirvox.rc PROPERTIES
  OBJECT_DEPENDS ${MIRVOX_GENERATED}/Mirvox.tlb)

include(tests/windows.cmake)
