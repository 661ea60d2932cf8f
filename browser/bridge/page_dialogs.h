// The page's own alert, confirm and prompt as boxes that leave the window thread free: the page
// waits in its request to the bridge scheme, and the box answers the request when it closes.
// Only the calling window is blocked (its box is modal to that window alone).
#pragma once

#include <QPointer>
#include <QString>

class QWebEngineUrlRequestJob;

namespace kavrin {

class KavrinPage;

// Opens the box of `kind` ("alert", "confirm", "prompt") for the page; the request is answered
// with the dialog's result as JSON: null for alert, true or false for confirm, the text or null
// for prompt. A request that goes away (the page closed) closes its box.
void openPageDialog(QWebEngineUrlRequestJob* job, const QPointer<KavrinPage>& page,
                    const QString& kind, const QString& text, const QString& value);

}  // namespace kavrin
