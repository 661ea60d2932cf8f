/*
 * Hands out the file opener in use: the one last set, kept in an atomic pointer that does not own
 * it, or the system's when that is null.
 */
#include "core/files/shell_open.h"

#include <atomic>

namespace kavrin {

namespace {

std::atomic<ShellOpener*>& replacement() {
    static std::atomic<ShellOpener*> opener{nullptr};
    return opener;
}

}  // namespace

void setShellOpener(ShellOpener* opener) {
    replacement().store(opener);
}

ShellOpener& shellOpener() {
    ShellOpener* opener = replacement().load();
    return opener ? *opener : systemShellOpener();
}

}  // namespace kavrin
