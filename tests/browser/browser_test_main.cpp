// The browser tests run the real engine offscreen in this process.
#include <gtest/gtest.h>

#include <QApplication>

#include "browser/bridge/bridge_scheme.h"
#include "browser/startup/engine_setup.h"
#include "child_role.h"

int main(int argc, char** argv) {
    if (const auto code = kavrin::test::runChildRole()) {
        return *code;
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A camera and a microphone of the engine's own, so that pages' requests for them reach the
    // permission stage on machines without devices.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --use-fake-device-for-media-stream");
    kavrin::applyEngineSwitches({}, /*verboseLog=*/false);
    kavrin::registerBridgeScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
