/*
 * Sorts endings into kinds and spaces out the restarts.
 */
#include "core/watch/restart_policy.h"

#include <algorithm>

namespace kavrin {

EndKind judgeExit(const ChildExit& exit) {
    // Comes first because `code` is then a signal number: signal 3 would pass for
    // kModuleMissingExitCode.
    if (exit.signalled) {
        return EndKind::Failure;
    }
    if (exit.code == kChosenEndingExitCode) {
        return EndKind::Chosen;
    }
    if (exit.code == kModuleMissingExitCode) {
        return EndKind::ModuleMissing;
    }
    return EndKind::Failure;
}

std::chrono::milliseconds RestartBackoff::nextWait(std::chrono::milliseconds ranFor) {
    if (ranFor >= kGoodRun) {
        m_next = kFirstWait;
    }
    const auto wait = m_next;
    // Short runs wait 1, 2, 4, 8, 16, 32, then 60 s.
    m_next = std::min(m_next * 2, kLongestWait);
    return wait;
}

}  // namespace kavrin
