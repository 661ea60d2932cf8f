/*
 * Decides which version folder the program runs from and takes a new version through a trial. A
 * pending version becomes the trial; settle then makes it current, or marks it bad and goes back
 * to the previous one. The state is read again from its file before these decisions, so changes
 * written there in the meantime are seen. Starts, loads and crashes of the child are passed to the
 * trial in memory and have no effect on the state until settle is called.
 */
#include "core/update/release_switch.h"

#include <string>

#include "core/system/utf8_path.h"
#include "core/update/dotted_version.h"

namespace kavrin::update {

// The initialisers for m_stateFile and m_state read members set before them, so the class must
// declare m_installation, m_stateFile and m_state in that order.
ReleaseSwitch::ReleaseSwitch(std::filesystem::path installation, TrialLimits limits,
                             std::FILE* messages)
    : m_installation(std::move(installation)),
      m_stateFile(m_installation / kStateFileName),
      m_limits(limits),
      m_messages(messages),
      m_state(loadUpdateState(m_stateFile)),
      m_trial(limits) {}

std::filesystem::path ReleaseSwitch::folderOf(const std::string& version) const {
    // An empty version stands for the installation itself.
    if (version.empty()) {
        return m_installation;
    }
    return versionFolder(m_installation / kVersionsFolderName, version);
}

bool ReleaseSwitch::isRunnable(const std::string& version) const {
    std::error_code ignored;
    return !version.empty() && std::filesystem::is_directory(folderOf(version), ignored);
}

std::filesystem::path ReleaseSwitch::programFolder() const {
    // The trial comes before the current version; one whose folder is gone is skipped, down to the
    // installation.
    for (const std::string* version : {&m_state.trial, &m_state.current}) {
        if (isRunnable(*version)) {
            return folderOf(*version);
        }
    }
    return m_installation;
}

bool ReleaseSwitch::versionWaiting() {
    reload();
    return m_state.trial.empty() && !m_state.isBad(m_state.pending) && isRunnable(m_state.pending);
}

bool ReleaseSwitch::beginPendingTrial() {
    reload();
    const std::string pending = m_state.pending;
    if (pending.empty() || !m_state.trial.empty()) {
        return false;
    }
    // Cleared before the checks, so a bad or absent version is dropped from the saved state and
    // not tried again on the next call.
    m_state.pending.clear();
    if (m_state.isBad(pending) || !isRunnable(pending)) {
        save();
        return false;
    }
    // With 1.4 current and 1.5 pending, previous becomes 1.4 and trial 1.5. Current stays 1.4
    // until settle decides.
    m_state.previous = m_state.current;
    m_state.trial = pending;
    // A fresh trial, so events of an earlier version do not count against this one.
    m_trial = ReleaseTrial(m_limits);
    save();
    std::fprintf(m_messages, "HXKavrin: 切换到新版本 %s\n", pending.c_str());
    std::fflush(m_messages);
    return true;
}

void ReleaseSwitch::childStarted(TrialClock::time_point at) {
    m_trial.started(at);
}

void ReleaseSwitch::dashboardLoaded(TrialClock::time_point at) {
    m_trial.dashboardLoaded(at);
}

void ReleaseSwitch::childCrashed(TrialClock::time_point at) {
    m_trial.crashed(at);
}

// Returns true only after going back to the previous version, when programFolder() no longer means
// the trial's folder. Acceptance returns false, since the accepted version is the one already on
// trial.
bool ReleaseSwitch::settle(TrialClock::time_point now) {
    const TrialJudgement judgement = m_trial.judge(now);
    if (judgement.verdict == TrialVerdict::Undecided) {
        return false;
    }
    reload();
    // A verdict needs a trial in the state just read; otherwise there is nothing to accept or
    // reject.
    if (m_state.trial.empty()) {
        return false;
    }
    switch (judgement.verdict) {
        case TrialVerdict::Undecided:
            return false;
        case TrialVerdict::Good:
            m_state.current = m_state.trial;
            m_state.trial.clear();
            save();
            removeOldVersions();
            return false;
        case TrialVerdict::Bad:
            break;
    }
    // Copied because the trial is cleared before the message is printed.
    const std::string bad = m_state.trial;
    m_state.markBad(bad);
    m_state.trial.clear();
    m_state.current = m_state.previous;
    save();
    const std::string back = m_state.current.empty() ? "（安装的版本）" : m_state.current;
    std::fprintf(m_messages, "HXKavrin: 新版本 %s %s，已退回版本 %s，并标记为不可用\n", bad.c_str(),
                 judgement.reason.c_str(), back.c_str());
    std::fflush(m_messages);
    m_trial = ReleaseTrial(m_limits);
    removeOldVersions();
    return true;
}

void ReleaseSwitch::removeOldVersions() {
    // Empty when the installed version is current; then only versions marked bad are removed.
    const auto current = DottedVersion::parse(m_state.current);
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(m_installation / kVersionsFolderName, error)) {
        const std::string name = pathToUtf8(entry.path().filename());
        // With 1.5 current and 1.4 previous, 1.3 is removed, while 1.4 and a newly unpacked 1.6
        // stay.
        const auto version = DottedVersion::parse(name);
        if (!version || name == m_state.current || name == m_state.previous ||
            name == m_state.trial || name == m_state.pending) {
            continue;  // in use, or not a version (a package being unpacked)
        }
        // A higher version may be one the updater has just unpacked.
        if (m_state.isBad(name) || (current && *version < *current)) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

void ReleaseSwitch::reload() {
    m_state = loadUpdateState(m_stateFile);
}

void ReleaseSwitch::save() {
    try {
        saveUpdateState(m_stateFile, m_state);
    } catch (const std::exception& failure) {
        // A failed write is reported and not thrown, so the caller goes on with the state in
        // memory.
        std::fprintf(m_messages, "HXKavrin: %s\n", failure.what());
        std::fflush(m_messages);
    }
}

}  // namespace kavrin::update
