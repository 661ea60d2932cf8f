// Script run in a named frame by the bridge's own means. The frame is found and a script
// element is placed in it from the page's isolated world, whose built-ins no page script can
// replace; the element loads the script from the bridge scheme, which the frame's content
// policy lets through, and the frame runs it as one of its own scripts (in the page's world,
// without the page's eval). Scripts run in the order they were sent.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kavrin {

class KavrinPage;

// Runs `script` in the first frame below the main frame whose name is `frameName`, or in the
// main frame when no frame has that name. Window thread.
void runInNamedFrame(KavrinPage* page, const QString& frameName, const QString& script);

// The script waiting under `id`, handed out once. Window thread.
std::optional<QString> takeFrameScript(const QString& id);

}  // namespace kavrin
