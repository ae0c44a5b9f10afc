#pragma once
// What both builds' threads share: the processor count and the test hooks' counters.
#include <cstdint>

namespace threads {

// The processor count the system reports; 0 when it does not say (each build's own).
uint32_t SystemProcessorCount();
// Takes one start off the countdown of FxThreadFailNthStart: true when this start is to fail.
bool StartFailsForTesting();
// CWinThread::Begin counts a started thread, Join counts it joined.
void CountStarted();
void CountJoined();

}  // namespace threads
