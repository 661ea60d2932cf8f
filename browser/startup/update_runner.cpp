/*
 * Runs update checks one at a time, each on a worker thread that hands its outcome back to this
 * object's thread. The first dashboard load starts the first check, and checkDone then sets a
 * single-shot timer that starts the next, so the wait counts from the end of a check. The running
 * flag and the timer stay on the object's thread.
 */
#include "browser/startup/update_runner.h"

#include <QMetaObject>

#include <random>

#include <cstdio>

#include "core/api/page_api.h"
#include "core/system/program_version.h"
#include "core/system/shared_library.h"
#include "core/system/system_info.h"
#include "core/system/utf8_path.h"
#include "core/update/update_module.h"

namespace kavrin {

UpdateRunner::UpdateRunner(PageApi& api, const CommandLine& options, QObject* parent)
    : QObject(parent),
      m_api(api),
      m_schedule(update::checkIntervalFrom(options), std::random_device{}()) {
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, &UpdateRunner::startCheck);
}

UpdateRunner::~UpdateRunner() {
    // The worker uses this object's members, so they must not go away before it ends.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void UpdateRunner::dashboardLoaded() {
    // Later loads change nothing, as the timer already keeps the checks going.
    if (!m_started) {
        m_started = true;
        startCheck();
    }
}

update::UpdateSetup UpdateRunner::setupNow() const {
    update::UpdateSetup setup;
    setup.installation = pathFromUtf8(dataFolder());
    setup.dashboard = m_api.dashboard().get();
    if (setup.dashboard) {
        setup.serverOrigin = setup.dashboard->toString();
    }
    const auto running = update::DottedVersion::parse(programVersion());
    setup.running = running ? *running : *update::DottedVersion::parse("0");
    return setup;
}

void UpdateRunner::startCheck() {
    if (m_running) {
        return;
    }
    update::UpdateSetup setup = setupNow();
    // Ending through checkDone sets the timer again; a bare return would stop the checks for good.
    if (!setup.dashboard) {
        checkDone(update::CheckOutcome::Unchanged);  // nothing to ask yet: the next time
        return;
    }
    // A finished thread stays joinable, and assigning a new one over it would terminate the
    // program.
    if (m_worker.joinable()) {
        m_worker.join();  // the last check, long ended
    }
    m_running = true;
    m_worker = std::thread([this, setup = std::move(setup)]() mutable {
        setup.hxDeviceId = m_api.getHXDeviceId();  // runs the device queries: off the window
        const update::CheckOutcome outcome = runCheck(setup);
        QMetaObject::invokeMethod(
            this, [this, outcome] { checkDone(outcome); }, Qt::QueuedConnection);
    });
}

update::CheckOutcome UpdateRunner::runCheck(const update::UpdateSetup& setup) {
    // The library object is kept even when loading failed, so the load is tried and reported once.
    if (!m_module) {
        m_module = std::make_unique<SharedLibrary>(
            exeFolder() + SharedLibrary::fileName(update::kUpdateModuleName));
        if (!m_module->loaded()) {
            std::fprintf(stderr, "HXKavrin: 无法加载更新模块：%s\n", m_module->error().c_str());
        }
    }
    const auto check = reinterpret_cast<update::KavrinCheckForUpdate>(
        m_module->symbol(update::kUpdateCheckSymbol));
    // Without the entry the check counts as interrupted, and the schedule goes on.
    if (!check) {
        return update::CheckOutcome::Interrupted;
    }
    return static_cast<update::CheckOutcome>(check(&setup));
}

void UpdateRunner::checkDone(update::CheckOutcome outcome) {
    m_running = false;
    if (outcome == update::CheckOutcome::Staged) {
        emit versionStaged();
    }
    emit checkEnded(static_cast<int>(outcome));
    m_next.start(m_schedule.nextWait());
}

}  // namespace kavrin
