// The bare transport the bridge is measured against. A prompt carrying the echo marker is
// answered here, with no origin check, no queue, no dispatcher thread and no operation:
//   "<marker>synchronous": the prompt returns its text;
//   "<marker>forwarded":   the prompt returns "" at once, and the text goes back to the page by
//                          "$hxapi.currCallBack(...)" posted to the window thread, the bridge's
//                          own delivery path.
// The page's measurement reports arrive under the report marker. Every other prompt goes on to
// the bridge.
#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace kavrin {
class PageServices;
}

namespace kavrin::bench {

QString echoMarker();
// Run at document creation before the page API's script: keeps the page's prompt channel as
// `window.benchPrompt` before the page API takes the page's dialogs over.
QString echoDocumentScript();
QString reportMarker();

using ReportHandler = std::function<void(const QString& reportJson)>;

// The channel in front of `bridge`, as the page services of a browser app; `bridge` must
// outlive it.
std::unique_ptr<PageServices> makeEchoChannel(PageServices& bridge, ReportHandler onReport);

}  // namespace kavrin::bench
