// The contract between the HXKavrin executable and its two modules: the browser module (engine
// and windows) for the browser process, and the engine module for the engine's subprocesses.
#pragma once

namespace kavrin {
struct CommandLine;
}

// The module's entry: runs an engine subprocess (options is null) or the browser process with
// the parsed command line, and returns when it has ended.
using KavrinBrowserMain = int (*)(int argc, char** argv, const kavrin::CommandLine* options);

inline constexpr const char* kBrowserModuleName = "hxkavrin_browser";
inline constexpr const char* kBrowserMainSymbol = "kavrinBrowserMain";

// The engine module's entry: runs an engine subprocess and returns when it has ended.
using KavrinEngineMain = int (*)(int argc, char** argv);

inline constexpr const char* kEngineModuleName = "hxkavrin_engine";
inline constexpr const char* kEngineMainSymbol = "kavrinEngineMain";
