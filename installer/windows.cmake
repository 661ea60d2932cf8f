# hxKavrinInstall.exe: the Win32 window over the installation logic, with the payload, the
# default settings and the manifest compiled in as resources.

set(KAVRIN_WINDOWS_ENGINE_DIR "" CACHE PATH
    "Folder whose files (the Windows build of the browser module and its Qt runtime, made \
elsewhere) go into the installer's payload beside HXKavrin.exe and Mirvox.exe")

# The payload: HXKavrin.exe, Mirvox.exe and every file of the engine folder, if one is given.
set(payload_files $<TARGET_FILE:HXKavrin> ${KAVRIN_VERSION_FILE})
set(payload_depends HXKavrin ${KAVRIN_VERSION_FILE} ${update_key})
if(TARGET Mirvox)
  list(APPEND payload_files $<TARGET_FILE:Mirvox>)
  list(APPEND payload_depends Mirvox)
endif()
set(engine_files)
if(KAVRIN_WINDOWS_ENGINE_DIR)
  file(GLOB_RECURSE engine_files CONFIGURE_DEPENDS ${KAVRIN_WINDOWS_ENGINE_DIR}/*)
endif()
add_custom_command(
  OUTPUT ${KAVRIN_PAYLOAD}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${KAVRIN_PAYLOAD}
          -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/payload-stage "-DFILES=${payload_files}"
          -DENGINE_DIR=${KAVRIN_WINDOWS_ENGINE_DIR} "-DUPDATE_KEY=${update_key}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/pack_payload.cmake
  DEPENDS ${payload_depends} ${engine_files} ${CMAKE_CURRENT_SOURCE_DIR}/pack_payload.cmake
  COMMENT "Packing the installer payload"
  VERBATIM)
add_custom_target(kavrin_payload DEPENDS ${KAVRIN_PAYLOAD})

set(KAVRIN_MANIFEST ${CMAKE_CURRENT_SOURCE_DIR}/hxKavrinInstall.manifest)
configure_file(hxKavrinInstall.rc.in ${CMAKE_CURRENT_BINARY_DIR}/hxKavrinInstall.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/hxKavrinInstall.rc PROPERTIES
  OBJECT_DEPENDS "${KAVRIN_PAYLOAD};${KAVRIN_SETTINGS};${KAVRIN_MANIFEST}")

add_executable(hxKavrinInstall WIN32
  install_window_win32.cpp
  main_win32.cpp
  select_folder_win32.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/hxKavrinInstall.rc
)
add_dependencies(hxKavrinInstall kavrin_payload)
target_link_libraries(hxKavrinInstall PRIVATE kavrin_installer user32 gdi32 comctl32 shell32
                      ole32)
target_link_options(hxKavrinInstall PRIVATE -municode)
