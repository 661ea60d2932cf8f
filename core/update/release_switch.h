// The watchman's side of updates: which program folder to run, switching to a verified version,
// and going back when it fails its trial. Everything it decides is kept in the update state of
// the installation folder, so a restart of the watchman picks up where it was.
//
// Use from the watchman:
//   ReleaseSwitch releases(installationFolder);
//   releases.beginPendingTrial();                  // at start and at each quiet moment
//   run the program of releases.programFolder();   // and releases.childStarted(now)
//   on the dashboard's load: releases.dashboardLoaded(now)
//   on a crash:              releases.childCrashed(now)
//   every few seconds:       if (releases.settle(now)) restart the child
#pragma once

#include <filesystem>
#include <optional>

#include "core/update/release_trial.h"
#include "core/update/update_state.h"

namespace kavrin::update {

// The folder of unpacked versions below the installation folder.
inline constexpr const char* kVersionsFolderName = "versions";

class ReleaseSwitch {
public:
    explicit ReleaseSwitch(std::filesystem::path installation);

    // The version being tried, else the version kept, else the installed files themselves.
    std::filesystem::path programFolder() const;

    // Makes a verified, pending version the one to try (unless it was marked bad meanwhile).
    // Returns true when the folder to run has changed.
    bool beginPendingTrial();

    void childStarted(TrialClock::time_point at);
    void dashboardLoaded(TrialClock::time_point at);
    void childCrashed(TrialClock::time_point at);

    // Applies the trial's verdict: a good version is kept; a bad one is marked bad, the version
    // before runs again and a line on standard error says so. Returns true when the folder to
    // run has changed.
    bool settle(TrialClock::time_point now);

    const UpdateState& state() const { return m_state; }

private:
    // The updater writes the same file from the browser process: read it again before a change.
    void reload();
    void save();
    std::filesystem::path folderOf(const std::string& version) const;

    std::filesystem::path m_installation;
    std::filesystem::path m_stateFile;
    UpdateState m_state;
    ReleaseTrial m_trial;
};

}  // namespace kavrin::update
