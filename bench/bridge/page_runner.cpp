/*
 * Turns the page's asynchronous work into blocking calls by running nested event loops. measure
 * clears m_report, starts the script and waits in runUntilReport; onReport, called while that loop
 * runs, fills m_report and ends the wait. load must have succeeded first, because measure uses the
 * window it created.
 */
#include "page_runner.h"

#include <unistd.h>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <stdexcept>

#include "browser/windows/browser_window.h"
#include "browser/windows/kavrin_page.h"

namespace kavrin::bench {

namespace {

// The arguments as a script argument list.
QString scriptArguments(const QJsonArray& args) {
    const QByteArray json = QJsonDocument(args).toJson(QJsonDocument::Compact);
    // Drops the array's brackets: ["echo",2000] becomes "echo",2000. JSON does the quoting, so
    // line breaks in a string reach the script escaped.
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

}  // namespace

PageRunner::PageRunner() = default;
// Defined here, where BrowserWindow is complete, as the unique_ptr needs to delete it.
PageRunner::~PageRunner() = default;

void PageRunner::load(BrowserApp& app, const QString& url, const QString& documentScript,
                      int timeoutMs) {
    m_form = std::make_unique<BrowserWindow>(app);
    m_form->setUrl(url);
    QEventLoop loop;
    bool loaded = false;
    // With `loop` as context, the connection ends with it, so a later load cannot touch these
    // locals.
    QObject::connect(m_form.get(), &BrowserWindow::loadFinished, &loop, [&] {
        loaded = true;
        loop.quit();
    });
    QObject::connect(m_form.get(), &BrowserWindow::loadFailed, &loop, [&] { loop.quit(); });
    // A time-out and a failed load both leave `loaded` false and end in the same exception.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    m_form->show();
    if (!documentScript.isEmpty()) {
        // The window's profile exists once it is shown; its page loads after that. Scripts of
        // the profile run before those of the page.
        QWebEngineScript script;
        script.setName(QStringLiteral("bench"));
        script.setSourceCode(documentScript);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        m_form->profile()->scripts()->insert(script);
    }
    loop.exec();
    if (!loaded) {
        throw std::runtime_error("the benchmark page did not load: " + url.toStdString());
    }
}

Measurement PageRunner::measure(const QString& kind, int count, const QString& key,
                                const QString& expectedContent) {
    // Keeps an earlier report from being taken for this one.
    m_report.reset();
    const pid_t renderer = static_cast<pid_t>(m_form->page()->renderProcessPid());
    const auto sample = [renderer] {
        CpuSample s = sampleProcess(::getpid(), "browser: ");
        // merge skips keys already present; the differing prefixes prevent such clashes.
        s.merge(sampleProcess(renderer, "renderer: "));
        return s;
    };
    const CpuSample before = sample();
    m_form->page()->runJavaScript(
        QStringLiteral("bench.start(%1)")
            .arg(scriptArguments(QJsonArray{kind, count, key, expectedContent})));
    // One minute plus 20 ms per call: 2000 calls get 100 s.
    const int timeoutMs = 60000 + count * 20;
    const bool reported = runUntilReport(timeoutMs);
    const CpuSample after = sample();
    if (!reported) {
        throw std::runtime_error(kind.toStdString() + ": no report within " +
                                 std::to_string(timeoutMs / 1000) +
                                 " s (callbacks missing or the page failed)");
    }
    Measurement m;
    m.kind = (*m_report)["kind"].toString();
    m.count = (*m_report)["count"].toInt();
    m.received = (*m_report)["received"].toInt();
    m.bad = (*m_report)["bad"].toInt();
    m.ms = (*m_report)["ms"].toDouble();
    m.sentMs = (*m_report)["sent"].toDouble();
    m.firstMs = (*m_report)["first"].toDouble();
    m.cpu = difference(after, before);
    if (m.kind != kind || m.count != count || m.received != count || m.bad != 0) {
        throw std::runtime_error(
            kind.toStdString() + ": wrong replies: " +
            QJsonDocument(*m_report).toJson(QJsonDocument::Compact).toStdString());
    }
    return m;
}

void PageRunner::onReport(const QString& reportJson) {
    // Text that is not a JSON object becomes an empty object, which still ends the wait and is
    // then rejected by measure.
    m_report = QJsonDocument::fromJson(reportJson.toUtf8()).object();
    if (m_loop) {
        m_loop->quit();
    }
}

bool PageRunner::runUntilReport(int timeoutMs) {
    QEventLoop loop;
    m_loop = &loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A report that is already here must skip exec, since a quit issued before exec would not stop
    // it.
    if (!m_report) {
        loop.exec();
    }
    // Cleared before `loop` is destroyed, so a late report is stored without touching it.
    m_loop = nullptr;
    return m_report.has_value();
}

}  // namespace kavrin::bench
