// openFile as the program runs it, with the progress windows of long downloads (offscreen):
// the measurement runs on a thread of its own while the window thread serves the windows. See
// open_file_run.h.
//
// open_file_windows_bench <address> <cache folder>
#include <QApplication>
#include <QMetaObject>
#include <iostream>
#include <thread>

#include "browser/appwindows/download_windows.h"
#include "open_file_run.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: open_file_windows_bench <address> <cache folder>\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int result = 1;
    std::thread measuring([&] {
        result = kavrin::bench::measureOpenFile(argv[1], argv[2], 0, &kavrin::downloadWindows());
        QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    measuring.join();
    return result;
}
