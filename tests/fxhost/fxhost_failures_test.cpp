// fxhost run as a program on renders that fail: every run ends in time with its failure as the exit
// status and leaves no output file behind (FXHOST and FX_MODULE name the programs).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fxhost/fxhost_program.h"
#include "support/pattern_picture.h"

namespace {

struct RunResult {
    int status = -1;  // the exit status; 128 + n for a run ended by signal n (137: killed as hung)
    std::string err;
};

class FxhostFailures : public FxhostProgramTest {
protected:
    // Runs fxhost with the private settings file; a run still going after limitSeconds is killed.
    // Safe to call from several threads at once when each gives its own name.
    RunResult Run(const std::vector<std::string>& args, const std::string& name, int limitSeconds = 60)
    {
        std::string command = "FX_SETTINGS_FILE=" + Quote(settings_) + " timeout -s KILL " +
                              std::to_string(limitSeconds) + " " + Quote(fxhost_) + " --module " + Quote(module_);
        for (const std::string& a : args)
            command += " " + Quote(a);
        const std::string errPath = Path(name + ".err");
        command += " >/dev/null 2>" + Quote(errPath);
        RunResult result;
        const int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        result.err = ReadFile(errPath);
        return result;
    }
};

// With the worker pool on and gel, mask and edge light set, the Nth allocation of the module fails,
// for every N from 1 to 160: the allocations of the global set-up, the parameter set-up and the
// render (the pool's among them) and beyond. Each run must end, well within its limit, with 0
// (the failure fell where it is absorbed, or after the last allocation) or 1 (the command
// failed) and, when it fails, write no frame.
TEST_F(FxhostFailures, EveryFailedAllocationOfAMultiprocessingRenderEndsTheRun)
{
    ASSERT_EQ(Run({"options", "--multiprocessing", "on"}, "options").status, 0);
    WritePicture("in.png", PatternPicture(40, 30, 0));
    WritePicture("gel.png", PatternPicture(17, 11, 80));  // another size: the host's private copy
    WritePicture("mask.png", PatternPicture(40, 30, 160));

    constexpr int kLast = 160;
    std::vector<RunResult> results(kLast + 1);
    std::atomic<int> next{1};
    std::vector<std::thread> runners;
    for (int t = 0; t < 4; ++t) {
        runners.emplace_back([&] {
            for (int n = next++; n <= kLast; n = next++) {
                const std::string name = "out_" + std::to_string(n);
                results[static_cast<size_t>(n)] =
                    Run({"--fail-alloc", std::to_string(n), "render", "--input", Path("in.png"), "--output",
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
        const RunResult& r = results[static_cast<size_t>(n)];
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
    const RunResult r = Run({"render", "--input", Path("wide.png"), "--output", Path("wide_out.png"), "--quiet"},
                            "wide");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the picture is 9000 pixels wide; at most 8191 can be rendered"), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(Path("wide_out.png")));
}

}  // namespace
