#include <windows.h>

#include "converter/logic/finish_event.h"
#include "converter/logic/viewer_error.h"

namespace mirvox {

struct TFinishEvent::Impl {
    HANDLE handle = nullptr;
};

TFinishEvent::TFinishEvent() : m_impl(std::make_unique<Impl>()) {
    m_impl->handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_impl->handle == nullptr) {
        throw ViewerError("CreateEventW failed",
                          static_cast<std::int32_t>(HRESULT_FROM_WIN32(GetLastError())));
    }
}

TFinishEvent::~TFinishEvent() {
    CloseHandle(m_impl->handle);
}

void TFinishEvent::set() {
    SetEvent(m_impl->handle);
}

void TFinishEvent::reset() {
    ResetEvent(m_impl->handle);
}

TWaitResult TFinishEvent::wait(unsigned milliseconds) {
    switch (WaitForSingleObject(m_impl->handle, milliseconds)) {
        case WAIT_OBJECT_0:
            return TWaitResult::Signalled;
        case WAIT_TIMEOUT:
            return TWaitResult::TimedOut;
        default:
            return TWaitResult::Failed;
    }
}

}  // namespace mirvox
