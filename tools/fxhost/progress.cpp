/*
 * Builds the text of a render's progress and redraws it in place on one terminal line. Frame and
 * Working turn their counts into text with FormatProgress and hand it to Draw, which keeps the
 * text's length and the time for the next redraw. End closes the line and may be called again, as
 * the destructor does.
 */
#include "progress.h"

#include <algorithm>

std::string FormatProgress(int32_t done, int32_t total, double elapsedSeconds, int32_t framePercent)
{
    // A total below 1 counts as 1, so the divisions below never divide by zero.
    const int32_t shownTotal = std::max<int32_t>(total, 1);
    const int32_t shownDone = std::clamp<int32_t>(done, 0, shownTotal);
    char buffer[160];
    // The share rounds down: 2 of 3 shows 66%, and 100% needs every frame done.
    int n = std::snprintf(buffer, sizeof(buffer), "%d/%d frames done (%d%%)", static_cast<int>(shownDone),
                          static_cast<int>(shownTotal),
                          static_cast<int>(100LL * shownDone / shownTotal));
    std::string text(buffer, static_cast<size_t>(std::max(n, 0)));
    if (framePercent >= 0) {
        n = std::snprintf(buffer, sizeof(buffer), ", frame %d %d%% rendered", static_cast<int>(shownDone + 1),
                          static_cast<int>(std::min<int32_t>(framePercent, 100)));
        text.append(buffer, static_cast<size_t>(std::max(n, 0)));
    }
    if (shownDone == 0) {
        text += ", time left unknown";
    } else {
        // Mean time per finished frame times the frames left: 2 of 5 after 4 s gives 4 / 2 * 3 =
        // 6.0 s.
        const double left = std::max(0.0, elapsedSeconds) / shownDone * (shownTotal - shownDone);
        n = std::snprintf(buffer, sizeof(buffer), ", %.1f s left", left);
        text.append(buffer, static_cast<size_t>(std::max(n, 0)));
    }
    return text;
}

ProgressLine::ProgressLine(bool shown, int32_t total, std::FILE* stream, std::chrono::milliseconds delay)
    : shown_(shown), total_(total), stream_(stream), start_(std::chrono::steady_clock::now()), delay_(delay)
{
}

void ProgressLine::Draw(const std::string& text)
{
    // Blanks over what is left of a longer line before.
    const size_t pad = lastLength_ > text.size() ? lastLength_ - text.size() : 0;
    // No newline is written, so the flush below makes the text appear at once.
    std::fprintf(stream_, "\r%s%*s", text.c_str(), static_cast<int>(pad), "");
    std::fflush(stream_);
    lastLength_ = text.size();
    lastDraw_ = std::chrono::steady_clock::now();
    drawn_ = true;
}

void ProgressLine::Frame(int32_t done)
{
    if (!shown_)
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    Draw(FormatProgress(done, total_, elapsed, -1));
}

void ProgressLine::Working(int32_t done, int32_t count, int32_t total)
{
    if (!shown_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Until something is drawn, lastDraw_ holds no real time, hence the test of drawn_.
    if (now - start_ < delay_ || (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)))
        return;
    const int32_t percent =
        total > 0 ? static_cast<int32_t>(std::clamp<int64_t>(100LL * std::max(count, 0) / total, 0, 100)) : 0;
    Draw(FormatProgress(done, total_, std::chrono::duration<double>(now - start_).count(), percent));
}

void ProgressLine::End()
{
    if (shown_ && drawn_)
        std::fputs("\n", stream_);
    drawn_ = false;
    lastLength_ = 0;
}
