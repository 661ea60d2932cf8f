#include "core/update/release_switch.h"

#include <iostream>

#include "core/update/package_stage.h"

namespace kavrin::update {

ReleaseSwitch::ReleaseSwitch(std::filesystem::path installation)
    : m_installation(std::move(installation)),
      m_stateFile(m_installation / kStateFileName),
      m_state(loadUpdateState(m_stateFile)) {}

std::filesystem::path ReleaseSwitch::folderOf(const std::string& version) const {
    if (version.empty()) {
        return m_installation;
    }
    return versionFolder(m_installation / kVersionsFolderName, version);
}

std::filesystem::path ReleaseSwitch::programFolder() const {
    std::error_code ignored;
    for (const std::string* version : {&m_state.trial, &m_state.current}) {
        if (!version->empty() && std::filesystem::is_directory(folderOf(*version), ignored)) {
            return folderOf(*version);
        }
    }
    return m_installation;
}

bool ReleaseSwitch::beginPendingTrial() {
    reload();
    const std::string pending = m_state.pending;
    std::error_code ignored;
    if (pending.empty() || !m_state.trial.empty()) {
        return false;
    }
    m_state.pending.clear();
    if (m_state.isBad(pending) || !std::filesystem::is_directory(folderOf(pending), ignored)) {
        save();
        return false;
    }
    m_state.previous = m_state.current;
    m_state.trial = pending;
    m_trial = ReleaseTrial();
    save();
    std::cerr << "HXKavrin: 切换到新版本 " << pending << "\n";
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

bool ReleaseSwitch::settle(TrialClock::time_point now) {
    const TrialJudgement judgement = m_trial.judge(now);
    if (judgement.verdict == TrialVerdict::Undecided) {
        return false;
    }
    reload();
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
            return false;
        case TrialVerdict::Bad:
            break;
    }
    const std::string bad = m_state.trial;
    m_state.markBad(bad);
    m_state.trial.clear();
    m_state.current = m_state.previous;
    save();
    std::cerr << "HXKavrin: 新版本 " << bad << " " << judgement.reason << "，已退回版本 "
              << (m_state.current.empty() ? std::string("（安装的版本）") : m_state.current)
              << "，并标记为不可用\n";
    m_trial = ReleaseTrial();
    return true;
}

void ReleaseSwitch::reload() {
    m_state = loadUpdateState(m_stateFile);
}

void ReleaseSwitch::save() {
    try {
        saveUpdateState(m_stateFile, m_state);
    } catch (const std::exception& failure) {
        std::cerr << "HXKavrin: " << failure.what() << "\n";
    }
}

}  // namespace kavrin::update
