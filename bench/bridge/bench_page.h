// The page the bridge benchmark runs in. It times its own calls with performance.now() and
// hands each result back through a prompt carrying the report marker.
//
// bench.start(kind, count, key, expected) starts one measurement after the current task:
//   "getItem"      count forwarded hxapi.getItem calls, until all their callbacks arrived;
//   "invoke"       count hxapi.invoke('getItem', ...) calls, until all their promises settled;
//   "echo"         the same through the bare forwarded echo;
//   "getItemSync"  count hxapi.getItemSync calls;
//   "echoSync"     the same through the bare synchronous echo.
// The report is a JSON object: kind, count, received, bad (wrong or empty replies), ms.
#pragma once

#include <string>

namespace kavrin::bench {

std::string benchPageHtml();

}  // namespace kavrin::bench
