# Writes OUTPUT, a C++ source that carries every file of WEB_DIR as bytes, so that the
# dashboard server runs from anywhere. Run as a build step: cmake -DWEB_DIR=... -DOUTPUT=... -P
file(GLOB names RELATIVE ${WEB_DIR} ${WEB_DIR}/*)
list(SORT names)

set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS names)
  if(IS_DIRECTORY ${WEB_DIR}/${name})
    continue()
  endif()
  if(NOT name MATCHES "^[A-Za-z0-9._-]+$")
    message(FATAL_ERROR "dashboard page file name not usable in an address: ${name}")
  endif()
  file(READ ${WEB_DIR}/${name} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  # The trailing zero keeps the array valid for an empty file; it is not part of the file.
  string(APPEND arrays "const unsigned char kFile${index}[] = {\n    ${bytes}0x00};\n\n")
  string(APPEND entries "    {\"${name}\", std::string_view(reinterpret_cast<const char*>(kFile${index}), sizeof(kFile${index}) - 1)},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE ${OUTPUT} "// Generated from the files in dashboard/web by embed_web.cmake; do not edit.
#include \"dashboard/src/web_files.h\"

namespace kavrin::dashboard {
namespace {

${arrays}const WebFile kFiles[] = {
${entries}};

}  // namespace

std::span<const WebFile> webFiles() {
    return kFiles;
}

}  // namespace kavrin::dashboard
")
