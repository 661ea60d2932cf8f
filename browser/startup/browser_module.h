// The contract between the HXKavrin executable and its browser module (engine and windows).
#pragma once

namespace kavrin {
class ParamBag;
}

// The module's entry: runs an engine subprocess (params is null) or the browser process with
// the parsed command line, and returns when it has ended.
using KavrinBrowserMain = int (*)(int argc, char** argv, const kavrin::ParamBag* params);

inline constexpr const char* kBrowserModuleName = "hxkavrin_browser";
inline constexpr const char* kBrowserMainSymbol = "kavrinBrowserMain";
