// Owners of the Windows handles the installer uses: each frees its handle when it goes.
#pragma once

// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <utility>

namespace kavrin::installer {

// A handle freed by `Free` unless it is null.
template <typename T, auto Free>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(T handle) : m_handle(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, T{})) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.m_handle, T{}));
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    T get() const { return m_handle; }
    T* out() {
        reset();
        return &m_handle;
    }
    explicit operator bool() const { return m_handle != T{}; }
    void reset(T handle = T{}) {
        if (m_handle) {
            Free(m_handle);
        }
        m_handle = handle;
    }

private:
    T m_handle{};
};

inline void freeModule(HMODULE module) {
    FreeLibrary(module);
}
inline void closeKey(HKEY key) {
    RegCloseKey(key);
}
inline void deleteGdiObject(HGDIOBJ object) {
    DeleteObject(object);
}
inline void freeItemIdList(PIDLIST_ABSOLUTE list) {
    CoTaskMemFree(list);
}

using ModuleHandle = UniqueHandle<HMODULE, freeModule>;
using RegistryKey = UniqueHandle<HKEY, closeKey>;
using FontHandle = UniqueHandle<HFONT, deleteGdiObject>;
using ItemIdList = UniqueHandle<PIDLIST_ABSOLUTE, freeItemIdList>;

// A COM interface pointer, released when it goes.
template <typename I>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    I* get() const { return m_pointer; }
    I* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    // For the out-parameter of CoCreateInstance and QueryInterface.
    void** out() {
        reset();
        return reinterpret_cast<void**>(&m_pointer);
    }
    void reset() {
        if (m_pointer) {
            m_pointer->Release();
            m_pointer = nullptr;
        }
    }

private:
    I* m_pointer = nullptr;
};

// COM initialised on this thread for the life of the object (apartment-threaded, as the shell's
// dialogs and objects want).
class ComApartment {
public:
    ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(m_result)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT m_result;
};

}  // namespace kavrin::installer
