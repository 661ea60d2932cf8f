#include "browser/windows/context_menu_builder.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace kavrin {

namespace {

// Of the engine's own entries the window keeps reload and the editing entries; back, forward,
// stop, printing, the page source and what this engine adds besides (saving pages and links,
// opening links elsewhere, inspecting) are removed. With the window's own entries, reload comes
// among them.
void keepEngineEntries(QMenu* menu, QWebEnginePage* page, bool ownEntries) {
    QList<QAction*> kept;
    for (auto action :
         {QWebEnginePage::Undo, QWebEnginePage::Redo, QWebEnginePage::Cut, QWebEnginePage::Copy,
          QWebEnginePage::Paste, QWebEnginePage::PasteAndMatchStyle, QWebEnginePage::SelectAll}) {
        kept.append(page->action(action));
    }
    if (!ownEntries) {
        kept.append(page->action(QWebEnginePage::Reload));
    }
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && !kept.contains(action)) {
            menu->removeAction(action);
        }
    }
}

// Separators left at the ends or doubled by the removals are tidied.
void tidySeparators(QMenu* menu) {
    QAction* previous = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() && (!previous || previous->isSeparator())) {
            menu->removeAction(action);
            continue;
        }
        previous = action;
    }
    if (previous && previous->isSeparator()) {
        menu->removeAction(previous);
    }
}

void addEntry(QMenu* menu, const QString& text, ContextMenuId id,
              const std::function<void()>& action, QWidget* window) {
    QAction* entry = menu->addAction(text);
    entry->setData(static_cast<int>(id));
    QObject::connect(entry, &QAction::triggered, window, action);
}

}  // namespace

QMenu* buildContextMenu(QWebEngineView* view, QWebEnginePage* page, bool ownEntries,
                        const ContextMenuActions& actions, QWidget* window) {
    // The engine's own menu exists only for a context menu the page has asked for.
    QMenu* menu =
        view && view->lastContextMenuRequest() ? view->createStandardContextMenu() : nullptr;
    if (!menu) {
        menu = new QMenu(window);
    }
    if (page) {
        keepEngineEntries(menu, page, ownEntries);
    }
    tidySeparators(menu);
    if (ownEntries) {
        menu->addSeparator();
        addEntry(menu, QStringLiteral("重新加载"), ContextMenuId::Reload, actions.reload, window);
        addEntry(menu, QStringLiteral("拷贝界面"), ContextMenuId::Snapshot, actions.snapshot,
                 window);
        addEntry(menu, QStringLiteral("检查元素"), ContextMenuId::Inspect, actions.inspect, window);
    }
    return menu;
}

}  // namespace kavrin
