// Where a bridge call's time goes on the browser side, measured natively (no engine): the
// per-call cost of each step the bridge adds to the bare transport, to tell what dominates
// when a ratio falls short.
#pragma once

#include <string>

namespace kavrin {
class PageApi;
}

namespace kavrin::bench {

// Prints one line per step, in microseconds per call (median of three batches).
void printNativeBreakdown(const PageApi& api, const std::string& key,
                          const std::string& frameOrigin);

}  // namespace kavrin::bench
