#include "browser/bridge/bridge_pages.h"

#include <QHash>
#include <QUuid>
#include <mutex>

#include "browser/windows/kavrin_page.h"

namespace kavrin {

namespace {

struct Registry {
    std::mutex lock;
    QHash<QString, QPointer<KavrinPage>> pages;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

QString BridgePages::add(KavrinPage* page) {
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    std::lock_guard lock(registry().lock);
    registry().pages.insert(token, page);
    return token;
}

std::optional<QPointer<KavrinPage>> BridgePages::find(const QString& token) {
    std::lock_guard lock(registry().lock);
    const auto it = registry().pages.constFind(token);
    if (it == registry().pages.constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

QString BridgePages::tokenOf(const KavrinPage* page) {
    if (!page) {
        return QString();
    }
    std::lock_guard lock(registry().lock);
    for (auto it = registry().pages.constBegin(); it != registry().pages.constEnd(); ++it) {
        if (it.value() == page) {
            return it.key();
        }
    }
    return QString();
}

}  // namespace kavrin
