/*
 * Reads per-thread scheduler counters from /proc and folds them into named groups, so that two
 * samples can be subtracted to give the cost of the work between them. The counters are running
 * totals, so one sample alone says little about a measurement.
 */
#include "cpu_usage.h"

#include <filesystem>
#include <fstream>

namespace kavrin::bench {

CpuSample sampleProcess(pid_t pid, const std::string& prefix) {
    CpuSample sample;
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    std::string programName;
    std::getline(std::ifstream(process / "comm"), programName);
    const std::filesystem::path tasks = process / "task";
    std::error_code error;
    // With the error code, a task directory that cannot be opened gives an empty sample, not an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(entry.path() / "schedstat");
        std::ifstream comm(entry.path() / "comm");
        double cpu = 0;
        double wait = 0;
        std::string name;
        if (!(stat >> cpu >> wait) || !std::getline(comm, name)) {
            continue;  // the thread ended meanwhile
        }
        std::string group;
        // Tested by thread id before the name, since this thread usually carries the program's
        // name too.
        if (entry.path().filename() == std::to_string(pid)) {
            group = "main thread";
        } else if (name == programName) {
            group = "unnamed threads";
        } else {
            group = name;
        }
        ThreadTimes& times = sample[prefix + group];
        times.cpuNs += cpu;
        times.waitNs += wait;
    }
    return sample;
}

CpuSample difference(const CpuSample& after, const CpuSample& before) {
    CpuSample result;
    for (const auto& [group, times] : after) {
        ThreadTimes delta = times;
        // A group absent from `before` keeps its full value.
        if (const auto it = before.find(group); it != before.end()) {
            delta.cpuNs -= it->second.cpuNs;
            delta.waitNs -= it->second.waitNs;
        }
        result[group] = delta;
    }
    return result;
}

}  // namespace kavrin::bench
