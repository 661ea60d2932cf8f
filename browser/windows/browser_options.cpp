#include "browser/windows/browser_options.h"

#include "core/api/param_bag.h"

namespace kavrin {

BrowserOptions BrowserOptions::fromParams(const ParamBag& params) {
    return BrowserOptions{params.iGetProp("isDebug") == 2, params.iGetProp("isShowMenu") == 2};
}

}  // namespace kavrin
