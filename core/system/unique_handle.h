// Owns a Windows handle: closed when the owner goes, unless released first. Windows only.
#pragma once

// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

namespace kavrin {

class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE h = nullptr) : m_h(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return m_h; }
    // Where a call that creates a handle writes it; only while nothing is held.
    HANDLE* out() { return &m_h; }
    // Closes the handle held (nothing and INVALID_HANDLE_VALUE are not closed) and takes `h`.
    void reset(HANDLE h = nullptr) {
        if (m_h && m_h != INVALID_HANDLE_VALUE) {
            CloseHandle(m_h);
        }
        m_h = h;
    }
    // Gives the handle up without closing it.
    HANDLE release() {
        HANDLE h = m_h;
        m_h = nullptr;
        return h;
    }

private:
    HANDLE m_h;
};

}  // namespace kavrin
