#include "browser/startup/engine_host.h"

#include "core/api/param_bag.h"

namespace kavrin {

namespace {
EngineHost gHost;
}  // namespace

BrowserOptions BrowserOptions::fromParams(const ParamBag& params) {
    return BrowserOptions{params.iGetProp("isDebug") == 2, params.iGetProp("isShowMenu") == 2};
}

void setEngineHost(const EngineHost& host) {
    gHost = host;
}

const EngineHost& engineHost() {
    return gHost;
}

}  // namespace kavrin
