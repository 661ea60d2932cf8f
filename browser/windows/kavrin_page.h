// The engine page of a browser window: engine policy (certificate errors, the page API's
// synchronous channel). Window behaviour stays in the window.
#pragma once

#include <QWebEnginePage>
#include <functional>

namespace kavrin {

class KavrinPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit KavrinPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // The page API's channel: a prompt carrying the bridge's marker goes to this handler, which
    // answers it; every other prompt is the page's own and shows the usual dialog.
    using PromptHandler =
        std::function<bool(KavrinPage* page, const QUrl& securityOrigin, const QString& message,
                           const QString& value, QString* result)>;
    static void setPromptHandler(PromptHandler handler);

protected:
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;
};

}  // namespace kavrin
