// fxhost run as a program against the built module (FXHOST and FX_MODULE name them).
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bitmap_resources.h"
#include "png_io.h"

namespace {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        closedir(d);
    }
    return names;
}

extern "C" char** environ;

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

class FxhostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* fxhost = std::getenv("FXHOST");
        const char* module = std::getenv("FX_MODULE");
        if (fxhost == nullptr || module == nullptr)
            GTEST_SKIP() << "FXHOST and FX_MODULE name the programs under test (run through ctest)";
        fxhost_ = fxhost;
        module_ = module;
        dir_ = ::testing::TempDir() + "fxhost_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf " + Quote(dir_) + " && mkdir -p " + Quote(dir_)).c_str());
        settings_ = dir_ + "/settings";
    }
    void TearDown() override
    {
        if (!dir_.empty())
            std::system(("rm -rf " + Quote(dir_)).c_str());
    }

    RunResult Run(const std::vector<std::string>& args)
    {
        std::string command = "FX_SETTINGS_FILE=" + Quote(settings_) + " " + Quote(fxhost_) + " --module " +
                              Quote(module_);
        for (const std::string& a : args)
            command += " " + Quote(a);
        const std::string outPath = dir_ + "/stdout", errPath = dir_ + "/stderr";
        command += " >" + Quote(outPath) + " 2>" + Quote(errPath);
        RunResult result;
        const int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = ReadFile(outPath);
        result.err = ReadFile(errPath);
        return result;
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // The command line of a run under a terminal (script's pseudo-terminal): standard error and
    // output both go to it and from it to the returned text.
    RunResult RunOnTerminal(const std::vector<std::string>& args)
    {
        std::string inner = Quote(fxhost_) + " --module " + Quote(module_);
        for (const std::string& a : args)
            inner += " " + Quote(a);
        const std::string outPath = dir_ + "/terminal";
        const std::string command = "FX_SETTINGS_FILE=" + Quote(settings_) + " script -qefc " + Quote(inner) +
                                    " /dev/null </dev/null >" + Quote(outPath) + " 2>&1";
        RunResult result;
        const int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = ReadFile(outPath);
        return result;
    }

    // Starts fxhost without waiting (standard output and error to files in the folder).
    pid_t Start(const std::vector<std::string>& args)
    {
        std::vector<std::string> words = {fxhost_, "--module", module_};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        setenv("FX_SETTINGS_FILE", settings_.c_str(), 1);
        pid_t pid = -1;
        if (posix_spawn(&pid, fxhost_.c_str(), &actions, &attributes, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        return pid;
    }

    HostImage Read(const std::string& name)
    {
        HostImage image;
        std::string error;
        EXPECT_TRUE(ReadPng(Path(name), &image, &error)) << error;
        return image;
    }

    // A 5 x 4 picture with opaque, half and fully transparent pixels of distinct colours.
    HostImage Picture() const
    {
        HostImage image;
        image.width = 5;
        image.height = 4;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x)
                image.pixels.push_back(ArgbPixel(static_cast<uint8_t>(x == 0 ? 0 : (x == 1 ? 128 : 255)),
                                                 static_cast<uint8_t>(40 * x + 1), static_cast<uint8_t>(50 * y + 2),
                                                 static_cast<uint8_t>(10 * x + 7 * y)));
        return image;
    }

    std::string WritePicture(const std::string& name, const HostImage& image)
    {
        std::string error;
        EXPECT_TRUE(WritePng(Path(name), image, &error)) << error;
        return Path(name);
    }

    std::string fxhost_, module_, dir_, settings_;
};

TEST_F(FxhostTest, AboutPrintsTheAboutText)
{
    const RunResult r = Run({"about"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Talmo Shimmerbar 2.0     \n", 0), 0u) << r.out;
}

TEST_F(FxhostTest, InfoShowsVersionFlagsPropertyListAndOptions)
{
    const RunResult r = Run({"info"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("version word: 0x100609"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("out flags: 0x8001"), std::string::npos);
    EXPECT_NE(r.out.find("name: \"Talmo Shimmerbar\""), std::string::npos);
    EXPECT_NE(r.out.find("category: \"Talmo AE     \""), std::string::npos);
    EXPECT_NE(r.out.find("entry point: \"main\""), std::string::npos);
    EXPECT_NE(r.out.find("options: 0x3 "), std::string::npos) << "an empty store reads both options on";
}

TEST_F(FxhostTest, GlobalDataWithoutMemoryShowsTheModulesMessage)
{
    const RunResult r = Run({"--fail-alloc", "1", "info"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Memory Allocation Failure!"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("options: no global data"), std::string::npos) << r.out;
}

TEST_F(FxhostTest, OptionsPersistBetweenRunsAndCancelChangesNothing)
{
    RunResult r = Run({"options", "--multiprocessing", "off"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("options: 0x2 "), std::string::npos) << r.out;
    r = Run({"info"});
    EXPECT_NE(r.out.find("options: 0x2 (multiprocessing off, mmx on)"), std::string::npos) << r.out;

    r = Run({"options", "--mmx", "off", "--multiprocessing", "on", "--cancel"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({"info"});
    EXPECT_NE(r.out.find("options: 0x2 "), std::string::npos) << "cancel stores nothing: " << r.out;

    r = Run({"options", "--mmx", "off", "--multiprocessing", "on"});
    r = Run({"info"});
    EXPECT_NE(r.out.find("options: 0x1 "), std::string::npos) << r.out;
}

TEST_F(FxhostTest, ParamsListsAllThirtyFourWithRangesAndItems)
{
    const RunResult r = Run({"params"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("num_params: 34"), std::string::npos);
    EXPECT_NE(r.out.find("4  Falloff Distance  [slider]  valid 0..100  slider 0..100  default 100"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("3  Direction  [angle]  default 90 degrees"), std::string::npos);
    EXPECT_NE(r.out.find("17  Apply Mode  [popup]  default 13 (Add)"), std::string::npos);
    EXPECT_NE(r.out.find("31  Color  [color]  default #000000"), std::string::npos);
    EXPECT_NE(r.out.find("33  View Selectrix  [checkbox]  default off  label \"View Pixels Chosen\""),
              std::string::npos);

    const RunResult json = Run({"params", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"Scale Screen\\t\\t\""), std::string::npos) << "items as the effect gives them";
}

TEST_F(FxhostTest, MaskGroupFoldsOnlyInTheFoldingHost)
{
    const RunResult folding = Run({"params"});
    EXPECT_NE(folding.out.find("23  Region of Interest  [popup]  default 1 (Inside Rectangle)"), std::string::npos);
    EXPECT_NE(folding.out.find("flags 0x20\n24  Region Top-Left"), std::string::npos) << folding.out;
    const RunResult other = Run({"--host-id", "ABCD", "params"});
    EXPECT_NE(other.out.find("1  Talmo Shimmerbar  [banner]  ui 0 x 0  flags 0x20"), std::string::npos) << other.out;
    EXPECT_EQ(other.out.find("Region Top-Left  [point]  default 0%, 0%  flags 0x20"), std::string::npos);
}

// With nothing to light (no intensity, no edge light, full ambient) the effect copies its input.
TEST_F(FxhostTest, RenderWithNothingToLightCopiesThePictureIncludingTransparentPixels)
{
    const HostImage picture = Picture();
    const std::string in = WritePicture("in.png", picture);
    const RunResult r = Run({"render", "--input", in, "--output", Path("out.png"), "--set", "Intensity=0",
                             "--set", "Apply Mode=Screen",
                             "--set", "Light Center=2,1", "--set", "Light Color=10,20,30", "--set",
                             "View Edges Only=off", "--quality", "low"});
    ASSERT_EQ(r.status, 0) << r.err;
    HostImage out;
    std::string error;
    ASSERT_TRUE(ReadPng(Path("out.png"), &out, &error)) << error;
    EXPECT_EQ(out.width, 5);
    EXPECT_EQ(out.height, 4);
    EXPECT_EQ(out.pixels, picture.pixels);
}

TEST_F(FxhostTest, RenderDownSampledGivesTheSmallerFrame)
{
    const HostImage picture = Picture();
    const std::string in = WritePicture("in.png", picture);
    const RunResult r =
        Run({"render", "--input", in, "--output", Path("out.png"), "--downsample", "1/2", "--set", "Intensity=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    HostImage out;
    std::string error;
    ASSERT_TRUE(ReadPng(Path("out.png"), &out, &error)) << error;
    ASSERT_EQ(out.width, 2) << "5 / 2 truncated";
    ASSERT_EQ(out.height, 2);
    // The host hands the layer over at every second pixel.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(out.At(x, y), picture.At(2 * x, 2 * y)) << x << "," << y;
}

struct BadUsage {
    std::vector<std::string> args;
    int status;
    const char* message;
};

TEST_F(FxhostTest, BadUsageAndBadFilesAreRefusedWithoutOutput)
{
    const std::string in = WritePicture("in.png", Picture());
    {
        std::ofstream corrupt(Path("corrupt.png"), std::ios::binary);
        corrupt << "\x89PNG\r\n\x1a\nthis is not a picture";
    }
    const std::string out = Path("out.png");
    const BadUsage cases[] = {
        {{"bogus"}, 2, "unknown command"},
        {{"render", "--input", in}, 2, "--output is needed"},
        {{"render", "--input", in, "--output", out, "--set", "Nope=1"}, 2, "no parameter \"Nope\""},
        {{"render", "--input", in, "--output", out, "--set", "Intensity=3000"}, 2, "takes 0 to 2000"},
        {{"render", "--input", in, "--output", out, "--set", "Intensity=lots"}, 2, "takes a number"},
        {{"render", "--input", in, "--output", out, "--set", "Apply Mode=Sideways"}, 2, "has no item"},
        {{"render", "--input", in, "--output", out, "--set", "Light Color=#12345"}, 2, "takes a colour"},
        {{"render", "--input", in, "--output", out, "--set", "Invert Mask=maybe"}, 2, "takes on or off"},
        {{"render", "--input", in, "--output", out, "--downsample", "2/1"}, 2, "--downsample takes"},
        {{"render", "--input", in, "--output", out, "--layer", "Intensity=" + in}, 2, "no layer parameter"},
        {{"render", "--input", Path("missing.png"), "--output", out}, 1, "cannot read"},
        {{"render", "--input", Path("corrupt.png"), "--output", out}, 1, "cannot read"},
        {{"options", "--mmx", "sometimes"}, 2, "takes on or off"},
        {{"params", "--xml"}, 2, "unknown option"},
    };
    for (const BadUsage& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(FileExists(out)) << "no output after: " << c.message;
    }
}

TEST_F(FxhostTest, PopupItemsByNameIgnoreTrailingBlanksOrByNumber)
{
    const std::string in = WritePicture("in.png", Picture());
    for (const std::string value : {"Scale Screen", "Scale Screen\t\t", "10", "Green", "Alpha"}) {
        const std::string name = (value == "Green" || value == "Alpha") ? "Make Mask From" : "Apply Mode";
        const RunResult r = Run({"render", "--input", in, "--output", Path("out.png"), "--set", name + "=" + value});
        EXPECT_EQ(r.status, 0) << value << ": " << r.err;
    }
}

TEST_F(FxhostTest, SequenceWritesOneFilePerFrameFromTheSamplePicture)
{
    const RunResult r = Run({"render", "--frames", "2..4", "--output", Path("sweep_%03d.png"), "--key",
                             "Light Center@2=0,360", "--key", "Light Center@4=1280,360", "--key",
                             "Apply Mode@3=Screen", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"sweep_002.png", "sweep_003.png", "sweep_004.png"}) {
        HostImage frame;
        std::string error;
        ASSERT_TRUE(ReadPng(Path(name), &frame, &error)) << error;
        EXPECT_EQ(frame.width, 1280);
        EXPECT_EQ(frame.height, 720);
    }
    EXPECT_FALSE(FileExists(Path("sweep_001.png")));
    EXPECT_FALSE(FileExists(Path("sweep_005.png")));

    EXPECT_EQ(Run({"render", "--frames", "0..1", "--output", Path("plain.png")}).status, 2) << "no frame number";
    EXPECT_EQ(Run({"render", "--output", Path("k.png"), "--key", "Intensity@1=5"}).status, 2) << "keys need frames";
    const RunResult badKey = Run({"render", "--frames", "0..1", "--output", Path("k_%d.png"), "--key", "Intensity=5"});
    EXPECT_EQ(badKey.status, 2);
    EXPECT_NE(badKey.err.find("NAME@FRAME=VALUE"), std::string::npos) << badKey.err;
    const RunResult misspelt = Run({"render", "--output", Path("m.png"), "--set", "Intensty=5"});
    EXPECT_EQ(misspelt.status, 2);
    EXPECT_NE(misspelt.err.find("nearest: \"Intensity\""), std::string::npos) << misspelt.err;
}

TEST_F(FxhostTest, SampleWritesTheBuiltInPicture)
{
    const RunResult r = Run({"sample", "--output", Path("sample.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    HostImage sample;
    std::string error;
    ASSERT_TRUE(ReadPng(Path("sample.png"), &sample, &error)) << error;
    EXPECT_EQ(sample.width, 1280);
    EXPECT_EQ(sample.height, 720);
    EXPECT_EQ(sample.At(0, 0).alpha, 0) << "transparent ground";
    EXPECT_EQ(sample.At(640, 360).alpha, 255);
}

TEST_F(FxhostTest, EveryCommandHasHelp)
{
    for (const char* command : {"about", "info", "options", "params", "render", "banners", "sample"}) {
        const RunResult r = Run({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.out.find("usage: fxhost"), std::string::npos) << command;
    }
    EXPECT_EQ(Run({"--help"}).status, 0);
}

TEST_F(FxhostTest, BannersDrawEachBannerIntoTheWindow)
{
    const RunResult r = Run({"banners", "--output", dir_});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("banner_1.png (parameter 1, 300 x 20, handled)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("banner_22.png (parameter 22, 300 x 20, handled)"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("left alive"), std::string::npos) << r.err;
    struct BannerFile {
        const char* name;
        uint16_t bitmapId;
    };
    for (const BannerFile& b : {BannerFile{"banner_1.png", 5055}, BannerFile{"banner_22.png", 5001}}) {
        HostImage banner;
        std::string error;
        ASSERT_TRUE(ReadPng(Path(b.name), &banner, &error)) << error;
        const BitmapResource* bitmap = FxFindBitmapResource(b.bitmapId);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->width, 230);
        ASSERT_EQ(banner.height, bitmap->height);
        int mismatches = 0;
        for (int32_t y = 0; y < banner.height; ++y) {
            for (int32_t x = 0; x < banner.width; ++x) {
                ArgbPixel expected(255, 255, 255, 255);  // the erased row in the window's white background
                if (x < bitmap->width) {
                    const uint8_t* entry = bitmap->palette + 4 * bitmap->indices[y * bitmap->width + x];
                    expected = ArgbPixel(255, entry[2], entry[1], entry[0]);
                }
                mismatches += banner.At(x, y) == expected ? 0 : 1;
            }
        }
        EXPECT_EQ(mismatches, 0) << b.name << ": the picture at the row's left, the rest erased";
    }
}

}  // namespace
