// One count over both kinds of allocation.
#include "shared/any_allocation.h"

#include <atomic>

#include "memory_exception.h"
#include "shared/injected_failures.h"

namespace {

InjectedFailures gFailures;
std::atomic<int> gAttempts{0};

}  // namespace

bool anyallocation::Fails()
{
    ++gAttempts;
    return gFailures.Take();
}

void FxAnyAllocFailNth(int n) { gFailures.FailNth(n); }
int FxAnyAllocAttempts() { return gAttempts.load(); }
