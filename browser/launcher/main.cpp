/*
 * Passes the arguments unchanged to runEntry and returns its exit code.
 */
#include "browser/launcher/entry.h"

#ifndef _WIN32
#include "core/system/elf_version.h"
KAVRIN_DECLARE_FILE_VERSION(KAVRIN_FILE_VERSION);
#endif

int main(int argc, char** argv) {
    return kavrin::runEntry(argc, argv);
}
