// 10,000 PCs asking for updates with the program's own schedule: every PC asks once after its
// dashboard has loaded, then after each wait that CheckSchedule draws. Counts the asks of every
// minute and compares the busiest minute with the mean.
//   update_schedule_sim [pcs=10000] [days=7] [interval-seconds=21600]
// Two fleets: PCs that started at random times over a day (a fleet that has been running), and
// PCs that all started within the same ten minutes (after a power cut), for which it also tells
// how long the spread takes to settle under 1.5 times the mean.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/update/check_schedule.h"

namespace {

using kavrin::update::CheckSchedule;
using kavrin::update::kDefaultCheckInterval;

struct Fleet {
    std::vector<int> perMinute;
};

Fleet simulate(int pcs, int days, std::chrono::seconds interval, double startSpreadMinutes,
               std::uint64_t seed) {
    const int minutes = days * 24 * 60;
    Fleet fleet{std::vector<int>(static_cast<std::size_t>(minutes), 0)};
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> start(0.0, startSpreadMinutes);
    for (int pc = 0; pc < pcs; ++pc) {
        CheckSchedule schedule(interval, random());
        double at = start(random);  // minutes; the first ask once the dashboard has loaded
        while (at < minutes) {
            ++fleet.perMinute[static_cast<std::size_t>(at)];
            at += static_cast<double>(schedule.nextWait().count()) / 60000.0;
        }
    }
    return fleet;
}

// The busiest minute from `from` on, over the mean of the same minutes.
double peakOverMean(const Fleet& fleet, int from) {
    long total = 0;
    int peak = 0;
    for (std::size_t m = static_cast<std::size_t>(from); m < fleet.perMinute.size(); ++m) {
        total += fleet.perMinute[m];
        peak = std::max(peak, fleet.perMinute[m]);
    }
    const double mean =
        static_cast<double>(total) / static_cast<double>(fleet.perMinute.size() - from);
    return peak / mean;
}

// The expected busiest of `minutes` minutes whose counts are independent and Poisson with
// `mean`: the least count that at most half the runs exceed in any minute.
double expectedPeak(double mean, int minutes) {
    double term = std::exp(-mean);  // P(X = 0)
    double below = term;            // P(X <= k)
    int k = 0;
    while (std::pow(below, minutes) < 0.5) {
        ++k;
        term *= mean / k;
        below += term;
    }
    return k;
}

}  // namespace

int main(int argc, char** argv) {
    const int pcs = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int days = argc > 2 ? std::atoi(argv[2]) : 7;
    const std::chrono::seconds seconds(argc > 3 ? std::atol(argv[3])
                                                : kDefaultCheckInterval.count());
    const double interval = static_cast<double>(seconds.count()) / 60.0;

    const Fleet running = simulate(pcs, days, seconds, 24 * 60, 11);
    // Once every PC has started and asked again: before that the fleet is still growing.
    const int settled = 24 * 60 + static_cast<int>(interval);
    const double ratio = peakOverMean(running, settled);
    const double mean = pcs / interval;
    const int measured = days * 24 * 60 - settled;
    std::printf(
        "%d PCs, %d days, interval %.0f min +-20%%, started over a day: busiest minute "
        "%.2f x the mean (mean %.1f asks a minute; goal <= 1.5)\n",
        pcs, days, interval, ratio, mean);
    std::printf(
        "  for comparison, PCs asking independently of each other at that mean: the busiest of "
        "%d minutes is expected at %.2f x the mean, of the %d minutes of one interval at %.2f x\n",
        measured, expectedPeak(mean, measured) / mean, static_cast<int>(interval),
        expectedPeak(mean, static_cast<int>(interval)) / mean);

    const Fleet together = simulate(pcs, days, seconds, 10, 12);
    int settleMinute = -1;
    for (int from = 0; from < days * 24 * 60 - static_cast<int>(interval); from += 60) {
        if (peakOverMean(together, from) <= 1.5) {
            settleMinute = from;
            break;
        }
    }
    std::printf(
        "the same PCs all started within 10 minutes: busiest minute of the first day "
        "%.1f x the mean; under 1.5 x from hour %d on\n",
        peakOverMean(together, 0), settleMinute < 0 ? -1 : settleMinute / 60);
    return ratio <= 1.5 ? 0 : 1;
}
