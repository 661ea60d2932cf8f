// The watchman's side of updates: which program folder to run, switching to a verified version,
// and going back when it fails its trial. Everything it decides is kept in the update state of
// the installation folder, so a restart of the watchman picks up where it was.
//
// The watchman asks it before each start (beginPendingTrial, programFolder), tells it what each
// run did (childStarted, dashboardLoaded, childCrashed) and lets it judge (settle).
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>

#include "core/update/release_trial.h"
#include "core/update/update_state.h"
#include "core/update/version_folder.h"
#include "core/watch/release_choice.h"

namespace kavrin::update {

class ReleaseSwitch : public ReleaseChoice {
public:
    // `messages` receives a line for every switch and every version gone back from.
    explicit ReleaseSwitch(std::filesystem::path installation, TrialLimits limits = {},
                           std::FILE* messages = stderr);

    // The version being tried, else the version kept, else the installed files themselves.
    std::filesystem::path programFolder() const override;

    // Makes a verified, pending version the one to try (unless it was marked bad meanwhile).
    // Returns true when the folder to run has changed.
    bool beginPendingTrial() override;
    bool versionWaiting() override;
    bool trying() const override { return !m_state.trial.empty(); }

    void childStarted(TrialClock::time_point at) override;
    void dashboardLoaded(TrialClock::time_point at) override;
    void childCrashed(TrialClock::time_point at) override;

    // Applies the trial's verdict: a good version is kept; a bad one is marked bad, the version
    // before runs again and a line says so. Returns true when the folder to run has changed.
    // Either way, versions no longer needed are removed from the disk.
    bool settle(TrialClock::time_point now) override;

    const UpdateState& state() const { return m_state; }

private:
    // The updater writes the same file from the browser process: read it again before a change.
    void reload();
    void save();
    std::filesystem::path folderOf(const std::string& version) const;
    bool isRunnable(const std::string& version) const;
    // Removes the folders of bad versions and of versions older than the one kept, except the
    // version to go back to.
    void removeOldVersions();

    std::filesystem::path m_installation;
    std::filesystem::path m_stateFile;
    TrialLimits m_limits;
    std::FILE* m_messages;
    UpdateState m_state;
    ReleaseTrial m_trial;
};

}  // namespace kavrin::update
