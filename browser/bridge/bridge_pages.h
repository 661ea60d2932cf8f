// The pages the bridge serves, by token: every page gets a random token in its page script, and
// the calls that reach the browser outside the page's prompt channel carry it, so that the
// browser knows the calling window.
#pragma once

#include <QPointer>
#include <QString>

namespace kavrin {

class KavrinPage;

class BridgePages {
public:
    BridgePages() = delete;

    // Registers the page under a new token until it is destroyed; returns the token.
    static QString add(KavrinPage* page);
    // The page of a token; null for an unknown token or a page that is gone. Any thread.
    static QPointer<KavrinPage> find(const QString& token);
};

}  // namespace kavrin
