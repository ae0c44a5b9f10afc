#pragma once
// The progress line of long renders, shown on a terminal's standard error.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// The line's text: frames done of total, the share done, the time left (estimated from the frames
// done so far; unknown before the first) and, while a frame renders, the share of that frame done
// in percent (framePercent < 0: no frame rendering).
std::string FormatProgress(int32_t done, int32_t total, double elapsedSeconds, int32_t framePercent);

class ProgressLine {
public:
    // shown false: draws nothing (standard error is not a terminal, or --quiet). A frame's own
    // progress is drawn only once the work has taken delay, so quick renders show no line.
    ProgressLine(bool shown, int32_t total, std::FILE* stream = stderr,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(500));
    ~ProgressLine() { End(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // done frames are written.
    void Frame(int32_t done);
    // The module's progress inside the frame after done: count of total; redrawn at most ten times
    // a second, and not before delay has passed.
    void Working(int32_t done, int32_t count, int32_t total);
    bool Shown() const { return shown_; }
    // Ends the line, so messages after it start on a line of their own.
    void End();

private:
    void Draw(const std::string& text);

    bool shown_;
    int32_t total_;
    std::FILE* stream_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::milliseconds delay_;
    std::chrono::steady_clock::time_point lastDraw_{};
    size_t lastLength_ = 0;
    bool drawn_ = false;
};
