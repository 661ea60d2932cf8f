#include "echo_channel.h"

#include <QCoreApplication>
#include <QPointer>

#include "browser/bridge/bridge_channel.h"
#include "browser/windows/kavrin_page.h"
#include "core/api/reply_script.h"

namespace kavrin::bench {

QString echoMarker() {
    return QStringLiteral("\u0001echo\u0001");
}

QString echoDocumentScript() {
    return QStringLiteral("window.benchPrompt=window.prompt.bind(window);");
}

QString reportMarker() {
    return QStringLiteral("\u0001bench\u0001report");
}

void installEchoChannel(ReportHandler onReport) {
    KavrinPage::setPromptHandler(
        [onReport = std::move(onReport)](KavrinPage* page, const QUrl& securityOrigin,
                                         const QString& message, const QString& value,
                                         QString* result) {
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
                onReport(value);
                return true;
            }
            return BridgeChannel::handlePrompt(page, securityOrigin, message, value, result);
        });
}

}  // namespace kavrin::bench
