// Throughput of the page API measured in the page, against the bare transport in the same run
// and engine:
//   forwarded: N hxapi.getItem calls back to back until all N callbacks arrived, against N
//              forwarded echoes (prompt answered at once, echo delivered by
//              "$hxapi.currCallBack(...)" posted to the window thread; no dispatcher thread and
//              no operation);
//   synchronous: N hxapi.getItemSync calls against N synchronous echoes;
//   invoke:    N hxapi.invoke('getItem', ...) calls until all N promises settled, against the
//              forwarded hxapi.getItem above.
// Each measurement runs seven times, bridge and echo in alternating order; medians are
// reported, and each ratio compares the two kinds of its own pair (the forwarded getItem of the
// invoke pair is the one measured beside invoke). Goals (bare echo time over bridge time):
// forwarded at least 1.0, synchronous at least 0.9; invoke at least 1.0 (forwarded getItem time
// over invoke time). To show where the time goes, it also prints the CPU per call of the browser's
// and the renderer's threads, and the cost of each browser-side step of a bridge call measured
// natively.
//
//   bridge_bench [N]        N calls per measurement, default 2000
#include <unistd.h>

#include <httplib.h>
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_page.h"
#include "browser/app/browser_app.h"
#include "browser/bridge/bridge_scheme.h"
#include "browser/startup/engine_setup.h"
#include "core/api/page_api.h"
#include "echo_channel.h"
#include "native_breakdown.h"
#include "page_runner.h"

