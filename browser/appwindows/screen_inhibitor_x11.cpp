/*
 * Keeps the screen on between hold() and release(), by one of two routes. hold() first asks the
 * desktop service on the session bus and turns to the X screen saver extension only if that yields
 * no cookie. Which route worked is remembered in m_cookie and m_suspendedX, and release() undoes
 * just what those two record.
 */
#include "browser/appwindows/screen_inhibitor_x11.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <optional>

namespace kavrin {

namespace {

const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kPath = "/org/freedesktop/ScreenSaver";
const char* const kInterface = "org.freedesktop.ScreenSaver";
const char* const kReason = "看板显示中";
constexpr int kCallTimeoutMs = 2000;

// Null before the application object exists or when Qt does not run on X11; the X route is then
// skipped.
Display* x11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

class DesktopScreenInhibitor : public ScreenInhibitor {
public:
    void hold() override {
        // The assignment is intended: it stores the cookie and tests whether there is one. The
        // test is for presence, not value, so a cookie of 0 still counts as held.
        if ((m_cookie = inhibitOnBus())) {
            return;
        }
        if (Display* display = x11Display()) {
            int event = 0;
            int error = 0;
            if (XScreenSaverQueryExtension(display, &event, &error)) {
                XScreenSaverSuspend(display, True);
                // Xlib buffers requests, so without the flush the suspension could wait until
                // something else sends the buffer.
                XFlush(display);
                m_suspendedX = true;
            }
        }
    }

    void release() override {
        if (m_cookie) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QString::fromLatin1(kService), QString::fromLatin1(kPath),
                QString::fromLatin1(kInterface), QStringLiteral("UnInhibit"));
            call << *m_cookie;
            // The call waits at most two seconds and its result is not looked at: the cookie is
            // forgotten either way, so a second release() does nothing.
            QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
            m_cookie.reset();
        }
        if (m_suspendedX) {
            if (Display* display = x11Display()) {
                XScreenSaverSuspend(display, False);
                XFlush(display);
            }
            // Cleared even when the display is gone, as there is then nothing left to resume.
            m_suspendedX = false;
        }
    }

private:
    static std::optional<uint> inhibitOnBus() {
        // A desktop session names its bus. Without one, asking for the session bus would have
        // the D-Bus library start a bus daemon of its own for the X display (and leave it).
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            return std::nullopt;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Only a service that already has an owner on the bus is asked. One that the bus could
        // merely start on demand counts as absent, which leads to the X route.
        if (!bus.isConnected() || !bus.interface() ||
            !bus.interface()->isServiceRegistered(QString::fromLatin1(kService))) {
            return std::nullopt;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kService), QString::fromLatin1(kPath),
            QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
        call << QCoreApplication::applicationName() << QString::fromUtf8(kReason);
        const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        // An error, a timeout or a reply that is not an unsigned number all count as a refusal, so
        // hold() goes on to the X server.
        if (!reply.isValid()) {
            return std::nullopt;
        }
        return reply.value();
    }

    std::optional<uint> m_cookie;
    bool m_suspendedX = false;
};

}  // namespace

std::unique_ptr<ScreenInhibitor> makeDesktopScreenInhibitor() {
    return std::make_unique<DesktopScreenInhibitor>();
}

}  // namespace kavrin
