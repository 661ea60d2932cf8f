#include "browser/bridge/bridge_calls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>

#include "browser/bridge/bridge_dispatcher.h"
#include "browser/windows/kavrin_page.h"
#include "core/api/bridge_access.h"
#include "core/api/page_api.h"

namespace kavrin {

namespace {

void reportName(const QPointer<KavrinPage>& page, const QString& name) {
    QMetaObject::invokeMethod(
        page.data(),
        [page, name] {
            if (page) {
                page->setMainFrameName(name);
            }
        },
        Qt::AutoConnection);
}

}  // namespace

BridgeCalls::BridgeCalls(const PageApi& api, BridgeDispatcher& dispatcher)
    : m_api(api), m_dispatcher(dispatcher) {}

bool BridgeCalls::originAllowed(const QString& origin) {
    const auto dashboard = m_api.dashboard().get();
    std::lock_guard guard(m_originLock);
    if (origin != m_lastOrigin || dashboard != m_lastDashboard) {
        m_lastAllowed = isBridgeOriginAllowed(origin.toStdString(), dashboard);
        m_lastOrigin = origin;
        m_lastDashboard = dashboard;
    }
    return m_lastAllowed;
}

// The forwarded calls of a batch, in order; other names in it are left without an answer. A
// batch may open with its frame's key, which then holds for every `invoke` call in it that
// carries a number and no key of its own.
void BridgeCalls::forwardBatch(const QPointer<KavrinPage>& page, const QString& origin,
                               const QString& text) {
    const QJsonArray calls = QJsonDocument::fromJson(text.toUtf8()).array();
    const bool allowed = originAllowed(origin);
    qsizetype first = 0;
    std::optional<std::string> batchKey;
    if (!calls.isEmpty() && calls.first().isString()) {
        batchKey = frameKey(calls.first());
        first = 1;
    }
    std::vector<BridgeDispatcher::Call> queued;
    queued.reserve(static_cast<std::size_t>(calls.size()));
    for (qsizetype i = first; i < calls.size(); ++i) {
        const QJsonArray call = calls.at(i).toArray();
        std::string name = call.at(0).toString().toStdString();
        if (!PageApi::isForwardedName(name)) {
            continue;
        }
        std::optional<InvokeTag> invoke;
        if (call.size() == 3) {
            auto number = callNumber(call.at(2));
            if (number && batchKey) {
                invoke = InvokeTag{*number, *batchKey};
            }
        } else {
            invoke = invokeTag(call.at(2), call.at(3));
        }
        if (!invoke) {
            continue;
        }
        std::string data = call.at(1).toString().toStdString();
        std::string refusal = allowed ? std::string() : refusedReply(data, origin.toStdString());
        queued.push_back(BridgeDispatcher::Call{page, std::move(name), std::move(data),
                                                std::move(refusal), BridgeDispatcher::Reply::ToPage,
                                                std::move(*invoke)});
    }
    m_dispatcher.post(std::move(queued));
}

std::optional<std::uint64_t> BridgeCalls::callNumber(const QJsonValue& number) {
    // Numbers count up from 1 in each frame.
    constexpr double kLargestNumber = 9007199254740991.0;
    const double n = number.toDouble(-1);
    if (!number.isDouble() || n < 1 || n > kLargestNumber ||
        n != static_cast<double>(static_cast<qint64>(n))) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(n);
}

std::optional<std::string> BridgeCalls::frameKey(const QJsonValue& key) {
    // Keys are short texts of letters, digits, - and _.
    const QString text = key.toString();
    if (text.isEmpty() || text.size() > 64) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_') {
            return std::nullopt;
        }
    }
    return text.toStdString();
}

std::optional<InvokeTag> BridgeCalls::invokeTag(const QJsonValue& number, const QJsonValue& key) {
    if (number.isUndefined()) {
        return InvokeTag{};
    }
    auto n = callNumber(number);
    auto k = frameKey(key);
    if (!n || !k) {
        return std::nullopt;
    }
    return InvokeTag{*n, std::move(*k)};
}

QString BridgeCalls::answer(const QPointer<KavrinPage>& page, const QString& origin,
                            const QString& name, const QString& data, const InvokeTag& invoke) {
    if (name == QLatin1String(kDialogProbe)) {
        return QStringLiteral("1");
    }
    if (name == QLatin1String(kNameReport)) {
        if (page) {
            reportName(page, data);
        }
        return QString();
    }
    if (name == QLatin1String(kBatch)) {
        forwardBatch(page, origin, data);
        return QString();
    }
    const std::string call = name.toStdString();
    if (PageApi::isSynchronousName(call)) {
        const std::string text = data.toStdString();
        return QString::fromStdString(originAllowed(origin)
                                          ? m_api.runSynchronous(call, text).value_or(std::string())
                                          : refusedReply(text, origin.toStdString()));
    }
    if (PageApi::isForwardedName(call)) {
        const std::string text = data.toStdString();
        m_dispatcher.post(
            page, call, text,
            originAllowed(origin) ? std::string() : refusedReply(text, origin.toStdString()),
            invoke);
    }
    return QString();
}

void BridgeCalls::leave(const QPointer<KavrinPage>& page, const QString& origin,
                        const Batch& calls) {
    const bool allowed = originAllowed(origin);
    std::vector<BridgeDispatcher::Call> queued;
    queued.reserve(calls.size());
    for (const auto& [name, data, invoke] : calls) {
        if (name == QLatin1String(kNameReport)) {
            if (page) {
                reportName(page, data);
            }
            continue;
        }
        const std::string call = name.toStdString();
        const bool synchronous = PageApi::isSynchronousName(call);
        if ((!synchronous && !PageApi::isForwardedName(call)) || !invoke) {
            continue;
        }
        const std::string text = data.toStdString();
        queued.push_back(BridgeDispatcher::Call{
            page, call, text, allowed ? std::string() : refusedReply(text, origin.toStdString()),
            synchronous ? BridgeDispatcher::Reply::None : BridgeDispatcher::Reply::ToPage,
            *invoke});
    }
    m_dispatcher.post(std::move(queued));
}

}  // namespace kavrin
