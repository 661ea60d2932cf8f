/*
 * Keeps the open windows by key and runs the closing of the whole program. closeAll() sets
 * m_closingAll and posts a close to each remaining window; their remove() calls empty the list,
 * and the last one posts the close to the main window. Windows added meanwhile are asked to close
 * as well. Apart from the viewer map, the shared state is guarded by m_lock.
 */
#include "browser/windows/window_registry.h"

#include <QMetaObject>
#include <QWidget>
#include <algorithm>

#include "browser/windows/browser_window.h"

namespace kavrin {

namespace {

// The window is asked to close from the event loop.
void postCloseRequest(QWidget* window) {
    // Queued because callers hold m_lock: a close run directly could come back into remove() and
    // lock the non-recursive mutex a second time.
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace

void WindowRegistry::add(quintptr key, BrowserWindow* window) {
    std::lock_guard lock(m_lock);
    m_windows.emplace_back(key, window);
    if (m_closingAll && window != m_mainWindow) {
        // A window that appears while everything is closing closes too.
        postCloseRequest(window);
    }
}

void WindowRegistry::remove(quintptr key) {
    std::lock_guard lock(m_lock);
    const auto it = std::find_if(m_windows.begin(), m_windows.end(),
                                 [key](const auto& entry) { return entry.first == key; });
    if (it != m_windows.end()) {
        m_windows.erase(it);
    }
    // Dropped with the window, so that a later window with the same key does not inherit the name.
    m_mainFrameNames.erase(key);
    if (m_closingAll && m_windows.empty()) {
        postCloseToMainWindow();
    }
}

std::vector<QPointer<BrowserWindow>> WindowRegistry::all() const {
    std::lock_guard lock(m_lock);
    std::vector<QPointer<BrowserWindow>> result;
    for (const auto& entry : m_windows) {
        result.push_back(entry.second);
    }
    return result;
}

QPointer<BrowserWindow> WindowRegistry::windowNamed(const QString& name) const {
    std::lock_guard lock(m_lock);
    for (const auto& [key, window] : m_windows) {
        if (!window) {
            continue;
        }
        const auto it = m_mainFrameNames.find(key);
        // A window whose page has reported no name yet compares as having an empty one.
        if ((it == m_mainFrameNames.end() ? QString() : it->second) == name) {
            return window;
        }
    }
    return {};
}

void WindowRegistry::setMainFrameName(quintptr key, const QString& name) {
    std::lock_guard lock(m_lock);
    m_mainFrameNames[key] = name;
}

int WindowRegistry::count() const {
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_windows.size());
}

void WindowRegistry::setMainWindow(QWidget* window) {
    std::lock_guard lock(m_lock);
    m_mainWindow = window;
}

QWidget* WindowRegistry::mainWindow() const {
    std::lock_guard lock(m_lock);
    return m_mainWindow.data();
}

// Takes no lock itself; remove() and closeAll() call it with m_lock already held.
void WindowRegistry::postCloseToMainWindow() const {
    if (m_mainWindow) {
        postCloseRequest(m_mainWindow.data());
    }
}

void WindowRegistry::closeAll() {
    std::lock_guard lock(m_lock);
    m_closingAll = true;
    const quintptr mainKey = reinterpret_cast<quintptr>(m_mainWindow.data());
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                                   [mainKey](const auto& entry) {
                                       // The main window closes last, so its own entry must not
                                       // keep the list from becoming empty. Entries whose window
                                       // is already gone are dropped too, as waiting for their
                                       // removal could hold the main window open.
                                       return entry.first == mainKey || !entry.second;
                                   }),
                    m_windows.end());
    if (m_windows.empty()) {
        postCloseToMainWindow();
        return;
    }
    for (const auto& entry : m_windows) {
        postCloseRequest(entry.second.data());
    }
}

void WindowRegistry::addViewer(const QString& key, BrowserWindow* viewer) {
    // A second viewer with the same key replaces the first. This map is used without m_lock, so
    // its calls must stay on the window thread.
    m_viewers.insert(key, viewer);
}

void WindowRegistry::removeViewer(const QString& key) {
    m_viewers.remove(key);
}

BrowserWindow* WindowRegistry::viewer(const QString& key) const {
    // An unknown key yields a null guarded pointer, the same answer as for a viewer that has been
    // destroyed.
    return m_viewers.value(key).data();
}

}  // namespace kavrin
