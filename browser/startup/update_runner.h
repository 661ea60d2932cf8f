// Asks the dashboard's server for a new version of the program: once after the dashboard has
// loaded, then on the check schedule. Each check runs on a thread of its own, never on the
// window thread, through the update module (opened at the first check, so that the start does
// not pay for it); a verified version is unpacked beside the running one and the watchman is
// told that it waits.
#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <thread>

#include "core/update/check_schedule.h"
#include "core/update/update_check.h"

namespace kavrin {

class PageApi;
class SharedLibrary;

class UpdateRunner : public QObject {
    Q_OBJECT
public:
    // Checks for the server of `api`'s dashboard, with the interval of `options`.
    UpdateRunner(PageApi& api, const CommandLine& options, QObject* parent = nullptr);
    // Waits for a check that still runs: it keeps its files consistent to the end.
    ~UpdateRunner() override;

    // Starts the first check, unless checks have started already.
    void dashboardLoaded();

signals:
    // A verified version waits to be run.
    void versionStaged();
    // A check has ended (with `outcome`, one of update::CheckOutcome).
    void checkEnded(int outcome);

private:
    void startCheck();
    void checkDone(update::CheckOutcome outcome);
    update::UpdateSetup setupNow() const;
    // Runs one check through the update module, opened the first time (on the worker thread).
    update::CheckOutcome runCheck(const update::UpdateSetup& setup);

    PageApi& m_api;
    update::CheckSchedule m_schedule;
    QTimer m_next;
    std::unique_ptr<SharedLibrary> m_module;  // used by the worker only
    std::thread m_worker;
    bool m_started = false;
    bool m_running = false;
};

}  // namespace kavrin
