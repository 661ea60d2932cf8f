// The update module's entry.
#include <cstdio>
#include <exception>

#include "core/update/update_module.h"

// Lets no exception out, since the caller reaches this entry as a plain C function. `setup` is
// dereferenced unchecked and must not be null.
extern "C" __attribute__((visibility("default"))) int kavrinCheckForUpdate(
    const kavrin::update::UpdateSetup* setup) {
    using kavrin::update::CheckOutcome;
    try {
        return static_cast<int>(kavrin::update::checkForUpdate(*setup));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "HXKavrin: 检查更新失败：%s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "HXKavrin: 检查更新失败\n");
    }
    return static_cast<int>(CheckOutcome::Interrupted);
}
