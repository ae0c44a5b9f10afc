// Every allocation of a full render failed in turn, with fxhost run as a program: each run either
// fails (exit 1) writing nothing, or writes exactly the picture of the run without the failure. A
// failure never turns into a different frame reported as good.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "fxhost/fxhost_program.h"
#include "host/portable_system.h"
#include "support/pattern_picture.h"

namespace {

class FxhostAllocationSweep : public FxhostProgramTest {
protected:
    // Gel, mask layer, an oval region with a soft edge, edge light with a pre-blur and a coloured
    // Hue light: every part of the render that allocates.
    std::vector<std::string> RenderArgs(const std::string& output) const
    {
        return {"render", "--input", Path("in.png"), "--output", output,
                "--layer", "Gel/Matte Layer=" + Path("gel.png"), "--layer", "Mask Layer=" + Path("mask.png"),
                "--set", "Gel/Matte=Gel", "--set", "Make Mask From=Luma",
                "--set", "Black Mask Level=40", "--set", "White Mask Level=200",
                "--set", "Region of Interest=Inside Oval", "--set", "Region Top-Left=2,1",
                "--set", "Region Bot-Right=21,14", "--set", "Region Blend=3",
                "--set", "Edges from=Luma", "--set", "Edge Intensity=200", "--set", "Edge Pre Blur=3",
                "--set", "Apply Mode=Hue", "--set", "Light Color=#ff8000", "--quiet"};
    }

    // The module's allocations in that fxhost run: the same command run by fxhost's own code in a
    // child of this process, counted through the module's table (the child starts from a freshly
    // loaded module, as the program does). -1 when it cannot be counted.
    int CountAllocations(const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe(fds) != 0) return -1;
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            int32_t count = -1;
            setenv("FX_SETTINGS_FILE", settings_.c_str(), 1);
            void* library = dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
            auto table = library != nullptr
                             ? reinterpret_cast<FxPortableSystemTableFn>(dlsym(library, kPortableSystemSymbol))
                             : nullptr;
            const FxPortableSystem* system = table != nullptr ? table() : nullptr;
            if (system != nullptr && system->size >= sizeof(FxPortableSystem)) {
                std::vector<std::string> words{"fxhost", "--module", module_};
                words.insert(words.end(), args.begin(), args.end());
                std::vector<char*> argv;
                for (std::string& w : words) argv.push_back(w.data());
                argv.push_back(nullptr);
                std::ostringstream out, err;
                const int32_t before = system->allocationAttempts();
                if (RunFxhost(static_cast<int>(words.size()), argv.data(), out, err) == 0)
                    count = system->allocationAttempts() - before;
            }
            const ssize_t written = write(fds[1], &count, sizeof(count));
            _exit(written == sizeof(count) ? 0 : 1);
        }
        close(fds[1]);
        int32_t count = -1;
        if (child < 0 || read(fds[0], &count, sizeof(count)) != sizeof(count)) count = -1;
        close(fds[0]);
        if (child > 0) waitpid(child, nullptr, 0);
        return count;
    }
};

TEST_F(FxhostAllocationSweep, EveryFailedAllocationFailsTheRunOrChangesNothing)
{
    WritePicture("in.png", PatternPicture(24, 16, 0));
    WritePicture("gel.png", PatternPicture(17, 11, 80));
    WritePicture("mask.png", PatternPicture(24, 16, 160));
    for (const char* multiprocessing : {"off", "on"}) {
        SCOPED_TRACE(std::string("multiprocessing ") + multiprocessing);
        const std::string tag = std::string("mp_") + multiprocessing;
        ASSERT_EQ(RunQuiet({"options", "--multiprocessing", multiprocessing}, tag + "_options").status, 0);
        const std::string expectedPath = Path(tag + "_expected.png");
        ASSERT_EQ(RunQuiet(RenderArgs(expectedPath), tag + "_expected").status, 0);
        const std::string expected = ReadFile(expectedPath);
        const int allocations = CountAllocations(RenderArgs(Path(tag + "_counted.png")));
        ASSERT_GT(allocations, 30) << "the render's allocations counted";
        EXPECT_EQ(ReadFile(Path(tag + "_counted.png")), expected);

        // N = allocations + 1 is the first run that does not reach its Nth allocation.
        const int last = allocations + 1;
        std::vector<ProgramResult> results(static_cast<size_t>(last) + 1);
        std::atomic<int> next{1};
        std::vector<std::thread> runners;
        for (int t = 0; t < 4; ++t) {
            runners.emplace_back([&] {
                for (int n = next++; n <= last; n = next++) {
                    const std::string name = tag + "_" + std::to_string(n);
                    std::vector<std::string> args{"--fail-alloc", std::to_string(n)};
                    const std::vector<std::string> render = RenderArgs(Path(name + ".png"));
                    args.insert(args.end(), render.begin(), render.end());
                    results[static_cast<size_t>(n)] = RunQuiet(args, name, 60);
                }
            });
        }
        for (std::thread& runner : runners) runner.join();

        int failed = 0;
        for (int n = 1; n <= last; ++n) {
            const ProgramResult& r = results[static_cast<size_t>(n)];
            const std::string output = Path(tag + "_" + std::to_string(n) + ".png");
            SCOPED_TRACE("--fail-alloc " + std::to_string(n) + " of " + std::to_string(allocations) + ": " + r.err);
            ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status;
            if (r.status == 0)
                EXPECT_TRUE(ReadFile(output) == expected) << "a run that succeeds writes the picture without the failure";
            else
                EXPECT_FALSE(FileExists(output)) << "a failed run writes nothing";
            failed += r.status == 1 ? 1 : 0;
        }
        EXPECT_GT(failed, allocations / 2) << "most failures fail the run";
        EXPECT_EQ(results[static_cast<size_t>(last)].status, 0);
        EXPECT_EQ(results[static_cast<size_t>(last)].err, "") << "past the last allocation nothing fails";
    }
}

}  // namespace
