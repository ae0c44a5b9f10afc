// A clip rendered in frame ranges, each range by a process of its own (as a render farm or GNU
// parallel runs it), gives exactly the files of one run over the whole clip: keyed values and the
// clip's frames depend only on the frame number.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fxhost_program.h"

extern "C" char** environ;

namespace {

class FxhostRangesTest : public FxhostProgramTest {
protected:
    // Starts fxhost on the frames of range into folder, without waiting.
    pid_t Start(const std::string& range, const std::string& folder)
    {
        const std::vector<std::string> args = {
            "render", "--quiet", "--frames", range, "--input", Path("clip_%02d.png"), "--output",
            Path(folder + "/lit_%03d.png"), "--set", "Direction=0", "--key", "Light Center@0=0,6", "--key",
            "Light Center@8=24,6", "--key", "Light Color@2=#ff0000", "--key", "Light Color@7=#0000ff", "--key",
            "Apply Mode@5=Screen", "--layer", "Mask Layer=" + Path("clip_%02d.png"), "--set", "Make Mask From=Red"};
        FxhostCommandLine line(fxhost_, module_, args);
        setenv("FX_SETTINGS_FILE", settings_.c_str(), 1);
        pid_t pid = -1;
        if (posix_spawn(&pid, fxhost_.c_str(), nullptr, nullptr, line.argv.data(), environ) != 0)
            return -1;
        return pid;
    }

    static bool Succeeded(pid_t pid)
    {
        int raw = 0;
        return pid > 0 && waitpid(pid, &raw, 0) == pid && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    }
};

TEST_F(FxhostRangesTest, ThreeRangesInThreeProcessesGiveTheFilesOfTheWholeRun)
{
    // A clip of 9 frames of 24 x 12, each its own picture.
    for (int f = 0; f < 9; ++f) {
        HostImage frame;
        frame.width = 24;
        frame.height = 12;
        for (int32_t y = 0; y < frame.height; ++y)
            for (int32_t x = 0; x < frame.width; ++x)
                frame.pixels.push_back(ArgbPixel(255, static_cast<uint8_t>(20 * f + 9 * x), static_cast<uint8_t>(17 * y),
                                                 static_cast<uint8_t>(255 - 25 * f)));
        WritePicture("clip_0" + std::to_string(f) + ".png", frame);
    }
    std::system(("mkdir " + Quote(Path("whole")) + " " + Quote(Path("ranges"))).c_str());
    ASSERT_TRUE(Succeeded(Start("0..8", "whole")));
    const pid_t parts[] = {Start("0..2", "ranges"), Start("3..5", "ranges"), Start("6..8", "ranges")};
    for (const pid_t pid : parts)
        EXPECT_TRUE(Succeeded(pid));

    std::vector<std::string> whole = FilesIn(Path("whole")), ranges = FilesIn(Path("ranges"));
    std::sort(whole.begin(), whole.end());
    std::sort(ranges.begin(), ranges.end());
    ASSERT_EQ(whole.size(), 9u);
    EXPECT_EQ(ranges, whole);
    for (const std::string& name : whole)
        EXPECT_EQ(ReadFile(Path("ranges/" + name)), ReadFile(Path("whole/" + name))) << name;
    // The keys do change the frames: the first and the last differ.
    EXPECT_NE(ReadFile(Path("whole/lit_000.png")), ReadFile(Path("whole/lit_008.png")));
}

}  // namespace
