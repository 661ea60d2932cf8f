#include "kavrin_page.h"

#include <QWebEngineCertificateError>

#include "dashboard_origin.h"

namespace kavrin {

namespace {
KavrinPage::PromptHandler& promptHandler() {
    static KavrinPage::PromptHandler handler;
    return handler;
}
}  // namespace

KavrinPage::KavrinPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    // Certificate errors are accepted for the dashboard server only; elsewhere the page fails.
    connect(this, &QWebEnginePage::certificateError, this, [](QWebEngineCertificateError error) {
        if (isDashboardHost(error.url().host().toStdString())) {
            error.acceptCertificate();
        } else {
            error.rejectCertificate();
        }
    });
}

void KavrinPage::setPromptHandler(PromptHandler handler) {
    promptHandler() = std::move(handler);
}

bool KavrinPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                  const QString& defaultValue, QString* result) {
    if (promptHandler() && promptHandler()(this, securityOrigin, msg, defaultValue, result)) {
        return true;
    }
    return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

}  // namespace kavrin
