// Engine set-up of the browser process: switches, subprocess executable, log and language.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace kavrin {

inline constexpr const char* kEngineLocale = "zh-CN";
inline constexpr const char* kEngineLogName = "debug.log";

// The engine switches of the program (the same-origin policy stays on): client-certificate requests
// of internal fetches ignored, Chinese interface, verbose log to a file in the program folder, and
// the dashboard ports allowed even where the engine counts them as unsafe (10080, the default
// dashboard port, is one of those).
QStringList engineSwitches(const QString& logFolder, const QList<int>& dashboardPorts,
                           bool verboseLog = true);

// The variable the engine itself adds to the environment when its context starts.
inline constexpr const char* kEngineDriverVariable = "force_s3tc_enable";

// Sets the process environment the engine reads when it starts: its switches and this very
// executable as the subprocess executable; and the variable the engine would add itself, so that
// starting the engine changes no more than a value. Call before the engine's first profile
// exists, and before the program starts a thread of its own that reads the environment.
void prepareEngineEnvironment(const QList<int>& dashboardPorts = {});

// Starts the engine's browser side now: its global context, which takes tens of milliseconds on
// this thread, and the helper processes it launches, which then load their libraries while the
// rest of the start goes on. Through the engine's default profile, which stays in memory and
// which no window of the program uses. Call once the QApplication and its name exist.
void startEngine();

// Only the switches (for programs whose engine subprocesses are the engine's own).
void applyEngineSwitches(const QList<int>& dashboardPorts = {}, bool verboseLog = true);

// The engine writes its log to the standard error stream of the browser process and of every
// subprocess: it is sent to a fresh "debug.log" in the program folder (left alone when that
// file cannot be written), with the given secrets (the login password) blotted out of every line.
// The program's own lines (those that begin with kProgramLinePrefix) go on to the standard error
// the process was given as well.
inline constexpr const char* kProgramLinePrefix = "HXKavrin: ";
void redirectEngineLog(const std::vector<std::string>& secrets);

}  // namespace kavrin
