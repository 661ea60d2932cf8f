// CPU time and run-queue waiting of a process's threads, from /proc/<pid>/task/*/schedstat
// (nanoseconds), summed by the group a thread belongs to: the process's first thread, the
// threads that kept the program's name (the bridge dispatcher among them) and each engine
// thread name. Used to show where a call's time goes across the browser and render processes.
#pragma once

#include <sys/types.h>
#include <map>
#include <string>

namespace kavrin::bench {

struct ThreadTimes {
    double cpuNs = 0;
    double waitNs = 0;  // runnable but not running
};

using CpuSample = std::map<std::string, ThreadTimes>;

// The groups of one process, named with `prefix`; threads that end between two samples are
// lost to both.
CpuSample sampleProcess(pid_t pid, const std::string& prefix);

// `after` minus `before`, group by group.
CpuSample difference(const CpuSample& after, const CpuSample& before);

}  // namespace kavrin::bench
