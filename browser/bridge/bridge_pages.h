// The pages the bridge serves, by token: every page gets a random token in its page script, and
// the calls that reach the browser outside the page's prompt channel carry it, so that the
// browser knows the calling window. A token stays known after its page has gone, so that the
// calls a closing window sent on its way out still run.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <mutex>
#include <optional>

namespace kavrin {

class KavrinPage;

class BridgePages {
public:
    BridgePages() = default;
    BridgePages(const BridgePages&) = delete;
    BridgePages& operator=(const BridgePages&) = delete;

    // Registers the page under a new token; returns the token.
    QString add(KavrinPage* page);
    // The page of a token (null once it is gone); nothing for a token never given out. Any
    // thread.
    std::optional<QPointer<KavrinPage>> find(const QString& token) const;
    // The token of a registered page; empty for another page.
    QString tokenOf(const KavrinPage* page) const;

private:
    mutable std::mutex m_lock;
    QHash<QString, QPointer<KavrinPage>> m_pages;
};

}  // namespace kavrin
