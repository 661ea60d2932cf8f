// A stand-in for the desktop's inhibit service (org.freedesktop.ScreenSaver) on the session bus
// of DBUS_SESSION_BUS_ADDRESS. Prints "ready", then one line per call: "inhibit <cookie>
// <application>" and "uninhibit <cookie>".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <cstdio>

class InhibitService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    uint Inhibit(const QString& application, const QString&) {
        std::printf("inhibit %u %s\n", ++m_last, application.toUtf8().constData());
        std::fflush(stdout);
        return m_last;
    }
    void UnInhibit(uint cookie) {
        std::printf("uninhibit %u\n", cookie);
        std::fflush(stdout);
    }

private:
    uint m_last = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    InhibitService service;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))) {
        std::fprintf(stderr, "cannot register the service\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "inhibit_stand_in.moc"
