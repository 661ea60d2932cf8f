// Drives the benchmark page in a real browser window: loads it, starts one measurement and
// runs the event loop (never sleeping, so the window thread serves the bridge at full speed)
// until the page's report arrives.
#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

#include "cpu_usage.h"

class QEventLoop;

namespace kavrin {
class BrowserApp;
class BrowserWindow;
}  // namespace kavrin

namespace kavrin::bench {

struct Measurement {
    QString kind;
    int count = 0;
    int received = 0;
    int bad = 0;
    double ms = 0;
    // Forwarded kinds: when the last call had been made, and when the first reply arrived.
    double sentMs = 0;
    double firstMs = 0;
    // CPU and run-queue time of the browser ("browser: ...") and render ("renderer: ...")
    // threads during the measurement.
    CpuSample cpu;
    double callsPerSecond() const { return ms > 0 ? count / (ms / 1000.0) : 0; }
};

class PageRunner {
public:
    PageRunner();
    ~PageRunner();
    PageRunner(const PageRunner&) = delete;
    PageRunner& operator=(const PageRunner&) = delete;

    // Opens a window of `app` on the address, with `documentScript` run in its main frame at
    // document creation before any other script; throws std::runtime_error when it does not
    // load.
    void load(BrowserApp& app, const QString& url, const QString& documentScript = QString(),
              int timeoutMs = 30000);

    // One measurement; throws std::runtime_error on a time-out, a missing callback or a
    // wrong reply.
    Measurement measure(const QString& kind, int count, const QString& key,
                        const QString& expectedContent);

    // Called with each report the page sends (see echo_channel.h).
    void onReport(const QString& reportJson);

private:
    bool runUntilReport(int timeoutMs);

    std::unique_ptr<BrowserWindow> m_form;
    std::optional<QJsonObject> m_report;
    QEventLoop* m_loop = nullptr;
};

}  // namespace kavrin::bench
