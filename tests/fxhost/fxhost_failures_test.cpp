// fxhost run as a program on renders that fail: every run ends in time with its failure as the exit
// status and leaves no output file behind (FXHOST and FX_MODULE name the programs).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fxhost/fxhost_program.h"
#include "support/pattern_picture.h"

namespace {

using FxhostFailures = FxhostProgramTest;

// With the worker pool on and gel, mask and edge light set, the Nth allocation of the module fails,
// for every N from 1 to 160: the allocations of the global set-up, the parameter set-up and the
// render (the pool's among them) and beyond. Each run must end, well within its limit, with 0
// (the failure fell where it is absorbed, or after the last allocation) or 1 (the command
// failed) and, when it fails, write no frame.
TEST_F(FxhostFailures, EveryFailedAllocationOfAMultiprocessingRenderEndsTheRun)
{
    ASSERT_EQ(RunQuiet({"options", "--multiprocessing", "on"}, "options").status, 0);
    WritePicture("in.png", PatternPicture(40, 30, 0));
    WritePicture("gel.png", PatternPicture(17, 11, 80));  // another size: the host's private copy
    WritePicture("mask.png", PatternPicture(40, 30, 160));

    constexpr int kLast = 160;
    std::vector<ProgramResult> results(kLast + 1);
    std::atomic<int> next{1};
    std::vector<std::thread> runners;
    for (int t = 0; t < 4; ++t) {
        runners.emplace_back([&] {
            for (int n = next++; n <= kLast; n = next++) {
                const std::string name = "out_" + std::to_string(n);
                results[static_cast<size_t>(n)] =
                    RunQuiet({"--fail-alloc", std::to_string(n), "render", "--input", Path("in.png"), "--output",
                         Path(name + ".png"), "--layer", "Gel/Matte Layer=" + Path("gel.png"), "--layer",
                         "Mask Layer=" + Path("mask.png"), "--set", "Gel/Matte=Gel", "--set", "Make Mask From=Luma",
                         "--set", "Edge Intensity=50", "--set", "Edge Post Blur=2", "--quiet"},
                        name, 30);
            }
        });
    }
    for (std::thread& runner : runners)
        runner.join();

    int failed = 0;
    for (int n = 1; n <= kLast; ++n) {
        const ProgramResult& r = results[static_cast<size_t>(n)];
        SCOPED_TRACE("--fail-alloc " + std::to_string(n) + ": " + r.err);
        ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << (r.status == 137 ? " (hung)" : "");
        EXPECT_EQ(FileExists(Path("out_" + std::to_string(n) + ".png")), r.status == 0);
        failed += r.status == 1 ? 1 : 0;
    }
    EXPECT_GT(failed, 20) << "the failures reached the module's allocations";
    EXPECT_EQ(results[kLast].status, 0) << "beyond the last allocation the render goes through";
}

TEST_F(FxhostFailures, InputWiderThan8191PixelsIsRefusedAndNothingIsWritten)
{
    WritePicture("wide.png", PatternPicture(9000, 2, 0));
    const ProgramResult r = RunQuiet({"render", "--input", Path("wide.png"), "--output", Path("wide_out.png"), "--quiet"},
                            "wide");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the picture is 9000 pixels wide; at most 8191 can be rendered"), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(Path("wide_out.png")));
}

}  // namespace
