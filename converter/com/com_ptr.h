// ComPtr: owns one reference to a COM interface.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <utility>

namespace mirvox {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Shares `pointer`: takes a reference of its own.
    explicit ComPtr(T* pointer) : m_p(pointer) {
        if (m_p) {
            m_p->AddRef();
        }
    }
    // Takes over the reference the caller holds.
    static ComPtr adopt(T* pointer) {
        ComPtr result;
        result.m_p = pointer;
        return result;
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // For functions that return a new reference through an out parameter.
    T** put() {
        reset();
        return &m_p;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    void reset() {
        if (m_p) {
            std::exchange(m_p, nullptr)->Release();
        }
    }
    // Hands the reference to the caller.
    T* detach() { return std::exchange(m_p, nullptr); }

    // The interface `iid` of the same object; empty when it has none.
    template <class U>
    ComPtr<U> query(REFIID iid) const {
        ComPtr<U> result;
        if (m_p) {
            m_p->QueryInterface(iid, result.putVoid());
        }
        return result;
    }

private:
    T* m_p = nullptr;
};

}  // namespace mirvox
