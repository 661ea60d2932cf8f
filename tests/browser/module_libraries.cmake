# The browser module is loaded at every start of the program: it names only the libraries its
# start needs. libcurl and libcrypto are opened when a download or a digest first needs them.
# Usage: cmake -DMODULE=<path of the module> -P module_libraries.cmake
execute_process(COMMAND readelf -d ${MODULE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf could not read ${MODULE}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "no libraries found in ${MODULE}")
endif()
foreach(entry IN LISTS needed)
  if(entry MATCHES "libcurl|libcrypto|libssl")
    message(FATAL_ERROR "${MODULE} is linked against a library opened on first use: ${entry}")
  endif()
endforeach()
