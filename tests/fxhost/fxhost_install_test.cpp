// `cmake --install` gives an fxhost that finds its module wherever the install is moved.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "fxhost_program.h"
#include "module_path.h"

namespace {

class FxhostInstallTest : public FxhostProgramTest {
protected:
    // Runs the shell command, standard error to the folder's "stderr"; the exit status.
    int Shell(const std::string& command)
    {
        const int raw = std::system((command + " 2>" + Quote(Path("stderr"))).c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

TEST_F(FxhostInstallTest, AMovedInstallFindsItsModuleBesideFxhostThenInItsLibraryFolder)
{
    const char* build = std::getenv("FX_BUILD_DIR");
    const char* cmake = std::getenv("FX_CMAKE");
    if (build == nullptr || cmake == nullptr)
        GTEST_SKIP() << "FX_BUILD_DIR and FX_CMAKE name the build and cmake (run through ctest)";
    ASSERT_EQ(Shell(Quote(cmake) + " --install " + Quote(build) + " --prefix " + Quote(Path("install")) + " >/dev/null"),
              0)
        << ReadFile(Path("stderr"));
    ASSERT_EQ(std::rename(Path("install").c_str(), Path("moved").c_str()), 0);
    EXPECT_TRUE(FileExists(Path("moved/share/doc/TalmoShimmerbar/README.md")));
    const std::string fxhost = Quote(Path("moved/bin/fxhost"));
    EXPECT_EQ(Shell(fxhost + " render --downsample 1/8 --quiet --output " + Quote(Path("out.png"))), 0)
        << ReadFile(Path("stderr"));
    EXPECT_TRUE(FileExists(Path("out.png")));

    // Which module it took: a file that is no module, put in each place in turn, is what fails.
    const std::string inLib = Path("moved/lib/TalmoShimmerbar.so"), beside = Path("moved/bin/TalmoShimmerbar.so");
    for (const std::string& place : {inLib, beside}) {
        std::ofstream(place) << "not a module\n";
        EXPECT_EQ(Shell(fxhost + " info >/dev/null"), 1);
        const std::string shown = place == inLib ? Path("moved/bin/../lib/TalmoShimmerbar.so") : beside;
        EXPECT_NE(ReadFile(Path("stderr")).find("cannot load module " + shown), std::string::npos)
            << ReadFile(Path("stderr"));
    }
    // --module still names the one to take.
    EXPECT_EQ(Shell(fxhost + " --module " + Quote(module_) + " info >/dev/null"), 0) << ReadFile(Path("stderr"));
}

// The places looked at, in order; the built-in path last, and alone when fxhost's own is unknown.
TEST(ModulePlaces, BesideTheProgramThenTheLibraryFolderThenTheBuiltInPath)
{
    EXPECT_EQ(ModulePlaces("/opt/fx/bin/fxhost", "../lib", "/src/build/TalmoShimmerbar.so"),
              (std::vector<std::string>{"/opt/fx/bin/TalmoShimmerbar.so", "/opt/fx/bin/../lib/TalmoShimmerbar.so",
                                        "/src/build/TalmoShimmerbar.so"}));
    EXPECT_EQ(ModulePlaces("C:\\fx\\fxhost.exe", "", "TalmoShimmerbar.dll"),
              (std::vector<std::string>{"C:\\fx\\TalmoShimmerbar.dll", "TalmoShimmerbar.dll"}));
    EXPECT_EQ(ModulePlaces("", "../lib", "/src/build/TalmoShimmerbar.so"),
              (std::vector<std::string>{"/src/build/TalmoShimmerbar.so"}));
}

}  // namespace
