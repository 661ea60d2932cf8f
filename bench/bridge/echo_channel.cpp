/*
 * Wraps one PageServices in another that answers three exact prompt messages itself and passes the
 * other calls on unchanged. The synchronous echo completes within the prompt, the forwarded echo
 * finishes later from the event loop, and a report goes to the handler given at construction.
 */
#include "echo_channel.h"

#include <QCoreApplication>
#include <QPointer>

#include "browser/windows/kavrin_page.h"
#include "browser/windows/page_services.h"
#include "core/api/reply_script.h"

namespace kavrin::bench {

QString echoMarker() {
    return QStringLiteral("\u0001echo\u0001");
}

QString echoDocumentScript() {
    // bind holds the function as it is now, so a later assignment to window.prompt leaves
    // benchPrompt unchanged.
    return QStringLiteral("window.benchPrompt=window.prompt.bind(window);");
}

QString reportMarker() {
    return QStringLiteral("\u0001bench\u0001report");
}

namespace {

// The bridge's page services with the echo channel in front of its prompts.
class EchoServices final : public PageServices {
public:
    EchoServices(PageServices& bridge, ReportHandler onReport)
        : m_bridge(bridge), m_onReport(std::move(onReport)) {}

    void configureProfile(QWebEngineProfile* profile) override {
        m_bridge.configureProfile(profile);
    }
    void configurePage(KavrinPage* page) override { m_bridge.configurePage(page); }
    void prepareNavigation(KavrinPage* page, const QUrl& url) override {
        m_bridge.prepareNavigation(page, url);
    }
    std::optional<Origin> dashboardOrigin() const override { return m_bridge.dashboardOrigin(); }

    bool answerPrompt(KavrinPage* page, const QUrl& securityOrigin, const QString& message,
                      const QString& value, QString* result) override {
        // Built once, so the comparisons add no string construction to each prompt. Messages are
        // compared whole: the echo marker with another suffix goes on to the bridge.
        static const QString forwarded = echoMarker() + QStringLiteral("forwarded");
        static const QString synchronous = echoMarker() + QStringLiteral("synchronous");
        static const QString report = reportMarker();
        if (message == synchronous) {
            *result = value;
            return true;
        }
        if (message == forwarded) {
            *result = QString();
            // The same conversions and the same hand-over as the dispatcher's delivery.
            QString script = QString::fromStdString(replyScript(value.toStdString()));
            // Queued, so the script is started from the event loop after this prompt has returned.
            // The page may be deleted in between; the QPointer is then null and the reply is
            // dropped.
            QMetaObject::invokeMethod(
                qApp,
                [target = QPointer<KavrinPage>(page), script = std::move(script)] {
                    if (target) {
                        target->runJavaScript(script);
                    }
                },
                Qt::QueuedConnection);
            return true;
        }
        if (message == report) {
            *result = QString();
            // Runs inside the prompt, while the page's script still waits for its answer.
            m_onReport(value);
            return true;
        }
        return m_bridge.answerPrompt(page, securityOrigin, message, value, result);
    }

private:
    PageServices& m_bridge;
    ReportHandler m_onReport;
};

}  // namespace

std::unique_ptr<PageServices> makeEchoChannel(PageServices& bridge, ReportHandler onReport) {
    return std::make_unique<EchoServices>(bridge, std::move(onReport));
}

}  // namespace kavrin::bench
