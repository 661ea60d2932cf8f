// The soak's cycle on the bare engine, with none of the program's code: a page that opens and
// closes 5 script popups and reloads, and a window with a profile of its own (as a document
// viewer has) that loads a page, switches it twice and closes. It shows how the engine's own
// memory grows under the cycle that bench/soak/run.py drives through the program, so that the
// program's growth can be told apart from the engine's.
//
//   engine_soak [CYCLES] [--no-popups] [--no-viewer]     default 500 cycles
#include <unistd.h>

#include <httplib.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

// Cycles run before the baseline is taken. Growth is divided by the cycles after it, so main
// accepts only larger counts, which keeps the divisor above zero.
constexpr int kWarmUp = 50;

// On load the page opens its popups, then polls every 20 ms, at most 200 times, until each one has
// finished loading /popup. The path is checked because a new popup can already be complete on its
// blank first document. When the polls run out, it closes the popups and logs "cycle done" all the
// same. main replaces POPUPS with a number; with 0 the wait ends at once, since every() holds for
// an empty list.
const char* const kDashboard = R"HTML(<!doctype html><html><body>dashboard<script>
function later(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
addEventListener('load', async function () {
  var popups = [];
  for (var i = 0; i < POPUPS; i++) {
    popups.push(window.open('/popup', 'p' + i, 'width=300,height=200'));
  }
  for (var t = 0; t < 200; t++) {
    if (popups.every(function (w) {
      try { return w.document.readyState === 'complete' && w.location.pathname === '/popup'; }
      catch (e) { return false; }
    })) break;
    await later(20);
  }
  popups.forEach(function (w) { w.close(); });
  await later(50);
  console.log('cycle done');
});
</script></body></html>)HTML";

// Proportional set size of a process in kB, 0 when it is gone.
long pssKb(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The colon keeps out longer names such as Pss_Anon. A line "Pss:   1234 kB" gives 1234.
        if (line.startsWith("Pss:")) {
            return line.mid(4).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

// Parent process id, or 0 when the process has ended, which stops the climb in treePssKb.
pid_t parentOf(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray stat = file.readAll();
    // The command name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted after the last one. "42 (a b) S 7 1" leaves "S 7 1", and fields[1] is the
    // parent, 7.
    const qsizetype close = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 1 ? static_cast<pid_t>(fields[1].toInt()) : 0;
}

// This process and every process below it, in kB.
long treePssKb() {
    std::map<pid_t, pid_t> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(entry.toInt(&number));
        if (number) {
            parents[pid] = parentOf(pid);
        }
    }
    long total = 0;
    for (const auto& [pid, parent] : parents) {
        // Climbs from each process towards the root and counts it when the climb meets this
        // process, which matches itself on the first step. A parent missing from the map ends the
        // climb. Pages shared between processes are split among them in Pss, so adding the figures
        // does not count them twice.
        for (pid_t p = pid; p > 1; p = parents.count(p) ? parents[p] : 0) {
            if (p == ::getpid()) {
                total += pssKb(pid);
                break;
            }
        }
    }
    return total;
}

// Turns the dashboard's console line into a signal, the one way the script reports to the C++ side
// that its popups are closed.
class DashboardPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;
signals:
    void cycleDone();

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override {
        if (message == QLatin1String("cycle done")) {
            emit cycleDone();
        }
    }
};

