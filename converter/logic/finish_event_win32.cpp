/*
 * Wraps a kernel event whose handle is created with the object and closed with it, and maps the
 * outcome of a wait to WaitResult.
 */
#include <windows.h>

#include "converter/logic/finish_event.h"
#include "converter/logic/viewer_error.h"

namespace mirvox {

struct FinishEvent::Impl {
    HANDLE handle = nullptr;
};

FinishEvent::FinishEvent() : m_impl(std::make_unique<Impl>()) {
    // TRUE makes it manual-reset, so a signal lasts until reset; FALSE starts it unsignalled.
    m_impl->handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_impl->handle == nullptr) {
        // The destructor does not run when the constructor throws, so no null handle reaches
        // CloseHandle.
        throw ViewerError("CreateEventW failed",
                          static_cast<std::int32_t>(HRESULT_FROM_WIN32(GetLastError())));
    }
}

FinishEvent::~FinishEvent() {
    CloseHandle(m_impl->handle);
}

void FinishEvent::set() {
    SetEvent(m_impl->handle);
}

void FinishEvent::reset() {
    ResetEvent(m_impl->handle);
}

WaitResult FinishEvent::wait(unsigned milliseconds) {
    switch (WaitForSingleObject(m_impl->handle, milliseconds)) {
        case WAIT_OBJECT_0:
            return WaitResult::Signalled;
        case WAIT_TIMEOUT:
            return WaitResult::TimedOut;
        default:
            return WaitResult::Failed;
    }
}

}  // namespace mirvox
