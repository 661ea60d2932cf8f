// The one entry of every HXKavrin process.
#pragma once

namespace kavrin {

// True when the arguments carry the engine's process-type switch ("--type=...").
bool isEngineSubprocess(int argc, char** argv);

// Runs the process: an engine subprocess, the configuration-only run or the browser process.
// Always returns 0.
int runEntry(int argc, char** argv);

}  // namespace kavrin
