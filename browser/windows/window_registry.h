// WindowRegistry: the registry of every open browser window, from the moment its browser exists
// until the window is destroyed. It holds guarded pointers only, so a window that has gone reads
// as null. Every operation runs under one lock; lookups by frame name may come from the bridge
// dispatcher's thread. The name of every window's main frame is kept
// here as its page reports it, so that a lookup never waits on a page. The document viewer
// windows are also kept by their keys, for the answers that come back to them.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

class QWidget;

namespace kavrin {

class BrowserWindow;

class WindowRegistry {
public:
    WindowRegistry() = default;
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    void add(quintptr key, BrowserWindow* window);
    void remove(quintptr key);
    // The first registered window whose page's main frame has exactly this name. Callable from
    // any thread.
    QPointer<BrowserWindow> windowNamed(const QString& name) const;
    // The name the page of the window `key` reports for its main frame.
    void setMainFrameName(quintptr key, const QString& name);
    int count() const;
    // Closes every registered window; the main window closes when the last one has gone.
    void closeAll();

    // The application's main window (set by whoever creates it).
    void setMainWindow(QWidget* window);
    QWidget* mainWindow() const;

    // Every registered window, in the order they were registered.
    std::vector<QPointer<BrowserWindow>> all() const;

    // The open document viewer windows by key; they add and remove themselves. Window thread.
    void addViewer(const QString& key, BrowserWindow* viewer);
    void removeViewer(const QString& key);
    // The viewer window of a key; null when there is none.
    BrowserWindow* viewer(const QString& key) const;

private:
    void postCloseToMainWindow() const;

    mutable std::mutex m_lock;
    std::vector<std::pair<quintptr, QPointer<BrowserWindow>>> m_windows;
    std::unordered_map<quintptr, QString> m_mainFrameNames;
    bool m_closingAll = false;
    QPointer<QWidget> m_mainWindow;
    QHash<QString, QPointer<BrowserWindow>> m_viewers;
};

}  // namespace kavrin