// Proportional set sizes in kB: the whole process tree, this process alone, and the renderer of
// the dashboard page alone.
struct Figures {
    long total = 0;
    long browser = 0;
    long renderer = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int cycles = 500;
    bool popups = true;
    bool viewer = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-popups") {
            popups = false;
        } else if (arg == "--no-viewer") {
            // atoi gives 0 for text that is not a number, so unknown words end in the usage
            // message along with counts of 50 or less.
            viewer = false;
        } else if (std::atoi(arg.c_str()) > kWarmUp) {
            cycles = std::atoi(arg.c_str());
        } else {
            std::fprintf(stderr, "usage: engine_soak [CYCLES > %d] [--no-popups] [--no-viewer]\n",
                         kWarmUp);
            return 2;
        }
    }
    // The environment has to be set before the application and the engine start, as they read it
    // then. A platform chosen by the caller is kept.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    httplib::Server server;
    std::string dashboard = kDashboard;
    dashboard.replace(dashboard.find("POPUPS"), 6, popups ? "5" : "0");
    server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(dashboard, "text/html");
    });
    server.Get(R"(/(popup|doc\d))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("<!doctype html><p>" + req.matches[1].str() + "</p>", "text/html");
    });
    // Binding comes before the thread starts, so the port is known when the origin is built.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);

    // The application owns the profile and the view owns the page. The view is declared after the
    // application and so destroyed first, which takes the page away before its profile.
    auto* profile = new QWebEngineProfile(&app);
    QWebEngineView view;
    auto* page = new DashboardPage(profile, &view);
    view.setPage(page);
    view.resize(800, 600);
    view.show();
    QObject::connect(page, &QWebEnginePage::newWindowRequested,
                     [&](QWebEngineNewWindowRequest& request) {
                         // A popup shares the dashboard's profile. The script's close() arrives as
                         // windowCloseRequested, closes the view and, through WA_DeleteOnClose,
                         // deletes it with its page, so popups do not pile up over the cycles.
                         auto* popupView = new QWebEngineView();
                         auto* popup = new QWebEnginePage(profile, popupView);
                         popupView->setPage(popup);
                         popupView->setAttribute(Qt::WA_DeleteOnClose);
                         QObject::connect(popup, &QWebEnginePage::windowCloseRequested, popupView,
                                          &QWidget::close);
                         request.openIn(popup);
                         popupView->resize(300, 200);
                         popupView->show();
                     });

    int cycle = 0;
    Figures warm;
    // The renderer's process id is asked for at each measurement, because the engine may change
    // the process behind a page.
    const auto measure = [&] {
        return Figures{treePssKb(), pssKb(::getpid()),
                       pssKb(static_cast<pid_t>(page->renderProcessPid()))};
    };
    const auto report = [&](const char* label, const Figures& f) {
        std::printf("%-10s cycle %5d  all %7.1f MB  browser %6.1f MB  renderer %6.1f MB\n", label,
                    cycle, f.total / 1024.0, f.browser / 1024.0, f.renderer / 1024.0);
        std::fflush(stdout);
    };
    // The viewer: a window with its own profile that loads a document, switches twice, closes.
    const auto showViewer = [&](auto next) {
        auto* viewerProfile = new QWebEngineProfile();
        auto* viewerView = new QWebEngineView();
        auto* viewerPage = new QWebEnginePage(viewerProfile, viewerView);
        viewerView->setPage(viewerPage);
        viewerView->resize(600, 400);
        viewerView->show();
        // Shared, because the handler captures by value and its count must last from one load to
        // the next.
        auto loads = std::make_shared<int>(0);
        QObject::connect(viewerPage, &QWebEnginePage::loadFinished, viewerView, [=](bool) {
            // Loads finish as doc0 (1), doc1 (2) and doc2 (3); the third closes the viewer. A
            // failed load counts too, so the cycle goes on.
            if (++*loads < 3) {
                viewerPage->load(QUrl(origin + QStringLiteral("/doc%1").arg(*loads)));
                return;
            }
            // Deleting waits for the event loop, since this handler runs inside a signal of the
            // page that is about to go. next() comes last, so the cycle is measured without the
            // viewer.
            QTimer::singleShot(0, [=] {
                delete viewerView;  // the page before its profile
                delete viewerProfile;
                next();
            });
        });
        viewerPage->load(QUrl(origin + QStringLiteral("/doc0")));
    };
    // With 500 cycles it reports at 50, 100, 200, 300 and 400, then at the end.
    const auto endCycle = [&] {
        ++cycle;
        if (cycle == kWarmUp) {
            warm = measure();
            report("warm-up", warm);
        } else if (cycle % 100 == 0 && cycle < cycles) {
            report("", measure());
        }
        if (cycle == cycles) {
            const Figures end = measure();
            report("end", end);
            // A renderer that grows by 4500 kB between cycle 50 and cycle 500 prints as +10.0 kB
            // per cycle.
            const double perCycle = static_cast<double>(cycles - kWarmUp);
            std::printf(
                "growth from warm-up: all %+.1f%%, browser %+.1f kB per cycle, renderer "
                "%+.1f kB per cycle\n",
                100.0 * (end.total - warm.total) / warm.total,
                (end.browser - warm.browser) / perCycle, (end.renderer - warm.renderer) / perCycle);
            app.quit();
            return;
        }
        // Reloading fires the page's load event again, which starts the next cycle.
        page->triggerAction(QWebEnginePage::Reload);
    };
    QObject::connect(page, &DashboardPage::cycleDone, [&] {
        if (viewer) {
            showViewer(endCycle);
        } else {
            endCycle();
        }
    });
    page->load(QUrl(origin + QStringLiteral("/")));
    const int result = app.exec();
    // Stopping the server makes listen_after_bind return; without it the join would wait forever.
    server.stop();
    serving.join();
    return result;
}

#include "engine_soak.moc"
