// openFile without any window: see open_file_run.h.
//
// open_file_bench <address> <cache folder> [<further openFiles>]
#include <iostream>

#include "open_file_run.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: open_file_bench <address> <cache folder> [<further openFiles>]\n";
        return 2;
    }
    return kavrin::bench::measureOpenFile(argv[1], argv[2], argc == 4 ? std::stoi(argv[3]) : 0,
                                          nullptr);
}
