/*
 * Answers bridge requests by the host part of their address. A script request needs only its id,
 * while calls and dialogs pass through a fixed sequence: the address is parsed, its token resolved
 * to a living page, the source checked for admission, and only then the JSON read. A call is
 * answered before requestStarted() returns; a dialog leaves the job open until its box closes.
 */
#include "browser/bridge/bridge_scheme.h"

#include <QBuffer>
#include <QJsonArray>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "browser/bridge/bridge_calls.h"
#include "browser/bridge/bridge_packet.h"
#include "browser/bridge/bridge_pages.h"
#include "browser/bridge/frame_scripts.h"
#include "browser/bridge/page_dialogs.h"
#include "browser/windows/kavrin_page.h"

namespace kavrin {

namespace {

void replyText(QWebEngineUrlRequestJob* job, const QByteArray& contentType, const QString& text) {
    // The job owns the buffer, because the engine reads the body after this function has returned.
    auto* body = new QBuffer(job);
    body->setData(text.toUtf8());
    job->reply(contentType, body);
}

}  // namespace

void BridgeSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    const QString kind = url.host();
    if (kind == QLatin1String("exec")) {
        // The path is "/<id>", so mid(1) leaves the id. take() also removes the script, so a
        // second request for the same id fails as not found.
        const auto script = m_scripts.take(url.path().mid(1));
        if (!script) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        replyText(job, "text/javascript;charset=utf-8", *script);
        return;
    }
    const auto packet = BridgePacket::fromUrl(url);
    const auto page = packet ? m_pages.find(packet->token) : std::nullopt;
    // Three cases are denied alike: no usable packet or token, a token whose page is gone, and a
    // method other than GET.
    if (!page || !*page || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    CallSource source;
    source.frameOrigin = job->initiator().toString(QUrl::FullyEncoded);
    source.fromMainFrame = packet->fromMainFrame;
    source.documentKey = packet->documentKey;
    if (!m_calls.admits(*page, source)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const auto content = packet->content();
    if (!content) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    if (kind == QLatin1String("call")) {
        // Members past the end of the array read as undefined, so a short array does not fail
        // here.
        const auto invoke = BridgeCalls::invokeTag(content->at(2), content->at(3));
        replyText(job, "text/plain;charset=utf-8",
                  invoke ? m_calls.answer(*page, source, content->at(0).toString(),
                                          content->at(1).toString(), *invoke)
                         : QString());
    } else if (kind == QLatin1String("dialog")) {
        openPageDialog(job, *page, content->at(0).toString(), content->at(1).toString(),
                       content->at(2).toString());
    } else {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    }
}

void registerBridgeScheme() {
    QWebEngineUrlScheme scheme(kBridgeScheme);
    // With host syntax the word after "//" is parsed as the host, which requestStarted() reads as
    // the kind of request.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace kavrin
