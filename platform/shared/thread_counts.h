#pragma once
// What both builds' threads share: the processor count and the test hooks' counters.
#include <cstdint>
#include <string>

namespace threads {

// The processors this process may run on: those of its affinity mask, fewer under a CPU quota;
// 0 when the system does not say (each build's own).
uint32_t SystemProcessorCount();
// A CPU quota as whole processors, rounded up: quota microseconds of run time per period; 0 for
// no quota (quota or period not above 0).
uint32_t QuotaProcessors(int64_t quota, int64_t period);
// The same from a cgroup v2 cpu.max text ("max 100000" or "150000 100000"); 0 for no quota or
// an unreadable text.
uint32_t CpuMaxProcessors(const std::string& text);
#if !defined(_WIN32)
// The tightest CPU quota of the cgroups the process is in and of the groups above them, as
// processors; 0 without one. cgroupList is the text of /proc/self/cgroup, mounts the folder where
// the cgroup hierarchies are mounted (v2 there or in its "unified", v1 in its "cpu" folders).
uint32_t CgroupQuotaProcessors(const std::string& cgroupList, const std::string& mounts);
#endif
// Takes one start off the countdown of FxThreadFailNthStart: true when this start is to fail.
bool StartFailsForTesting();
// CWinThread::Begin counts a started thread, Join counts it joined.
void CountStarted();
void CountJoined();

}  // namespace threads