namespace {

using kavrin::bench::Measurement;

constexpr int kRepeats = 7;
constexpr double kForwardedGoal = 1.0;
constexpr double kSynchronousGoal = 0.9;
constexpr double kInvokeGoal = 1.0;
constexpr const char* kItemValue = "bridge benchmark value";

// The benchmark page on 127.0.0.1 and a free port, served from a thread.
class PageServer {
public:
    explicit PageServer(const std::string& html) {
        m_server.Get("/kavrin/", [html](const httplib::Request&, httplib::Response& res) {
            res.set_content(html, "text/html; charset=utf-8");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~PageServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::string url() const { return origin() + "/kavrin/"; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// The item the page reads: a key of the benchmark's own, removed again however the run ends.
class BenchItem {
public:
    explicit BenchItem(const kavrin::PageApi& api)
        : m_api(api), m_key("bridge-bench-" + std::to_string(::getpid())) {
        const auto reply = kavrin::parseJsonOrNull(
            m_api.setItem(kavrin::toJsonText(kavrin::Json{{"key", m_key}, {"val", kItemValue}})));
        if (reply.value("errcode", 1) != 0) {
            throw std::runtime_error("cannot store the benchmark item: " + reply.dump());
        }
    }
    ~BenchItem() {
        const auto reply =
            kavrin::parseJsonOrNull(m_api.rmItem(kavrin::toJsonText(kavrin::Json{{"key", m_key}})));
        if (reply.value("errcode", 1) != 0 || reply.value("content", true)) {
            std::cerr << "warning: the benchmark item " << m_key << " was not removed\n";
        }
    }
    BenchItem(const BenchItem&) = delete;
    BenchItem& operator=(const BenchItem&) = delete;
    const std::string& key() const { return m_key; }

private:
    const kavrin::PageApi& m_api;
    std::string m_key;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int parseCount(int argc, char** argv) {
    if (argc < 2) {
        return 2000;
    }
    char* end = nullptr;
    const long n = std::strtol(argv[1], &end, 10);
    if (argc > 2 || *end != '\0' || n < 1 || n > 1000000) {
        return -1;
    }
    return static_cast<int>(n);
}

void printRow(const char* label, double ms, int n) {
    std::printf("  %-32s %9.1f ms  %9.0f calls/s\n", label, ms, n / (ms / 1000.0));
}

void printRatio(const char* label, double bridgeMs, double echoMs, double goal) {
    const double ratio = echoMs / bridgeMs;
    std::printf("  %-32s %9.2f   (goal >= %.2f: %s)\n", label, ratio, goal,
                ratio >= goal ? "met" : "MISSED");
}

// CPU time per call of each thread group (run-queue waiting in brackets), for every group that
// used at least 1 us per call in one of the measurements.
void printCpuTable(const std::map<QString, kavrin::bench::CpuSample>& cpu,
                   const std::map<QString, double>& callsOf) {
    const std::vector<QString> kinds = {"getItem", "echo", "getItemSync", "echoSync", "invoke"};
    std::printf("\nCPU per call in us (run-queue wait), threads by group, all repeats:\n");
    std::printf("  %-34s", "");
    for (const QString& kind : kinds) {
        std::printf(" %16s", qPrintable(kind));
    }
    std::printf("\n");
    std::map<std::string, bool> groups;
    for (const auto& [kind, sample] : cpu) {
        const double calls = callsOf.at(kind);
        for (const auto& [group, t] : sample) {
            groups[group] = groups[group] || t.cpuNs / calls >= 1000 || t.waitNs / calls >= 1000;
        }
    }
    std::map<QString, kavrin::bench::ThreadTimes> totals;
    for (const auto& [group, shown] : groups) {
        if (shown) {
            std::printf("  %-34s", group.c_str());
        }
        for (const QString& kind : kinds) {
            const double calls = callsOf.at(kind);
            const auto& sample = cpu.at(kind);
            const auto it = sample.find(group);
            const kavrin::bench::ThreadTimes t =
                it == sample.end() ? kavrin::bench::ThreadTimes{} : it->second;
            totals[kind].cpuNs += t.cpuNs;
            totals[kind].waitNs += t.waitNs;
            if (shown) {
                std::printf(" %7.1f (%6.1f)", t.cpuNs / calls / 1000, t.waitNs / calls / 1000);
            }
        }
        if (shown) {
            std::printf("\n");
        }
    }
    std::printf("  %-34s", "all threads of both processes");
    for (const QString& kind : kinds) {
        const double calls = callsOf.at(kind);
        std::printf(" %7.1f (%6.1f)", totals[kind].cpuNs / calls / 1000,
                    totals[kind].waitNs / calls / 1000);
    }
    std::printf("\n");
}

int runBenchmark(int n) {
    kavrin::bench::PageRunner runner;
    // The program's page API, as the program builds it, with the echo channel in front; it lives
    // until the process ends.
    auto* browser = new kavrin::BrowserApp(
        kavrin::PageParts::forProgram(nullptr), {}, [&runner](kavrin::PageServices& bridge) {
            return kavrin::bench::makeEchoChannel(
                bridge, [&runner](const QString& r) { runner.onReport(r); });
        });
    kavrin::PageApi& api = browser->api();
    PageServer server(kavrin::bench::benchPageHtml());
    api.dashboard().set(kavrin::Origin::fromUrl(server.url()));
    BenchItem item(api);
    const QString key = QString::fromStdString(item.key());
    const QString expected = QString::fromLatin1(kItemValue) + QStringLiteral("\r\n");

    runner.load(*browser, QString::fromStdString(server.url()),
                kavrin::bench::echoDocumentScript());

    // Bridge and echo of one kind, in alternating order from one repeat to the next.
    const std::vector<std::pair<QString, QString>> pairs = {
        {"getItem", "echo"}, {"getItemSync", "echoSync"}, {"invoke", "getItem"}};
    // Warm-up: the dispatcher thread, the script compiler and the item file's cache.
    for (const auto& [bridge, echo] : pairs) {
        runner.measure(bridge, std::min(n, 200), key, expected);
        runner.measure(echo, std::min(n, 200), key, expected);
    }
    std::map<std::pair<std::size_t, QString>, std::vector<double>> times;  // by pair and kind
    std::map<QString, kavrin::bench::CpuSample> cpu;
    std::map<QString, double> calls;  // measured calls of each kind (getItem runs in two pairs)
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        std::printf("repeat %d:", repeat + 1);
        for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
            const auto& [bridge, echo] = pairs[pair];
            const bool bridgeFirst = repeat % 2 == 0;
            for (const QString& kind : {bridgeFirst ? bridge : echo, bridgeFirst ? echo : bridge}) {
                const Measurement m = runner.measure(kind, n, key, expected);
                times[{pair, kind}].push_back(m.ms);
                calls[kind] += n;
                for (const auto& [group, t] : m.cpu) {
                    cpu[kind][group].cpuNs += t.cpuNs;
                    cpu[kind][group].waitNs += t.waitNs;
                }
                std::printf("  %s %.1f ms", qPrintable(kind), m.ms);
                if (m.sentMs > 0) {
                    std::printf(" (sent %.1f, first %.1f)", m.sentMs, m.firstMs);
                }
                std::fflush(stdout);
            }
        }
        std::printf("\n");
    }

    const double getItem = median(times[{0, "getItem"}]);
    const double echo = median(times[{0, "echo"}]);
    const double getItemSync = median(times[{1, "getItemSync"}]);
    const double echoSync = median(times[{1, "echoSync"}]);
    const double invoke = median(times[{2, "invoke"}]);
    const double getItemBesideInvoke = median(times[{2, "getItem"}]);
    std::printf("\nN = %d calls per measurement, medians of %d (Qt %s)\n", n, kRepeats, qVersion());
    printRow("forwarded hxapi.getItem", getItem, n);
    printRow("bare forwarded echo", echo, n);
    printRow("synchronous hxapi.getItemSync", getItemSync, n);
    printRow("bare synchronous echo", echoSync, n);
    printRow("hxapi.invoke('getItem')", invoke, n);
    printRow("forwarded hxapi.getItem beside it", getItemBesideInvoke, n);
    printRatio("forwarded / bare forwarded", getItem, echo, kForwardedGoal);
    printRatio("synchronous / bare synchronous", getItemSync, echoSync, kSynchronousGoal);
    printRatio("invoke / forwarded getItem", invoke, getItemBesideInvoke, kInvokeGoal);
    printCpuTable(cpu, calls);
    kavrin::bench::printNativeBreakdown(api, item.key(), server.origin());
    api.dashboard().set(std::nullopt);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = parseCount(argc, argv);
    if (n < 0) {
        std::cerr << "usage: bridge_bench [N]   (N calls per measurement, 1..1000000, default "
                     "2000)\n";
        return 2;
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    kavrin::applyEngineSwitches({}, /*verboseLog=*/false);
    kavrin::registerBridgeScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    try {
        return runBenchmark(n);
    } catch (const std::exception& e) {
        std::cerr << "bridge_bench: " << e.what() << "\n";
        return 1;
    }
}
