// The one entry of every HXKavrin process.
#pragma once

namespace kavrin {

// True when the arguments carry the engine's process-type switch ("--type=...").
bool isEngineSubprocess(int argc, char** argv);

// Runs the process: an engine subprocess, the configuration-only run, the watchman (the first
// process of a normal start) or the browser process (the watchman's child). Returns the exit
// code: 0 after the configuration-only run, kModuleMissingExitCode (3) when the browser module
// or the engine's libraries cannot be loaded, otherwise the code the engine subprocess, the
// browser process or the watchman (runWatchman) ends with.
int runEntry(int argc, char** argv);

}  // namespace kavrin
