/*
 * Hands out random tokens for pages and resolves them in both directions under one lock; the
 * entries of destroyed pages stay, with a null pointer.
 */
#include "browser/bridge/bridge_pages.h"

#include <QUuid>

#include "browser/windows/kavrin_page.h"

namespace kavrin {

QString BridgePages::add(KavrinPage* page) {
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    std::lock_guard lock(m_lock);
    m_pages.insert(token, page);
    return token;
}

std::optional<QPointer<KavrinPage>> BridgePages::find(const QString& token) const {
    std::lock_guard lock(m_lock);
    const auto it = m_pages.constFind(token);
    if (it == m_pages.constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

QString BridgePages::tokenOf(const KavrinPage* page) const {
    // Without this check a null argument would compare equal to the entry of a destroyed page and
    // return that page's token.
    if (!page) {
        return QString();
    }
    std::lock_guard lock(m_lock);
    for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it) {
        if (it.value() == page) {
            return it.key();
        }
    }
    return QString();
}

}  // namespace kavrin
