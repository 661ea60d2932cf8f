/*
 * Turns messages from the pages into page API calls. The prompt channel enters through answer()
 * and the beacon through leave(); both ask the gate first, and what passes is run at once, queued
 * on the dispatcher or dropped. forwardBatch() unpacks a batch into the same queued form that a
 * single forwarded call gets. callNumber(), frameKey() and invokeTag() check the tag that ties a
 * reply to its call, and a batched or leaving call whose tag is malformed is skipped before it is
 * queued.
 */
#include "browser/bridge/bridge_calls.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "browser/bridge/bridge_dispatcher.h"
#include "browser/windows/kavrin_page.h"
#include "core/api/envelope.h"
#include "core/api/page_api.h"
#include "core/origin/bridge_access.h"

namespace kavrin {

BridgeCalls::BridgeCalls(const PageApi& api, BridgeDispatcher& dispatcher)
    : m_api(api), m_dispatcher(dispatcher), m_gate(api.dashboard()) {}

void BridgeCalls::reportName(const QPointer<KavrinPage>& page, const QString& name) {
    if (page) {
        page->setMainFrameName(name);
    }
}

// The forwarded calls of a batch, in order; other names in it are left without an answer. A
// batch may open with its frame's key, which then holds for every `invoke` call in it that
// carries a number and no key of its own.
void BridgeCalls::forwardBatch(const QPointer<KavrinPage>& page, const CallSource& source,
                               const QString& text) {
    // Text that is not a JSON array gives an empty one here, and post() ignores an empty list, so
    // a broken batch does nothing.
    const QJsonArray calls = QJsonDocument::fromJson(text.toUtf8()).array();
    qsizetype first = 0;
    std::optional<std::string> batchKey;
    // In ["k1", ["a", "x", 7], ["b", "y"]], with a and b forwarded names, k1 becomes batchKey, a
    // gets the tag {7, k1} and b, having no number, becomes a callback-style call. A malformed
    // opening key is still stepped over but leaves batchKey empty, so the three-part calls behind
    // it are dropped.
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
            // Entries past the end of a QJsonArray read as undefined, so a two-part call gets the
            // empty tag here.
            invoke = invokeTag(call.at(2), call.at(3));
        }
        if (!invoke) {
            continue;
        }
        queued.push_back(BridgeDispatcher::Call{page,
                                                std::move(name),
                                                call.at(1).toString().toStdString(),
                                                {},
                                                BridgeDispatcher::Reply::ToPage,
                                                std::move(*invoke),
                                                source.documentKey});
    }
    m_dispatcher.post(std::move(queued));
}

std::optional<std::uint64_t> BridgeCalls::callNumber(const QJsonValue& number) {
    // Numbers count up from 1 in each frame.
    constexpr double kLargestNumber = 9007199254740991.0;
    const double n = number.toDouble(-1);
    // The range is tested before the cast, because converting a double that does not fit qint64 is
    // undefined. The cast then refuses fractions: 2.5 becomes 2, which differs. Zero is refused
    // because InvokeTag takes it to mean no tag.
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
        // isLetterOrNumber() also accepts letters outside ASCII, so the code point is bounded as
        // well.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_') {
            return std::nullopt;
        }
    }
    return text.toStdString();
}

std::optional<InvokeTag> BridgeCalls::invokeTag(const QJsonValue& number, const QJsonValue& key) {
    // Only an absent number means a callback-style call; a JSON null is present, and callNumber()
    // refuses it.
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

QString BridgeCalls::answer(const QPointer<KavrinPage>& page, const CallSource& source,
                            const QString& name, const QString& data, const InvokeTag& invoke) {
    // Refused: nothing is read, nothing runs, nothing is answered.
    if (!m_gate.admits(page, source)) {
        return QString();
    }
    if (name == QLatin1String(kDialogProbe)) {
        return QStringLiteral("1");
    }
    if (name == QLatin1String(kNameReport)) {
        reportName(page, data);
        return QString();
    }
    const bool oversized = static_cast<std::size_t>(data.size()) > kLargestCallText;
    if (name == QLatin1String(kBatch)) {
        // An oversized batch is dropped unparsed: none of its calls runs or is answered.
        if (!oversized) {
            forwardBatch(page, source, data);
        }
        return QString();
    }
    const std::string call = name.toStdString();
    if (PageApi::isSynchronousName(call)) {
        if (oversized) {
            return QString::fromStdString(oversizedCallReply());
        }
        return QString::fromStdString(
            m_api.runSynchronous(call, data.toStdString()).value_or(std::string()));
    }
    // An oversized call is still queued, with its text left out and the refusal in its place, so
    // that its error reply keeps its turn among the window's other replies and carries the call's
    // own tag.
    if (PageApi::isForwardedName(call)) {
        // The argument is converted on the dispatcher's thread.
        m_dispatcher.post(
            BridgeDispatcher::Call{page, call, oversized ? std::string() : data.toStdString(),
                                   oversized ? oversizedCallReply() : std::string(),
                                   BridgeDispatcher::Reply::ToPage, invoke, source.documentKey});
    }
    return QString();
}

void BridgeCalls::leave(const QPointer<KavrinPage>& page, const CallSource& source,
                        const Batch& calls) {
    if (!m_gate.admits(page, source)) {
        return;
    }
    std::vector<BridgeDispatcher::Call> queued;
    queued.reserve(calls.size());
    for (const auto& [name, data, invoke] : calls) {
        if (name == QLatin1String(kNameReport)) {
            reportName(page, data);
            continue;
        }
        const std::string call = name.toStdString();
        // Synchronous functions are queued too, which keeps their order with the forwarded calls
        // around them; the page no longer waits for their result, so it is not sent.
        const bool synchronous = PageApi::isSynchronousName(call);
        if ((!synchronous && !PageApi::isForwardedName(call)) || !invoke) {
            continue;
        }
        queued.push_back(BridgeDispatcher::Call{
            page,
            call,
            data.toStdString(),
            {},
            synchronous ? BridgeDispatcher::Reply::None : BridgeDispatcher::Reply::ToPage,
            *invoke,
            source.documentKey});
    }
    m_dispatcher.post(std::move(queued));
}

}  // namespace kavrin
