#include "browser/windows/window_registry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "browser/windows/browser_window.h"
#include "browser/windows/window_events.h"

namespace kavrin {

WindowRegistry& windowRegistry() {
    static WindowRegistry instance;
    return instance;
}

BrowserWindow* WindowRegistry::add(quintptr key, BrowserWindow* form) {
    std::lock_guard lock(m_lock);
    FDict.emplace_back(key, form);
    if (FIsKillAll && form != m_mainForm) {
        // A window that appears while everything is closing closes too.
        postCloseRequest(form);
    }
    return form;
}

void WindowRegistry::remove(quintptr key) {
    std::lock_guard lock(m_lock);
    const auto it = std::find_if(FDict.begin(), FDict.end(),
                                 [key](const auto& entry) { return entry.first == key; });
    if (it != FDict.end()) {
        FDict.erase(it);
    }
    m_mainFrameNames.erase(key);
    if (FIsKillAll && FDict.empty()) {
        postCloseToMainForm();
    }
}

std::vector<QPointer<BrowserWindow>> WindowRegistry::forms() const {
    std::lock_guard lock(m_lock);
    std::vector<QPointer<BrowserWindow>> result;
    for (const auto& entry : FDict) {
        result.push_back(entry.second);
    }
    return result;
}

BrowserWindow* WindowRegistry::windowNamed(const QString& name) const {
    std::lock_guard lock(m_lock);
    for (const auto& [key, form] : FDict) {
        if (!form) {
            continue;
        }
        const auto it = m_mainFrameNames.find(key);
        if ((it == m_mainFrameNames.end() ? QString() : it->second) == name) {
            return form.data();
        }
    }
    return nullptr;
}

void WindowRegistry::setMainFrameName(quintptr key, const QString& name) {
    std::lock_guard lock(m_lock);
    m_mainFrameNames[key] = name;
}

int WindowRegistry::count() const {
    std::lock_guard lock(m_lock);
    return static_cast<int>(FDict.size());
}

bool WindowRegistry::isKillAll() const {
    std::lock_guard lock(m_lock);
    return FIsKillAll;
}

void WindowRegistry::resetAfterCloseAll() {
    std::lock_guard lock(m_lock);
    FIsKillAll = false;
}

void WindowRegistry::setMainForm(QWidget* form) {
    std::lock_guard lock(m_lock);
    m_mainForm = form;
}

QWidget* WindowRegistry::mainForm() const {
    std::lock_guard lock(m_lock);
    return m_mainForm.data();
}

void WindowRegistry::postCloseToMainForm() const {
    if (m_mainForm) {
        postCloseRequest(m_mainForm.data());
    }
}

void WindowRegistry::closeAll() {
    std::lock_guard lock(m_lock);
    FIsKillAll = true;
    const quintptr mainKey = reinterpret_cast<quintptr>(m_mainForm.data());
    FDict.erase(std::remove_if(FDict.begin(), FDict.end(),
                               [mainKey](const auto& entry) {
                                   return entry.first == mainKey || !entry.second;
                               }),
                FDict.end());
    if (FDict.empty()) {
        postCloseToMainForm();
        return;
    }
    for (const auto& entry : FDict) {
        postCloseRequest(entry.second.data());
    }
}

}  // namespace kavrin
