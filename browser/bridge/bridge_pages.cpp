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
    {
        std::lock_guard lock(registry().lock);
        registry().pages.insert(token, page);
    }
    QObject::connect(page, &QObject::destroyed, [token] {
        std::lock_guard lock(registry().lock);
        registry().pages.remove(token);
    });
    return token;
}

QPointer<KavrinPage> BridgePages::find(const QString& token) {
    std::lock_guard lock(registry().lock);
    return registry().pages.value(token);
}

}  // namespace kavrin
