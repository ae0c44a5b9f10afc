// The progress line's text and drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "progress.h"

namespace {

TEST(ProgressText, FramesDoneShareAndTimeLeft)
{
    // A framePercent of -1 leaves the part about the current frame out of the text.
    struct Case {
        int32_t done, total;
        double elapsed;
        int32_t framePercent;
        const char* expected;
    };
    // The share is cut, not rounded: 2 of 3 gives 66%. Time left is elapsed / done x frames to go,
    // so 1.0 s for 2 frames leaves 0.5 s for the third, whatever its own percentage. With no frame
    // done there is nothing to divide by, and the time is unknown.
    const Case cases[] = {
        // 3 s for 6 frames: half a second each, 18 to go.
        {6, 24, 3.0, -1, "6/24 frames done (25%), 9.0 s left"},
        {0, 24, 0.5, -1, "0/24 frames done (0%), time left unknown"},
        {0, 1, 2.0, 40, "0/1 frames done (0%), frame 1 40% rendered, time left unknown"},
        {2, 3, 1.0, 8, "2/3 frames done (66%), frame 3 8% rendered, 0.5 s left"},
        {24, 24, 7.0, -1, "24/24 frames done (100%), 0.0 s left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatProgress(c.done, c.total, c.elapsed, c.framePercent), c.expected);
}

std::string Drawn(bool shown, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
{
    std::FILE* file = std::tmpfile();
    {
        // The line's scope ends before the file is read back, so that whatever its destructor
        // writes is in the text.
        ProgressLine line(shown, 24, file, delay);
        // Frame index 0 with 1 of 4 parts done is drawn as "frame 1 25% rendered".
        line.Working(0, 1, 4);
        line.Frame(1);
    }
    std::string text;
    // A stream that was written to must be repositioned before it is read.
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

TEST(ProgressLineDrawing, RedrawsOneLineBlankingTheLongerTextAndEndsIt)
{
    const std::string first = "0/24 frames done (0%), frame 1 25% rendered, time left unknown";
    const std::string text = Drawn(true);
    // Only the start is compared, since the time left depends on the clock.
    ASSERT_EQ(text.rfind("\r" + first + "\r1/24 frames done (4%), ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line, ended once";
    // The second text is shorter: blanks cover the rest of the first.
    EXPECT_EQ(text.size(), 1 + first.size() + 1 + first.size() + 1);
}

TEST(ProgressLineDrawing, DrawsNothingWhenNotShown) { EXPECT_EQ(Drawn(false), ""); }

TEST(ProgressLineDrawing, QuickWorkInsideAFrameShowsNoLineButFramesDo)
{
    EXPECT_EQ(Drawn(true, std::chrono::seconds(60)).rfind("\r1/24 frames done (4%), ", 0), 0u)
        << "the frame's own progress waits for the delay; a finished frame is drawn";
}

}  // namespace
