/*
 * Forwards only changes of the hold state, so hold and release alternate however often setShown
 * repeats the same value.
 */
#include "core/screen/screen_keeper.h"

namespace kavrin {

// m_inhibitor is declared before m_enabled, so the null test sees the pointer already moved in.
ScreenKeeper::ScreenKeeper(std::unique_ptr<ScreenInhibitor> inhibitor, bool enabled)
    : m_inhibitor(std::move(inhibitor)), m_enabled(enabled && m_inhibitor) {}

ScreenKeeper::~ScreenKeeper() {
    setShown(false);
}

void ScreenKeeper::setShown(bool shown) {
    const bool hold = shown && m_enabled;
    if (hold == m_holding) {
        return;
    }
    m_holding = hold;
    if (hold) {
        m_inhibitor->hold();
    } else {
        m_inhibitor->release();
    }
}

}  // namespace kavrin
