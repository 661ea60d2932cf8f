// Script run in a named frame by the bridge's own means, in a frame of any origin at any depth.
// The frame is found from the main frame's isolated world, whose built-ins no page script can
// replace. A script element is placed in it, from there when the frame is of the main frame's
// origin, otherwise by the frame agent in the frame's own isolated world, which takes a
// single-use order from the main frame. The element loads the script from the bridge scheme,
// which the frame's content policy lets through, and the frame runs it as one of its own
// scripts (in the page's world, without the page's eval). An order names only a script that
// the browser holds for it, once; no page can make one that runs anything else.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class QWebEngineScriptCollection;

namespace kavrin {

class KavrinPage;

// The scripts that wait for their frame to fetch them. Window thread.
class FrameScripts {
public:
    FrameScripts() = default;
    FrameScripts(const FrameScripts&) = delete;
    FrameScripts& operator=(const FrameScripts&) = delete;

    // Runs `script` in the first frame below the main frame whose name is `frameName`, or in
    // the main frame when no frame has that name.
    void runInNamedFrame(KavrinPage* page, const QString& frameName, const QString& script);

    // The script waiting under `id`, handed out once.
    std::optional<QString> take(const QString& id);

    // Gives the documents of a page the frame agent (isolated world, at document creation), in
    // place of the one they had: every document but those at the main frame's address
    // `mainFrameUrl`, which the main frame reaches itself. The agent has nothing to do in the
    // main frame and would only make the engine build an isolated world there on every load.
    static void placeAgent(QWebEngineScriptCollection& scripts, const QUrl& mainFrameUrl);

private:
    QHash<QString, QString> m_waiting;
    QObject m_timers;  // the expiry of unclaimed scripts ends with this object
};

}  // namespace kavrin
