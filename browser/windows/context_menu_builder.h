// The context menu of a browser window's page: of the engine's own entries the editing ones
// (and reload, unless the window shows its own entries); with the window's own entries, reload,
// copy of the window's picture and inspect come at the end.
#pragma once

#include <functional>

class QMenu;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

namespace kavrin {

// The window's own entries, by the number each carries as its data.
enum class ContextMenuId : int {
    Reload = 102,
    Snapshot = 26501,
    Inspect = 26502,
};

// What the window's own entries do.
struct ContextMenuActions {
    std::function<void()> reload;
    std::function<void()> snapshot;
    std::function<void()> inspect;
};

// The menu for `view` showing `page` (either may be null). The menu belongs to the caller; the
// entries act through `window` (and do nothing once it has gone).
QMenu* buildContextMenu(QWebEngineView* view, QWebEnginePage* page, bool ownEntries,
                        const ContextMenuActions& actions, QWidget* window);

}  // namespace kavrin
