#pragma once
// The failures that tests inject into an allocator or a start: every attempt, or the nth from now.
#include <atomic>

class InjectedFailures {
public:
    // n > 0 fails the nth attempt from now (1 = the next one); 0 turns it off.
    void FailNth(int n) { nth_.store(n > 0 ? n : 0); }
    void FailAll(bool on) { all_.store(on); }
    void Reset()
    {
        nth_.store(0);
        all_.store(false);
    }

    // True when this attempt is to fail; it counts against FailNth.
    bool Take()
    {
        if (all_.load())
            return true;
        int n = nth_.load();
        while (n > 0 && !nth_.compare_exchange_weak(n, n - 1)) {
        }
        return n == 1;
    }

private:
    std::atomic<int> nth_{0};
    std::atomic<bool> all_{false};
};
