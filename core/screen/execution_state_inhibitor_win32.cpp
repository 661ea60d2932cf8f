// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include "core/screen/screen_keeper.h"

namespace kavrin {

namespace {

// The display and the system stay on while the thread's execution state asks for it.
class ExecutionStateInhibitor : public ScreenInhibitor {
public:
    void hold() override {
        SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    }
    void release() override { SetThreadExecutionState(ES_CONTINUOUS); }
};

}  // namespace

std::unique_ptr<ScreenInhibitor> makeExecutionStateInhibitor() {
    return std::make_unique<ExecutionStateInhibitor>();
}

}  // namespace kavrin
