# Packs the Windows payload: the given files and every file of an optional folder, side by side at
# the top of one zip archive (deflate, explicit folder entries, the files' time stamps).
# An update key given goes into the folder update-keys.
#   cmake -DOUTPUT=<zip> -DSTAGE=<folder> -DFILES=<file;...> [-DENGINE_DIR=<folder>]
#         [-DUPDATE_KEY=<pem>] -P pack_payload.cmake
find_program(ZIP_PROGRAM zip REQUIRED)

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
if(ENGINE_DIR)
  if(NOT IS_DIRECTORY ${ENGINE_DIR})
    message(FATAL_ERROR "The Windows engine folder does not exist: ${ENGINE_DIR}")
  endif()
  file(COPY ${ENGINE_DIR}/ DESTINATION ${STAGE})
endif()
# The programs of this build come last, so that they win over files of the same name.
foreach(program IN LISTS FILES)
  file(COPY ${program} DESTINATION ${STAGE})
endforeach()

if(UPDATE_KEY)
  file(COPY ${UPDATE_KEY} DESTINATION ${STAGE}/update-keys)
endif()

set(partial ${OUTPUT}.partial)
file(REMOVE ${partial})
execute_process(COMMAND ${ZIP_PROGRAM} -q -r -X ${partial} .
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${partial})
  message(FATAL_ERROR "zip failed (${result}) packing ${STAGE}")
endif()
file(RENAME ${partial} ${OUTPUT})
file(REMOVE_RECURSE ${STAGE})
