// fxhost run as a program against the built module (FXHOST and FX_MODULE name them).
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bitmap_resources.h"
#include "sample_picture.h"
#include "fxhost/fxhost_program.h"
#include "png_io.h"

namespace {


// Drives the built fxhost program from its command line and judges it by exit status, printed text
// and the files left in the test's folder. Tests that need a finished run go through Run, which
// waits and returns the status with both outputs; tests that send signals go through Start, whose
// process must be reaped before its stderr file is read. Both hand over the settings file named by
// settings_, so stored options carry over between the runs of one test but not to the next test.
// Pictures are written with WritePicture, rendered, and read back with Read for a pixel
// comparison. In the cases here status 1 means the work failed, 2 a refused command line, and 128
// plus the signal number a stopped run.
extern "C" char** environ;

// Adds what the base fixture's blocking shell call cannot give: a run under a pseudo-terminal, a
// run left in the background to be signalled, and a run with fewer rights, together with the
// pictures that several tests share.
class FxhostTest : public FxhostProgramTest {
protected:
    // The command line of a run under a terminal (script's pseudo-terminal): standard error and
    // output both go to it and from it to the returned text.
    RunResult RunOnTerminal(const std::vector<std::string>& args)
    {
        // Quoted twice: each word here for the shell that script starts, and the whole once more
        // through Quote(inner) for the shell of std::system. With one level a value such as
        // "Gel/Matte Layer=x.png" would break apart at its blank.
        std::string inner = Quote(fxhost_) + " --module " + Quote(module_);
        for (const std::string& a : args)
            inner += " " + Quote(a);
        const std::string outPath = dir_ + "/terminal";
        // The e in -qefc makes script return the exit status of the command it ran, which the
        // status below depends on; q leaves out script's own start and end messages. The recording
        // goes to /dev/null because the text is taken from script's standard output.
        const std::string command = "FX_SETTINGS_FILE=" + Quote(settings_) + " script -qefc " + Quote(inner) +
                                    " /dev/null </dev/null >" + Quote(outPath) + " 2>&1";
        RunResult result;
        const int raw = std::system(command.c_str());
        // -1 stands for a run that did not exit by itself, a value no real exit status can have,
        // so a check for 0, 1 or 2 fails on it.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = ReadFile(outPath);
        return result;
    }

    // Starts fxhost without waiting (standard output and error to files in the folder).
    pid_t Start(const std::vector<std::string>& args)
    {
        // The object that holds argv has to live until posix_spawn has returned; by then the
        // arguments are in the new process.
        FxhostCommandLine line(fxhost_, module_, args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_TRUNC matters for tests that call Start in a loop: each run's messages replace those
        // of the run before, so a search in the stderr file cannot find an earlier "interrupted".
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        // An ignored signal stays ignored across exec. If the tests themselves run with SIGHUP or
        // SIGINT ignored, as under nohup or in a shell's background, fxhost would inherit that;
        // setting these five back to their defaults makes each run start the same way.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // The set of signals given above has no effect until this flag is set.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        // This changes the test process's own environment, which environ then passes on to the
        // child. Runs through Run are not affected, since they put their own FX_SETTINGS_FILE in
        // front of the command.
        setenv("FX_SETTINGS_FILE", settings_.c_str(), 1);
        pid_t pid = -1;
        // Callers must check for a pid above 0 before they signal it: kill with -1 would go to
        // every process the user may signal.
        if (posix_spawn(&pid, fxhost_.c_str(), &actions, &attributes, line.argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        return pid;
    }

    // The shell prefix (for Run) of a run by a user the permissions hold back. The super-user reads
    // and writes whatever they say, so as the super-user the run drops to nobody, and the test's
    // folder is handed to it. False when that cannot be done.
    bool AsUser(std::string* prefix)
    {
        // The prefix ends in "env" because Run writes FX_SETTINGS_FILE=... straight after it.
        // Behind a command name the shell no longer takes that as an assignment, so env has to.
        // For an ordinary user the prefix stays empty and Run works unchanged.
        prefix->clear();
        if (geteuid() != 0)
            return true;
        // Both are needed: the tool that changes the user, and a folder the new user owns, as
        // fxhost creates its output and temporary files there.
        if (access("/usr/bin/setpriv", X_OK) != 0 || chown(dir_.c_str(), kNobody, kNobody) != 0)
            return false;
        *prefix = "exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups env ";
        return true;
    }
    // Must stay the same number as in the setpriv text above; otherwise files would be handed to
    // one user and the run made as another.
    static constexpr uid_t kNobody = 65534;

    // Waits for the run to end; false (after ending it) when it does not within the time.
    static bool Ended(pid_t pid, int* raw, std::chrono::seconds limit)
    {
        // The steady clock does not jump when the system time is set, so the limit holds.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            // With WNOHANG waitpid returns 0 while the child still runs and its pid once it has
            // been reaped. After a true result the pid is used up and must not be waited for
            // again.
            if (waitpid(pid, raw, WNOHANG) == pid)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(pid, SIGKILL);
        // A blocking wait is fine after SIGKILL, which cannot be caught or ignored. It removes the
        // zombie and leaves the kill's status in raw.
        waitpid(pid, raw, 0);
        return false;
    }

    // EXPECT is used here since ASSERT can return only from a function without a result. A failed
    // read therefore marks the test as failed and still hands back the image, and the caller's
    // checks go on with it.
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
        // Rows are the outer loop because the pixels are stored row by row. Example: pixel (2, 1)
        // gets alpha 255, red 40 * 2 + 1 = 81, green 50 + 2 = 52 and blue 20 + 7 = 27. Column 0
        // has alpha 0 but keeps its colours, so a copy that drops the colour of transparent pixels
        // is noticed.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x)
                image.pixels.push_back(ArgbPixel(static_cast<uint8_t>(x == 0 ? 0 : (x == 1 ? 128 : 255)),
                                                 static_cast<uint8_t>(40 * x + 1), static_cast<uint8_t>(50 * y + 2),
                                                 static_cast<uint8_t>(10 * x + 7 * y)));
        return image;
    }

    // A 3840 x 2160 opaque picture of stripes, as big as the frames of 4K clips.
    std::string WriteBigPicture()
    {
        HostImage big;
        big.width = 3840;
        big.height = 2160;
        big.pixels.resize(3840u * 2160u);
        // The casts wrap at 256: red repeats every 256 pixels and green is the row number modulo
        // 256. Example: i = 3841, the second pixel of row 1, gives red 26887 mod 256 = 7 and green
        // 1.
        for (size_t i = 0; i < big.pixels.size(); ++i)
            big.pixels[i] = ArgbPixel(255, static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i / 3840), 90);
        return WritePicture("big.png", big);
    }
};

TEST_F(FxhostTest, AboutPrintsTheAboutText)
{
    const RunResult r = Run({"about"});
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 can match at the very start alone, so this tests that the output
    // begins with the text. The blanks before the line break are part of what is expected.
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
    // In the options word bit 0 is multiprocessing and bit 1 is mmx, as the later tests that
    // switch them show. The blank after the number keeps a longer number such as 0x30 from
    // matching.
    EXPECT_NE(r.out.find("options: 0x3 "), std::string::npos) << "an empty store reads both options on";
}

TEST_F(FxhostTest, GlobalDataWithoutMemoryShowsTheModulesMessage)
{
    // Counted over every allocation: the effect object, the handle record, then the block itself.
    const RunResult r = Run({"--fail-alloc", "3", "info"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Memory Allocation Failure!"), std::string::npos) << r.err;
    // The command carries on after the failed set-up and still prints its report, though its exit
    // status is 1; both outputs are therefore looked at.
    EXPECT_NE(r.out.find("options: no global data"), std::string::npos) << r.out;
    // The testing options go among a command's options as well.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", "--fail-alloc", "1"},
          std::vector<std::string>{"render", "--fail-alloc=1", "--output", Path("out.png")}}) {
        // The failing allocation is the first one here, with its number once as a separate word
        // and once behind an equals sign; both spellings have to be taken out from among the
        // command's own options.
        const RunResult among = Run(args);
        EXPECT_EQ(among.status, 1) << args[0];
        EXPECT_NE(among.err.find("Memory Allocation Failure!"), std::string::npos) << among.err;
    }
    EXPECT_FALSE(FileExists(Path("out.png")));
    // The same for the host options, given after the command name: the banner's flag 0x20 shows
    // that --host-id took effect and the flags column that --verbose did.
    EXPECT_NE(Run({"params", "--host-id", "ABCD", "--verbose"})
                  .out.find("1  Talmo Shimmerbar  [banner]  ui 0 x 0  flags 0x20"),
              std::string::npos);
}

TEST_F(FxhostTest, OptionsPersistBetweenRunsAndCancelChangesNothing)
{
    // Starts from an empty store, where both options read as on (0x3). Turning multiprocessing off
    // clears bit 0 and leaves 0x2.
    RunResult r = Run({"options", "--multiprocessing", "off"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("options: 0x2 "), std::string::npos) << r.out;
    r = Run({"info"});
    EXPECT_NE(r.out.find("options: 0x2 (multiprocessing off, mmx on)"), std::string::npos) << r.out;

    // Asks for the opposite of both stored values, so that storing either of them by mistake would
    // change the 0x2 expected below.
    r = Run({"options", "--mmx", "off", "--multiprocessing", "on", "--cancel"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({"info"});
    EXPECT_NE(r.out.find("options: 0x2 "), std::string::npos) << "cancel stores nothing: " << r.out;

    // The same request without --cancel turns both bits over, from 0x2 to 0x1.
    r = Run({"options", "--mmx", "off", "--multiprocessing", "on"});
    r = Run({"info"});
    EXPECT_NE(r.out.find("options: 0x1 "), std::string::npos) << r.out;
}

TEST_F(FxhostTest, ParamsListsAllThirtyFourWithRangesAndItems)
{
    const RunResult r = Run({"params"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The host's own input layer is number 0, so the listed numbers run from 1 to 33.
    EXPECT_NE(r.out.find("33 parameters"), std::string::npos) << "the 34 of the host's list less its own input layer";
    // The line break in front ties the number to the start of a line; a 34 inside some other text
    // does not count.
    EXPECT_EQ(r.out.find("\n34  "), std::string::npos);
    EXPECT_NE(r.out.find("\n33  View Selectrix"), std::string::npos);
    EXPECT_NE(r.out.find("4  Falloff Distance  [slider]  valid 0..100  slider 0..100  default 100"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("3  Direction  [angle]  default 90 degrees"), std::string::npos);
    EXPECT_NE(r.out.find("17  Apply Mode  [popup]  default 13 (Add)"), std::string::npos);
    EXPECT_NE(r.out.find("31  Color  [color]  default #000000"), std::string::npos);
    EXPECT_NE(r.out.find("33  View Selectrix  [checkbox]  default off  label \"View Pixels Chosen\""),
              std::string::npos);

    const RunResult json = Run({"params", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"Scale Screen\""), std::string::npos) << "items as they are typed";
    EXPECT_EQ(json.out.find("\\t"), std::string::npos) << "no tab in any item";
}

TEST_F(FxhostTest, MaskGroupFoldsOnlyInTheFoldingHost)
{
    const RunResult folding = Run({"params", "--verbose"});
    EXPECT_NE(folding.out.find("23  Region of Interest  [popup]  default 1 (Inside Rectangle)"), std::string::npos);
    // Finds the line by its number, then the check below cuts out just that line. The search for
    // its end starts at top + 1 because top itself is the line break before it.
    const size_t top = folding.out.find("\n24  Region Top-Left");
    ASSERT_NE(top, std::string::npos) << folding.out;
    EXPECT_NE(folding.out.substr(top, folding.out.find('\n', top + 1) - top).find("flags 0x20"), std::string::npos)
        << folding.out;
    const RunResult other = Run({"--host-id", "ABCD", "params", "--verbose"});
    EXPECT_NE(other.out.find("1  Talmo Shimmerbar  [banner]  ui 0 x 0  flags 0x20"), std::string::npos) << other.out;
    // Under another host identifier the same parameter appears without the folding flag, while the
    // banner above still carries 0x20.
    EXPECT_EQ(other.out.find("Region Top-Left  [point]  default 0%, 0%  flags 0x20"), std::string::npos);
}

// With nothing to light (no intensity, no edge light, full ambient) the effect copies its input.
TEST_F(FxhostTest, RenderWithNothingToLightCopiesThePictureIncludingTransparentPixels)
{
    const HostImage picture = Picture();
    const std::string in = WritePicture("in.png", picture);
    // Intensity=0 takes away the light. The other values are set to show that colours, positions,
    // check boxes and pop-ups are accepted and leave the copy unchanged.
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
    // Compares the colours under alpha 0 as well, which Picture makes distinct for this purpose.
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
    // Across, five source pixels fall on two output pixels, so each covers 2.5 of them; down, 4 /
    // 2 = 2 is exact. Fractions of a source pixel therefore occur in the horizontal direction
    // alone.
    ASSERT_EQ(out.width, 2) << "5 / 2 truncated";
    ASSERT_EQ(out.height, 2);
    // The host averages the picture down: output pixel (x, y) covers the source area from 2.5 x to
    // 2.5 x + 2.5 across and from 2 y to 2 y + 2 down, colours weighted by alpha, rounded.
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 2; ++x) {
            double weight = 0, alpha = 0, red = 0, green = 0, blue = 0;
            for (int32_t sy = 2 * y; sy < 2 * y + 2; ++sy) {
                for (int32_t sx = 0; sx < 5; ++sx) {
                    // The part of source pixel sx, from sx to sx + 1, that lies inside the output
                    // pixel's span. For x = 0 the span is 0 to 2.5: sx = 2 gives min(3, 2.5) -
                    // max(2, 0) = 0.5, and sx = 4 gives 2.5 - 4 = -1.5, which becomes 0. Over both
                    // rows the weights add up to 5.
                    const double w = std::max(0.0, std::min(sx + 1.0, 2.5 * x + 2.5) - std::max(double(sx), 2.5 * x));
                    const ArgbPixel& p = picture.At(sx, sy);
                    weight += w;
                    alpha += w * p.alpha;
                    // Colours count by coverage times alpha. Example for x = 0: the alphas are 0,
                    // 128 and 255 with weights 1, 1 and 0.5, so alpha is 255.5 a row, 102.2 after
                    // division, rounded to 102. Red is (128 * 41 + 127.5 * 81) / 255.5, which
                    // rounds to 61; the transparent column adds nothing.
                    red += w * p.alpha * p.red;
                    green += w * p.alpha * p.green;
                    blue += w * p.alpha * p.blue;
                }
            }
            const auto round = [](double v) { return static_cast<uint8_t>(std::floor(v + 0.5)); };
            // alpha is never 0 here: output column 0 covers source column 1 with alpha 128, and
            // output column 1 covers opaque pixels. A fully transparent test picture would make
            // these divisions meaningless.
            EXPECT_EQ(out.At(x, y), ArgbPixel(round(alpha / weight), round(red / alpha), round(green / alpha),
                                              round(blue / alpha)))
                << x << "," << y;
        }
    }
}

// A command line that must be refused, with its exit status and a piece of text that standard
// error has to contain. The text need not be the whole message.
struct BadUsage {
    std::vector<std::string> args;
    int status;
    std::string message;
};

TEST_F(FxhostTest, BadUsageAndBadFilesAreRefusedWithoutOutput)
{
    const std::string in = WritePicture("in.png", Picture());
    {
        std::ofstream corrupt(Path("corrupt.png"), std::ios::binary);
        // The first eight bytes are the real PNG signature, so the file is not turned down at the
        // signature check and the reader has to cope with the nonsense after it.
        corrupt << "\x89PNG\r\n\x1a\nthis is not a picture";
    }
    const std::string out = Path("out.png");
    // Status 2 goes with what can be judged from the command line and the parameter list, status 1
    // with files that cannot be read.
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
    // All cases share one output name, so a file written by any of them makes its own check fail
    // and those after it too.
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
    // Item numbers count from 1: "10" is the same item as "Scale Screen", which stands at index 9
    // in the JSON list. The version with tabs shows that blanks at the end of a typed name are
    // ignored.
    for (const std::string value : {"Scale Screen", "Scale Screen\t\t", "10", "Green", "Alpha"}) {
        const std::string name = (value == "Green" || value == "Alpha") ? "Make Mask From" : "Apply Mode";
        const RunResult r = Run({"render", "--input", in, "--output", Path("out.png"), "--set", name + "=" + value});
        EXPECT_EQ(r.status, 0) << value << ": " << r.err;
    }
}

TEST_F(FxhostTest, SequenceWritesOneFilePerFrameFromTheSamplePicture)
{
    // Without --input the built-in sample is rendered, hence 1280 x 720 below. The range includes
    // both ends, so frames 2, 3 and 4 are written and nothing on either side.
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

    // Without a frame number in the name, both frames would go to the same file.
    EXPECT_EQ(Run({"render", "--frames", "0..1", "--output", Path("plain.png")}).status, 2) << "no frame number";
    EXPECT_EQ(Run({"render", "--output", Path("k.png"), "--key", "Intensity@1=5"}).status, 2) << "keys need frames";
    // The output name is a good one here, so the refusal can come from nothing but the key, which
    // lacks its @FRAME.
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
    // One pixel from the empty ground and one from the middle of the picture: a sample written
    // without its alpha would fail the first.
    EXPECT_EQ(sample.At(0, 0).alpha, 0) << "transparent ground";
    EXPECT_EQ(sample.At(640, 360).alpha, 255);
}

TEST_F(FxhostTest, SampleWritesTheSceneAndContactSheets)
{
    ASSERT_EQ(Run({"sample", "--scene", "--output", Path("scene.png")}).status, 0);
    HostImage scene;
    std::string error;
    ASSERT_TRUE(ReadPng(Path("scene.png"), &scene, &error)) << error;
    // Compared with the picture made in this process by the same code that the program draws on,
    // so the check covers writing and reading the file and not how the scene looks.
    EXPECT_EQ(scene.pixels, MakeScenePicture().pixels);

    // Two tiles of 3 x 2 side by side: 6 + 2 x (3 + 6) wide, 6 + 2 + 22 + 6 high with the labels.
    HostImage tile;
    tile.width = 3;
    tile.height = 2;
    tile.pixels.assign(6, ArgbPixel(255, 10, 20, 30));
    const std::string a = WritePicture("a.png", tile), b = WritePicture("b.png", tile);
    // One tile has a label and one has none, and both keep the room for a label. With the sizes
    // above this gives 6 + 2 * 9 = 24 across and 6 + 2 + 22 + 6 = 36 down.
    const RunResult sheet = Run({"sample", "--output", Path("sheet.png"), "--tile", a + "=Before", "--tile", b});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_NE(sheet.out.find("(24 x 36)"), std::string::npos) << sheet.out;
    HostImage read;
    ASSERT_TRUE(ReadPng(Path("sheet.png"), &read, &error)) << error;
    // The first tile starts at the margin, (6, 6). The second starts at 6 + 3 + 6 = 15; its pixel
    // at (15, 7) lies in the second row, so the tile's height is covered too.
    EXPECT_EQ(read.At(6, 6), ArgbPixel(255, 10, 20, 30));
    EXPECT_EQ(read.At(15, 7), ArgbPixel(255, 10, 20, 30));

    const std::string out = Path("refused.png");
    // The missing tile is the one case with status 1: its command line is in order and the file
    // fails later.
    const BadUsage cases[] = {
        {{"sample", "--output", out, "--scene", "--gradient", "#000000..#ffffff"}, 2, "give one"},
        {{"sample", "--output", out, "--tile", a, "--blur", "3"}, 2, "of its pictures alone"},
        {{"sample", "--output", out, "--columns", "2"}, 2, "--columns needs --tile"},
        {{"sample", "--output", out, "--tile", a, "--columns", "0"}, 2, "--columns takes 1 to 100"},
        {{"sample", "--output", out, "--tile", "=Label"}, 2, "--tile takes FILE.png"},
        {{"sample", "--output", out, "--tile", Path("missing.png")}, 1, "cannot read"},
    };
    for (const BadUsage& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(FileExists(out)) << c.message;
    }
}

TEST_F(FxhostTest, EveryCommandHasHelp)
{
    // A help request has to succeed without the options the command otherwise needs, such as
    // render's --output.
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
    EXPECT_NE(r.out.find("banner_1.png (parameter 1, 300 x 20)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("banner_22.png (parameter 22, 300 x 20)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "") << "each draw is marked as done";
    EXPECT_EQ(r.err.find("left alive"), std::string::npos) << r.err;
    // Pairs a written banner with the number of the bitmap it must show, so the expected pixels
    // come from the resource and not from a stored picture.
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
        // The width and the height check below keep the index y * width + x inside the bitmap; the
        // pixel loop relies on both.
        ASSERT_EQ(bitmap->width, 230);
        ASSERT_EQ(banner.height, bitmap->height);
        // Differences are counted and reported once. A check for each pixel could print up to 300
        // * 20 = 6000 failures for one wrong banner.
        int mismatches = 0;
        for (int32_t y = 0; y < banner.height; ++y) {
            for (int32_t x = 0; x < banner.width; ++x) {
                ArgbPixel expected(255, 255, 255, 255);  // the erased row in the window's white background
                if (x < bitmap->width) {
                    // Palette entries take four bytes in the order blue, green, red, so index 3
                    // starts at byte 12 and its red is byte 14. The indices run from the top row
                    // down without padding. Columns 230 to 299 have no bitmap pixel and stay
                    // white.
                    const uint8_t* entry = bitmap->palette + 4 * bitmap->indices[y * bitmap->width + x];
                    expected = ArgbPixel(255, entry[2], entry[1], entry[0]);
                }
                mismatches += banner.At(x, y) == expected ? 0 : 1;
            }
        }
        EXPECT_EQ(mismatches, 0) << b.name << ": the picture at the row's left, the rest erased";
    }
}

// An opaque grey strip 96 pixels wide: the vertical band (Direction 0) shows as its brightest columns.
HostImage GreyStrip()
{
    // Flat grey, so that any difference in brightness along a row comes from the light. At 100 it
    // leaves room for the light to brighten it.
    HostImage image;
    image.width = 96;
    image.height = 4;
    image.pixels.assign(96 * 4, ArgbPixel(255, 100, 100, 100));
    return image;
}

// The middle of the columns that reach the row's highest red value (the band's centre line).
double BrightestMiddle(const HostImage& image, int32_t y)
{
    // Starting at -1 makes the first pixel set first and last. Example: reds 10, 50, 50, 50, 20
    // give first = 1 and last = 3, so the result is 2.0. An even number of equal columns gives a
    // half, hence the division by 2.0. On a row of one value the result is the middle of the row.
    int32_t best = -1, first = 0, last = 0;
    for (int32_t x = 0; x < image.width; ++x) {
        const int32_t v = image.At(x, y).red;
        if (v > best) {
            best = v;
            first = last = x;
        } else if (v == best) {
            last = x;
        }
    }
    return (first + last) / 2.0;
}

TEST_F(FxhostTest, SequenceOfTwentyFourFramesMovesTheBandWithTheKeyedCentre)
{
    const std::string in = WritePicture("strip.png", GreyStrip());
    // The keys are 92 pixels and 23 frames apart, which gives the 4 pixels a frame used below:
    // frame 10 has its centre at x 40.
    const RunResult r = Run({"render", "--input", in, "--frames", "0..23", "--output", Path("sweep_%04d.png"), "--set",
                             "Direction=0", "--key", "Light Center@0=0,2", "--key", "Light Center@23=92,2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no progress line when standard error is a file";
    // Below every possible middle, so the first frame passes the comparison.
    double previous = -1;
    for (int32_t frame = 0; frame < 24; ++frame) {
        char name[32];
        std::snprintf(name, sizeof(name), "sweep_%04d.png", frame);
        // One line per frame with the frame's time: frame F at F/30 s.
        EXPECT_NE(r.out.find(Path(name) + " (96 x 4, time " + std::to_string(frame) + "/30 s)\n"), std::string::npos)
            << r.out;
        const HostImage image = Read(name);
        ASSERT_EQ(image.width, 96);
        const double middle = BrightestMiddle(image, 1);
        // The centre runs linearly from x 0 to x 92: 4 pixels a frame. Near the edges the band is cut
        // off, so its middle is only checked where all of it lies inside.
        if (frame >= 4 && frame <= 19) {
            // A tolerance of one pixel covers the rounding to whole columns. It is smaller than
            // the step of 4, so a band that lags or leads by a whole frame is still noticed.
            EXPECT_NEAR(middle, 4.0 * frame, 1.0) << "frame " << frame;
        }
        // Holds for the cut-off frames at both ends as well, so they are not left entirely
        // unchecked.
        EXPECT_GE(middle, previous) << "frame " << frame << ": the band never moves back";
        previous = middle;
    }
    EXPECT_FALSE(FileExists(Path("sweep_0024.png")));
    int written = 0;
    // Counted by prefix because the folder also holds strip.png and the stdout and stderr files.
    for (const std::string& name : FilesIn(dir_))
        written += name.rfind("sweep_", 0) == 0 ? 1 : 0;
    EXPECT_EQ(written, 24);
}

TEST_F(FxhostTest, CheckBoxKeysHoldUntilTheNextKey)
{
    // Intensity 0 leaves the picture as it is; View Selectrix on, with no mask made and the whole
    // frame as the region, shows every pixel chosen: white.
    const HostImage picture = Picture();
    const std::string in = WritePicture("in.png", picture);
    // Frame 1 lies between the two keys and is the telling one: a value blended or switched early
    // would show there. Frame 3 lies beyond the last key.
    const RunResult r = Run({"render", "--input", in, "--frames", "0..3", "--output", Path("f%d.png"), "--set",
                             "Intensity=0", "--set", "Make Mask From=None", "--set", "Region of Interest=All",
                             "--key", "View Selectrix@0=off", "--key", "View Selectrix@2=on"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 20 is 5 * 4, the pixel count of Picture. Its transparent pixels are expected opaque white as
    // well.
    const std::vector<ArgbPixel> white(20, ArgbPixel(255, 255, 255, 255));
    EXPECT_EQ(Read("f0.png").pixels, picture.pixels);
    EXPECT_EQ(Read("f1.png").pixels, picture.pixels) << "off holds until the key at frame 2";
    EXPECT_EQ(Read("f2.png").pixels, white);
    EXPECT_EQ(Read("f3.png").pixels, white) << "after the last key it holds";
}

TEST_F(FxhostTest, ProgressLineOnlyOnATerminalAndNotWithQuiet)
{
    // The shell finds out whether script is installed. Without it RunOnTerminal would fail for a
    // reason that has nothing to do with fxhost.
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script command for a pseudo-terminal; ProgressText covers the line's text";
    const std::string in = WritePicture("in.png", Picture());
    const std::vector<std::string> args = {"render", "--input", in, "--frames", "0..2", "--output", Path("p%d.png")};
    const RunResult shown = RunOnTerminal(args);
    ASSERT_EQ(shown.status, 0) << shown.out;
    // The carriage return is part of the search: it takes the cursor back to the start of the
    // line, so each state overwrites the one before.
    EXPECT_NE(shown.out.find("\r3/3 frames done (100%), "), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\r1/3 frames done (33%), "), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("p0.png ("), std::string::npos) << "the line replaces the per-frame lines";

    std::vector<std::string> quiet = args;
    quiet.push_back("--quiet");
    const RunResult silent = RunOnTerminal(quiet);
    ASSERT_EQ(silent.status, 0) << silent.out;
    EXPECT_EQ(silent.out.find("frames done"), std::string::npos) << silent.out;
    EXPECT_EQ(silent.out.find("p2.png"), std::string::npos) << "nor a line per file: " << silent.out;
    EXPECT_TRUE(FileExists(Path("p2.png")));

    // The same arguments once more with both outputs going to files: the progress line disappears
    // and the line for each file comes back on standard output.
    const RunResult redirected = Run(args);
    ASSERT_EQ(redirected.status, 0);
    EXPECT_EQ(redirected.err, "");
    EXPECT_NE(redirected.out.find("p1.png (5 x 4, time 1/30 s)"), std::string::npos) << redirected.out;
}

TEST_F(FxhostTest, InterruptAbandonsTheFrameInProgressAndLeavesNoPartialFile)
{
    // A long sequence: 48 full-size frames of the sample with edge lighting, so the interrupt after
    // the first comes long before the end.
    const pid_t pid = Start({"render", "--frames", "0..47", "--output", Path("long_%04d.png"), "--set",
                             "Edge Intensity=300", "--set", "Edges from=Luma", "--set", "Edge Pre Blur=20"});
    // Stops the test before kill is reached with a pid of -1.
    ASSERT_GT(pid, 0);
    // Interrupt once the first frame is written, while the next one renders.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The file's appearance is the signal that frame 0 is finished, which works however slow the
    // machine is; a fixed delay would not. The deadline keeps a run that writes nothing from
    // holding the test for ever.
    while (!FileExists(Path("long_0000.png")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    // True when fxhost caught the signal and left through its own exit. With the signal's default
    // action it would be killed, and WIFEXITED would be false.
    ASSERT_TRUE(WIFEXITED(raw));
    // 128 + 2, SIGINT being signal 2.
    EXPECT_EQ(WEXITSTATUS(raw), 130);
    const std::string err = ReadFile(Path("stderr"));
    EXPECT_NE(err.find("fxhost render: interrupted"), std::string::npos) << err;

    int frames = 0;
    for (const std::string& name : FilesIn(dir_)) {
        // Frames are built under a temporary name, so a leftover with ".tmp" in it would be an
        // unfinished picture.
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << "temporary file left: " << name;
        if (name.rfind("long_", 0) != 0)
            continue;
        ++frames;
        // Decoding the file completely is the proof that it is whole: a cut-off picture fails
        // inside Read.
        const HostImage frame = Read(name);
        EXPECT_EQ(frame.width, 1280) << name << " is whole";
    }
    EXPECT_GE(frames, 1);
    EXPECT_LT(frames, 48) << "stopped before the end";
    // The frame named as not written (or not begun) is missing; those before it are all there.
    const size_t at = err.find("frame ");
    ASSERT_NE(at, std::string::npos) << err;
    // The 6 steps over "frame " to the digits. Frames count from 0, so the number of the stopped
    // frame equals the number of files before it: "frame 3" goes with files 0, 1 and 2. That is
    // why it is compared with the count.
    const int stopped = std::atoi(err.c_str() + at + 6);
    EXPECT_EQ(stopped, frames) << err;
    char name[32];
    std::snprintf(name, sizeof(name), "long_%04d.png", stopped);
    EXPECT_FALSE(FileExists(Path(name))) << err;
}

TEST_F(FxhostTest, BadFilesNameTheFileAndTheReason)
{
    const std::string in = WritePicture("in.png", Picture());
    // 40 bytes hold the 8-byte signature, the complete 25-byte header chunk and 7 bytes of what
    // follows. The size can be read from such a file, its pixels cannot.
    const std::string truncated = ReadFile(in).substr(0, 40);
    std::ofstream(Path("truncated.png"), std::ios::binary) << truncated;
    const std::string out = Path("out.png");
    // The messages contain the path with the system's reason, so a user with several files on the
    // command line can tell which one failed.
    const BadUsage cases[] = {
        {{"render", "--input", Path("missing.png"), "--output", out}, 1, "missing.png: No such file or directory"},
        {{"render", "--input", Path("truncated.png"), "--output", out}, 1, "cannot read " + Path("truncated.png")},
        {{"render", "--input", in, "--output", out, "--layer", "Gel/Matte Layer=" + Path("nogel.png")},
         1, "nogel.png: No such file or directory"},
        {{"render", "--input", in, "--output", Path("no/such/folder/out.png")}, 1,
         "cannot write " + Path("no/such/folder/out.png") + ": No such file or directory"},
        {{"params", "--input", Path("truncated.png")}, 1, "cannot read"},
    };
    for (const BadUsage& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(FileExists(out));
    }
    // The failed write into a missing folder must not leave its temporary file somewhere else
    // either.
    for (const std::string& name : FilesIn(dir_))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(FxhostTest, BadValuesNameTheParameterAndWhatItTakes)
{
    const std::string in = WritePicture("in.png", Picture());
    const std::string out = Path("out.png");
    // Two frames, because --key is refused without --frames and would then fail with another
    // message than the one under test.
    auto render = [&](const std::string& option, const std::string& value) {
        return Run({"render", "--input", in, "--frames", "0..1", "--output", Path("o%d.png"), option, value});
    };
    // Range errors sit just outside the limit (501 for 0 to 500, -1 for 0 to 100, 2001 for 0 to
    // 2000), so a limit that is off by one is caught.
    const struct {
        std::string option, value, message;
    } cases[] = {
        {"--set", "Edge Intensity=501", "\"Edge Intensity\" takes 0 to 500, not 501"},
        {"--set", "Apply Mix=-1", "\"Apply Mix\" takes 0 to 100, not -1"},
        {"--key", "Intensity@1=2001", "\"Intensity\" takes 0 to 2000, not 2001"},
        {"--key", "Light Centre@1=1,1", "no parameter \"Light Centre\" (nearest: \"Light Center\""},
        {"--set", "aply mode=Screen", "nearest: \"Apply Mode\""},
        {"--key", "Light Color@1=reddish", "\"Light Color\" takes a colour \"#rrggbb\", \"#rgb\", \"r,g,b\""},
        {"--key", "Apply Mode@1=24", "\"Apply Mode\" has no item \"24\""},
        {"--set", "Light Center=1", "\"Light Center\" takes a position \"x,y\" in pixels"},
        {"--set", "Gel/Matte Layer=gel.png", "is a layer: choose it with --layer"},
        {"--key", "Intensity@x=5", "--key takes \"NAME@FRAME=VALUE\""},
    };
    for (const auto& c : cases) {
        const RunResult r = render(c.option, c.value);
        EXPECT_EQ(r.status, 2) << c.value;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.value << ": " << r.err;
        // A bad value for frame 1 must also keep frame 0 from being written: values are judged
        // before anything renders.
        EXPECT_FALSE(FileExists(Path("o0.png")) || FileExists(Path("o1.png"))) << "nothing written after " << c.value;
    }
    const RunResult frames = Run({"render", "--frames", "5..2", "--output", Path("o%d.png")});
    EXPECT_EQ(frames.status, 2);
    EXPECT_NE(frames.err.find("--frames takes A..B with 0 <= A <= B, not \"5..2\""), std::string::npos) << frames.err;
}

TEST_F(FxhostTest, ParamsShowEachDefaultInTheFormSetTakesAndRenderAcceptsThemAll)
{
    const std::string in = WritePicture("in.png", Picture());
    const RunResult sample = Run({"params"});
    ASSERT_EQ(sample.status, 0) << sample.err;
    // Positions are shown in pixels of the picture in use. Without --input that is the sample, so
    // the same default reads 640,360 here and 2.5,2 for the small picture below.
    EXPECT_NE(sample.out.find("--set \"Light Center=640,360\""), std::string::npos) << "50% of 1280 x 720";
    EXPECT_NE(sample.out.find("--set \"Apply Mode=Add\""), std::string::npos);
    EXPECT_NE(sample.out.find("--set \"Light Color=#ffffff\""), std::string::npos);
    EXPECT_NE(sample.out.find("--set \"View Selectrix=off\""), std::string::npos);
    EXPECT_NE(sample.out.find("--layer \"Gel/Matte Layer=FILE.png\""), std::string::npos);

    const RunResult small = Run({"params", "--input", in});
    ASSERT_EQ(small.status, 0) << small.err;
    EXPECT_NE(small.out.find("--set \"Light Center=2.5,2\""), std::string::npos) << "50% of 5 x 4: " << small.out;
    EXPECT_NE(small.out.find("--set \"Region Bot-Right=5,4\""), std::string::npos);

    // Every default, given back as --set, is accepted.
    std::vector<std::string> args = {"render", "--input", in, "--output", Path("out.png")};
    int sets = 0;
    // Walks through the printed text from one --set to the next. Going on at at + 1 cannot find
    // the same place again.
    for (size_t at = small.out.find("--set \""); at != std::string::npos; at = small.out.find("--set \"", at + 1)) {
        // The text --set " is 7 characters long, so start is the first character of NAME=VALUE and
        // end the closing quote. This relies on no name or value containing a double quote.
        const size_t start = at + 7, end = small.out.find('"', start);
        args.push_back("--set");
        args.push_back(small.out.substr(start, end - start));
        ++sets;
    }
    EXPECT_EQ(sets, 29) << "34 less two banners, two layers and the input";
    // All defaults go into a single command line, so one refused default fails the run and its
    // message names the parameter.
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(FxhostTest, RenderHelpGivesAnExampleForEveryOption)
{
    const RunResult r = Run({"render", "--help"});
    ASSERT_EQ(r.status, 0);
    for (const char* option : {"--input", "--output", "--set", "--layer", "--downsample", "--quality", "--time",
                               "--frames", "--key"})
        EXPECT_NE(r.out.find(std::string("(") + option + " "), std::string::npos) << option << " has no example";
    // --quiet takes no value, so its example closes right after the name, while the others are
    // searched with a blank behind it.
    EXPECT_NE(r.out.find("(--quiet)"), std::string::npos);
}

TEST_F(FxhostTest, TimeOptionAndGelCheckoutsUseTheFramesTime)
{
    const std::string in = WritePicture("in.png", Picture());
    // A gel layer makes the module check a layer out at the frame's time; the host warns otherwise.
    const RunResult one = Run({"render", "--input", in, "--output", Path("t.png"), "--time", "1.5", "--layer",
                               "Gel/Matte Layer=" + in, "--set", "Gel/Matte=Gel"});
    ASSERT_EQ(one.status, 0) << one.err;
    // Times are counted in thirtieths of a second: 1.5 s is 45/30.
    EXPECT_NE(one.out.find("t.png (5 x 4, time 45/30 s)"), std::string::npos) << one.out;
    EXPECT_EQ(one.err, "");
    // Starts at frame 7 rather than 0, so a layer fetched at time 0 for every frame would bring up
    // the host's warning and fail the check for empty standard error.
    const RunResult seq = Run({"render", "--input", in, "--frames", "7..8", "--output", Path("t%d.png"), "--layer",
                               "Gel/Matte Layer=" + in, "--set", "Gel/Matte=Gel"});
    ASSERT_EQ(seq.status, 0) << seq.err;
    EXPECT_NE(seq.out.find("t8.png (5 x 4, time 8/30 s)"), std::string::npos) << seq.out;
    EXPECT_EQ(seq.err, "") << "no checkout at another time";
}

TEST_F(FxhostTest, SampleGelCopiesAreBlurredAndTinted)
{
    ASSERT_EQ(Run({"sample", "--output", Path("plain.png")}).status, 0);
    const RunResult r = Run({"sample", "--output", Path("dark.png"), "--tint", "0,0,0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const HostImage plain = Read("plain.png"), dark = Read("dark.png");
    ASSERT_EQ(dark.pixels.size(), plain.pixels.size());
    // The alpha of each pixel is taken from the plain sample, so this also shows that tinting
    // leaves transparency alone. The equal sizes asserted above keep the index in range for both
    // pictures.
    int wrong = 0;
    for (size_t i = 0; i < plain.pixels.size(); ++i)
        wrong += dark.pixels[i] == ArgbPixel(plain.pixels[i].alpha, 0, 0, 0) ? 0 : 1;
    EXPECT_EQ(wrong, 0) << "a black tint keeps only the alpha";
    ASSERT_EQ(Run({"sample", "--output", Path("soft.png"), "--blur", "2"}).status, 0);
    // The top-left corner lies in the transparent ground, 40 pixels from the plate: blurring keeps it.
    EXPECT_EQ(Read("soft.png").At(0, 0), ArgbPixel(0, 0, 0, 0));
    // The unchanged corner alone would also fit a blur that does nothing; this shows that
    // something did change.
    EXPECT_NE(Read("soft.png").pixels, plain.pixels);
    // One above the limit of 200.
    const RunResult bad = Run({"sample", "--output", Path("x.png"), "--blur", "201"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--blur takes a radius of 0 to 200 pixels"), std::string::npos) << bad.err;
}

// Every stop signal, sent at different moments of a sequence (while a frame renders and while
// the one before is written), stops the run as Ctrl-C does: exit 128 + the signal, the frames before
// the one reported whole, nothing after it and no temporary file. Each signal follows the appearance
// of a frame's file early in a run of 96, so the run is far from its end whatever the machine's load.
TEST_F(FxhostTest, EveryStopSignalLeavesOnlyWholeFrames)
{
    // The delays spread the signals over different moments after a file has appeared, and SIGTERM
    // comes twice, early and late.
    const struct {
        int signal;
        int afterFrame;  // sent once this frame's file is there
        int delayMs;     // and this much later
    } cases[] = {{SIGTERM, 0, 0}, {SIGHUP, 1, 3}, {SIGQUIT, 2, 6}, {SIGPIPE, 3, 0}, {SIGINT, 4, 3}, {SIGTERM, 5, 6}};
    for (const auto& c : cases) {
        // Clears the frames of the case before; otherwise the wait below would find an old file at
        // once and the signal would come before the new run had got anywhere. The pattern stays
        // outside the quotes so that the shell expands it.
        std::system(("rm -f " + Quote(dir_) + "/s_*").c_str());
        // Long enough to outlast the latest signal, with frames written several at once.
        const pid_t pid = Start({"render", "--frames", "0..95", "--output", Path("s_%04d.png"), "--set",
                                 "Edge Intensity=300", "--set", "Edges from=Luma"});
        ASSERT_GT(pid, 0);
        char frameName[32];
        std::snprintf(frameName, sizeof frameName, "s_%04d.png", c.afterFrame);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!FileExists(Path(frameName)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
        ASSERT_EQ(kill(pid, c.signal), 0);
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        // A signal that fxhost does not catch would end it here with WIFEXITED false, and whatever
        // it was writing would stay behind.
        ASSERT_TRUE(WIFEXITED(raw)) << "signal " << c.signal << " killed fxhost";
        EXPECT_EQ(WEXITSTATUS(raw), 128 + c.signal);
        const std::string err = ReadFile(Path("stderr"));
        const size_t at = err.find("interrupted");
        ASSERT_NE(at, std::string::npos) << err;
        // The search for "frame " begins at the word "interrupted", so text printed earlier cannot
        // supply the number.
        const int stopped = std::atoi(err.c_str() + err.find("frame ", at) + 6);
        int frames = 0;
        for (const std::string& name : FilesIn(dir_)) {
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << "signal " << c.signal << " left " << name;
            if (name.rfind("s_", 0) == 0) {
                ++frames;
                EXPECT_EQ(Read(name).width, 1280) << name << " is whole";
            }
        }
        // Files 0 to N - 1 are there when frame N is the one reported, so the count and the number
        // agree. A gap or a file written after the stop breaks this.
        EXPECT_EQ(frames, stopped) << "signal " << c.signal << ": " << err;
        // The file waited for must survive: with afterFrame 5, frames 0 to 5 are there, so at
        // least 6 are counted.
        EXPECT_GT(frames, c.afterFrame);
    }
}

// A single large render stopped early, late or while its file is written: either it stopped, exit
// 128 + the signal and no file, or the signal came after the file was in place, exit 0 and the file
// whole. Never a temporary file.
TEST_F(FxhostTest, AStopSignalInASingleRenderLeavesTheWholeFileOrNone)
{
    const std::string in = WriteBigPicture();
    const struct {
        int signal;
        int delayMs;
    } cases[] = {{SIGTERM, 200}, {SIGHUP, 600}, {SIGINT, 1000}, {SIGQUIT, 1300}, {SIGPIPE, 1600}};
    for (const auto& c : cases) {
        // Removes the previous case's picture, which could otherwise pass for a file that a
        // stopped run had left.
        std::remove(Path("out.png").c_str());
        const pid_t pid = Start({"render", "--input", in, "--output", Path("out.png"), "--set", "Edge Intensity=300"});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
        // The run may be over already. It then stays a zombie until the waitpid below, so its pid
        // cannot have passed to another process and the signal does no harm.
        kill(pid, c.signal);
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        ASSERT_TRUE(WIFEXITED(raw)) << "signal " << c.signal << " killed fxhost";
        const int status = WEXITSTATUS(raw);
        // Which way a case ends depends on the speed of the machine, so both outcomes are
        // accepted, but each with its own full set of conditions.
        if (status == 0) {
            EXPECT_EQ(Read("out.png").width, 3840);
        } else {
            EXPECT_EQ(status, 128 + c.signal);
            EXPECT_FALSE(FileExists(Path("out.png"))) << "signal " << c.signal;
            EXPECT_NE(ReadFile(Path("stderr")).find("interrupted"), std::string::npos);
        }
        for (const std::string& name : FilesIn(dir_))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << "signal " << c.signal << " left " << name;
    }
}

TEST_F(FxhostTest, OutputsAreCheckedBeforeTheRenderAndWrittenThroughLinks)
{
    const std::string in = WritePicture("in.png", Picture());
    ASSERT_EQ(mkfifo(Path("pipe.png").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(Path("folder.png").c_str(), 0755), 0);
    // Status 1 goes with names that are proper but stand for something that cannot be replaced,
    // status 2 with names or values that are wrong in themselves. An empty value is refused and
    // not treated as if the option were absent.
    const BadUsage refused[] = {
        {{"render", "--input", in, "--output", Path("pipe.png")}, 1, "pipe.png: it is a named pipe"},
        {{"render", "--input", in, "--output", Path("folder.png")}, 1, "folder.png: it is a folder"},
        {{"render", "--input", in, "--output", Path("out.jpg")}, 2, "its name must end in .png, not"},
        {{"sample", "--output", Path("sample")}, 2, "its name must end in .png"},
        {{"render", "--input", "", "--output", Path("out.png")}, 2, "--input needs a file name"},
        {{"render", "--frames", "", "--output", Path("f_%04d.png")}, 2, "--frames takes A..B"},
        {{"render", "--frames=", "--output", Path("f_%04d.png")}, 2, "--frames takes A..B"},
    };
    for (const BadUsage& c : refused) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    struct stat info {};
    // lstat looks at the entry itself. A render that had replaced the pipe by a finished file
    // would show a regular file here.
    ASSERT_EQ(lstat(Path("pipe.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe stays a pipe";
    // An ignored empty --frames would have made this a single render to a file whose name contains
    // the pattern literally.
    EXPECT_FALSE(FileExists(Path("f_%04d.png")));
    EXPECT_FALSE(FileExists(Path("out.png"))) << "\"\" is no name for the sample";

    // Through a link (relative, in another folder) the link's target is replaced.
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    // A link's target is resolved from the link's own folder, so this points to real/target.png
    // inside the test's folder. That file does not exist yet: the first write has to create it
    // through the link.
    ASSERT_EQ(symlink("real/target.png", Path("link.png").c_str()), 0);
    RunResult r = Run({"render", "--input", in, "--output", Path("link.png"), "--set", "Intensity=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(lstat(Path("link.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    // Intensity=0 makes the render a copy, so the content as well as the place can be checked.
    EXPECT_EQ(Read("real/target.png").pixels, Picture().pixels);
    // The temporary file belongs beside the real target, so that is where a leftover would be.
    for (const std::string& name : FilesIn(Path("real")))
        EXPECT_EQ(name, "target.png");

    // The longest name the folder takes (255 bytes) is written although its temporary name is longer.
    const std::string longName = std::string(251, 'n') + ".png";
    r = Run({"render", "--input", in, "--output", Path(longName), "--set", "Intensity=0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(FileExists(Path(longName)));
    for (const std::string& name : FilesIn(dir_))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(FxhostTest, RunningOutOfMemoryIsReportedNotACrash)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's memory does not fit an address-space limit";
#endif
    // A 4K picture with edges, a gel and a mask, under address-space limits that run out in fxhost
    // (100 MB) and in the module (300 MB).
    const std::string in = WriteBigPicture();
    int outOfMemory = 0;
    // ulimit -v counts in KB. One decoded 3840 x 2160 picture takes about 33 MB at 4 bytes a
    // pixel, and this render uses it as input, gel and mask besides its output.
    for (const int limitKb : {100000, 200000, 300000}) {
        const RunResult r = Run({"render", "--input", in, "--output", Path("out.png"), "--layer",
                                 "Gel/Matte Layer=" + in, "--layer", "Mask Layer=" + in, "--set", "Gel/Matte=Gel",
                                 "--set", "Make Mask From=Luma", "--set", "Edge Intensity=300", "--set",
                                 "Edges from=Luma"},
                                "ulimit -v " + std::to_string(limitKb) + "; ");
        // Success is allowed because a larger limit may be enough on some machines. A run killed
        // by a signal gives neither 0 nor 1 and fails here.
        EXPECT_TRUE(r.status == 0 || r.status == 1) << limitKb << " KB: status " << r.status << ": " << r.err;
        if (r.status == 1) {
            // Two messages are possible: the first comes from fxhost's own allocations, the second
            // from the module's.
            EXPECT_TRUE(r.err.find("fxhost: out of memory\n") != std::string::npos ||
                        r.err.find("Memory Allocation Failure") != std::string::npos)
                << r.err;
        }
        outOfMemory += r.err.find("fxhost: out of memory") != std::string::npos ? 1 : 0;
        for (const std::string& name : FilesIn(dir_))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
    EXPECT_GE(outOfMemory, 1) << "the smallest limit runs out in fxhost itself";
}

TEST_F(FxhostTest, OptionsThatCannotBeSavedAreReported)
{
    const bool root = geteuid() == 0;
    // Each case puts something at the settings path that fxhost must neither overwrite nor wait
    // on, and gives the reason it has to print.
    const struct {
        const char* what;
        std::string contents;  // the settings file ("" none)
        bool folder;           // a folder where the file should be
        std::string reason;
    } cases[] = {
        {"garbage", "this is not a settings file\n", false, "line 1 is not a key or a value"},
        {"a truncated byte", "[HKEY_LOCAL_MACHINE\\Software\\X]\n\"888\"=hex:0\n", false,
         "line 2 is not a key or a value"},
        {"a folder", "", true, "it is a folder"},
        {"a named pipe", "", false, "it is a named pipe"},
    };
    for (const auto& c : cases) {
        // The case before may have left a folder or a pipe, and a plain rm would not remove a
        // folder.
        std::system(("rm -rf " + Quote(settings_)).c_str());
        if (c.folder)
            mkdir(settings_.c_str(), 0755);
        else if (c.reason == "it is a named pipe")
            mkfifo(settings_.c_str(), 0644);  // reading it would wait for a writer for ever
        else
            std::ofstream(settings_, std::ios::binary) << c.contents;
        // The option asked for differs from the default, so there is something to store and the
        // failure cannot pass unnoticed.
        const RunResult r = Run({"options", "--multiprocessing", "off"});
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.out << r.err;
        EXPECT_NE(r.err.find("could not save the options to " + settings_ + ": " + c.reason), std::string::npos)
            << c.what << ": " << r.err;
        struct stat info {};
        // Still there: the failed save must not have removed what stood in its way.
        EXPECT_EQ(lstat(settings_.c_str(), &info), 0);
        if (c.reason == "it is a named pipe") {
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        } else if (!c.folder) {
            EXPECT_EQ(ReadFile(settings_), c.contents) << "a file that is not the store's own is left alone";
        }
    }
    if (!root) {  // permissions do not hold back the super-user
        const std::string locked = Path("locked");
        mkdir(locked.c_str(), 0555);
        // Run and the expected message both use settings_, so moving it is enough to point the run
        // into the folder that may not be written to.
        settings_ = locked + "/settings";
        const RunResult r = Run({"options", "--mmx", "off"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("could not save the options to " + settings_ + ": Permission denied"),
                  std::string::npos)
            << r.err;
    }
    settings_.clear();  // with neither HOME nor XDG_CONFIG_HOME there is no place for the store
    // The unset runs inside Run's shell and reaches that one run; the environment of the test
    // process stays as it was.
    const RunResult nowhere = Run({"options", "--multiprocessing", "off"}, "unset HOME XDG_CONFIG_HOME; ");
    EXPECT_EQ(nowhere.status, 1) << nowhere.err;
    EXPECT_NE(nowhere.err.find("could not save the options: there is no settings location"), std::string::npos)
        << nowhere.err;
}

TEST_F(FxhostTest, OptionsRunsAtOnceKeepBothChanges)
{
    // Whether the two runs get in each other's way depends on timing, so a single pass would prove
    // little.
    for (int trial = 0; trial < 12; ++trial) {
        // Each trial starts without a store, since the 0x0 left by the one before would satisfy
        // the check by itself.
        std::system(("rm -f " + Quote(settings_)).c_str());
        const std::string command = "FX_SETTINGS_FILE=" + Quote(settings_) + " " + Quote(fxhost_) + " --module " +
                                    Quote(module_);
        // Both runs start in the background and the shell waits for both. If each read 0x3 and
        // wrote back its own change, the later writer would win and leave 0x2 or 0x1; 0x0 needs
        // the second to read what the first has stored.
        const int raw = std::system((command + " options --multiprocessing off >/dev/null & " + command +
                                     " options --mmx off >/dev/null & wait")
                                        .c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        const RunResult r = Run({"info"});
        ASSERT_NE(r.out.find("options: 0x0 (multiprocessing off, mmx off)"), std::string::npos)
            << "trial " << trial << ": " << r.out;
    }
}

TEST_F(FxhostTest, SettingsFileBehindALinkStaysALink)
{
    ASSERT_EQ(mkdir(Path("config").c_str(), 0755), 0);
    // The link points to a file that does not exist yet, so the first save has to create the
    // target and not put a file in the link's place.
    ASSERT_EQ(symlink("config/real-settings", settings_.c_str()), 0);
    ASSERT_EQ(Run({"options", "--mmx", "off"}).status, 0);
    struct stat info {};
    ASSERT_EQ(lstat(settings_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // The value that --mmx off stores, four bytes of zero, read from the real file and not through
    // the link.
    EXPECT_NE(ReadFile(Path("config/real-settings")).find("\"999\"=hex:00,00,00,00"), std::string::npos);
    EXPECT_NE(Run({"info"}).out.find("options: 0x1 "), std::string::npos);
}

TEST_F(FxhostTest, HelpSpeaksTheUsersWordsAndTheAdvancedHelpTheHosts)
{
    const RunResult main = Run({"--help"});
    ASSERT_EQ(main.status, 0);
    // Three spellings of the same request must give identical text.
    for (const std::string& top : {std::string("-h"), std::string("help")})
        EXPECT_EQ(Run({top}).out, main.out) << top;
    // The same list of words is used in both directions, absent here and present in the advanced
    // help, so nobody can drop one from the help altogether unnoticed.
    for (const char* word : {"GLOBAL_SETUP", "PARAMS_SETUP", "version word", "out flags", "--host-id", "--fail-alloc"})
        EXPECT_EQ(main.out.find(word), std::string::npos) << word << " belongs to the advanced help";
    const RunResult advanced = Run({"help", "advanced"});
    ASSERT_EQ(advanced.status, 0);
    for (const char* word : {"GLOBAL_SETUP", "PARAMS_SETUP", "version word", "out flags", "--host-id", "--fail-alloc"})
        EXPECT_NE(advanced.out.find(word), std::string::npos) << word;
    for (const char* command : {"render", "params", "sample", "options", "about", "info", "banners"}) {
        const RunResult help = Run({"help", command});
        EXPECT_EQ(help.status, 0) << command;
        // Compares the two forms with each other and not with a fixed text, so the wording may
        // change without touching this test.
        EXPECT_EQ(help.out, Run({command, "--help"}).out) << command;
        EXPECT_EQ(help.out.find("GLOBAL_SETUP"), std::string::npos) << command;
    }
    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "Talmo Shimmerbar 2.0.0.9\n");
}

TEST_F(FxhostTest, AUsageErrorIsOneLineAndWhereTheHelpIs)
{
    const std::string in = WritePicture("in.png", Picture());
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"render", "--bogus"}, "fxhost render: unknown option \"--bogus\"\nsee 'fxhost render --help'\n"},
        {{"render", "--input", in}, "fxhost render: --output is needed\nsee 'fxhost render --help'\n"},
        {{"render", "--quiet=yes", "--output", Path("o.png")},
         "fxhost render: --quiet takes no value\nsee 'fxhost render --help'\n"},
        {{"params", "--xml"}, "fxhost params: unknown option \"--xml\"\nsee 'fxhost params --help'\n"},
        {{"bogus"}, "fxhost: unknown command \"bogus\"\nsee 'fxhost --help'\n"},
        {{"help", "bogus"}, "fxhost help: no command or setting \"bogus\"\nsee 'fxhost help --help'\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        // The whole of standard error is compared, so any additional line, such as a usage text,
        // fails. The pointer to the help names the command that was used, or fxhost itself when
        // the command is unknown.
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(FxhostTest, OptionsTakeTheirValueAfterAnEqualsSignAndCheckBoxesTheirLabel)
{
    const HostImage picture = Picture();
    const std::string in = WritePicture("in.png", picture);
    // "--set=Intensity=0" has two equals signs: the first ends the option's name, and the rest,
    // "Intensity=0", must reach --set uncut.
    RunResult r = Run({"render", "--input=" + in, "--output=" + Path("out.png"), "--set=Intensity=0", "--quality=low"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read("out.png").pixels, picture.pixels);
    // "View Selectrix" shows the label "View Pixels Chosen": with nothing masked every pixel is chosen.
    r = Run({"render", "--input", in, "--output", Path("chosen.png"), "--set", "View Pixels Chosen=on", "--set",
             "Region of Interest=All"});
    ASSERT_EQ(r.status, 0) << r.err;
    // White for all 20 pixels shows that the label led to the same check box as the name does.
    EXPECT_EQ(Read("chosen.png").pixels, std::vector<ArgbPixel>(20, ArgbPixel(255, 255, 255, 255)));
    EXPECT_EQ(Run({"render", "--input", in, "--output", Path("t.png"), "--set", "Transparent=on"}).status, 0);
}

TEST_F(FxhostTest, AChoiceThatReadsALayerNobodyGaveWarnsThatTheInputStandsIn)
{
    const std::string in = WritePicture("in.png", Picture());
    const struct {
        std::vector<std::string> args;
        std::string warning;  // "" none
    } cases[] = {
        {{"--set", "Gel/Matte=Gel"}, "\"Gel/Matte\" reads the \"Gel/Matte Layer\", and none is given: the input stands in"},
        {{"--set", "Make Mask From=Luma"}, ""},  // as documented, the mask is made from the input
        {{"--set", "Gel/Matte=Gel", "--layer", "Gel/Matte Layer=" + in}, ""},
        {{"--set", "Gel/Matte=None"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"render", "--input", in, "--output", Path("out.png")};
        // The case's own options follow a complete and valid render, so any warning comes from
        // them.
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Without an expected warning standard error must be quite empty, so a warning given too
        // readily fails as well.
        if (c.warning.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find("fxhost render: warning: " + c.warning), std::string::npos) << r.err;
    }
}

TEST_F(FxhostTest, ParamsJsonCountsWhatItListsAndEveryDefaultIsAcceptedBySet)
{
    const std::string in = WritePicture("in.png", Picture());
    const RunResult r = Run({"params", "--json", "--input", in});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json list = nlohmann::json::parse(r.out);
    // The number the file states and the number of entries it lists are checked separately, since
    // a reader may rely on either.
    ASSERT_EQ(list["count"], 33);
    ASSERT_EQ(list["params"].size(), 33u);
    EXPECT_EQ(list["layer_size"], nlohmann::json({5, 4}));
    std::vector<std::string> args = {"render", "--input", in, "--output", Path("out.png")};
    for (const nlohmann::json& p : list["params"]) {
        EXPECT_FALSE(p["meaning"].get<std::string>().empty()) << p["name"];
        // Entries without "set" are the two banners and the two layers: 33 - 4 = 29 can be given
        // to --set, which the size of args confirms below.
        if (p.contains("set")) {
            EXPECT_EQ(p["set"], p["name"].get<std::string>() + "=" + p["default"].get<std::string>());
            args.push_back("--set");
            args.push_back(p["set"]);
        }
    }
    // The list leaves out the host's input layer, so index N holds parameter N + 1: index 1 is
    // Light Center (2), 16 is Apply Mode (17) and 32 is View Selectrix (33).
    EXPECT_EQ(list["params"][1]["set"], "Light Center=2.5,2") << "50 % of 5 x 4";
    EXPECT_EQ(list["params"][1]["units"], "pixels x,y");
    EXPECT_EQ(list["params"][16]["items"][9], "Scale Screen") << "items as they are typed, without tabs";
    EXPECT_EQ(list["params"][32]["label"], "View Pixels Chosen");
    // Five words come first ("render", --input and --output with their values) and two for each of
    // the 29 parameters, 63 in all.
    EXPECT_EQ(args.size(), 5u + 2 * 29) << "34 less two banners, two layers and the input";
    const RunResult render = Run(args);
    EXPECT_EQ(render.status, 0) << render.err;
}

TEST_F(FxhostTest, ReadmeParameterTableIsWhatParamsMarkdownGives)
{
    const char* source = std::getenv("FX_SOURCE_DIR");
    if (source == nullptr)
        GTEST_SKIP() << "FX_SOURCE_DIR names the source tree (run through ctest)";
    const std::string readme = ReadFile(std::string(source) + "/README.md");
    // The begin marker includes its line break, so the text taken out starts with the table's
    // first line, as the program's output does.
    const std::string begin = "<!-- fxhost params --markdown -->\n", end = "<!-- end of fxhost params --markdown -->";
    const size_t from = readme.find(begin), to = readme.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const RunResult r = Run({"params", "--markdown"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The table starts after the begin marker, so its length is to - from less the marker's own
    // length. Every character counts, so a changed parameter needs the table in the README
    // renewed.
    EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), r.out)
        << "run 'fxhost params --markdown' and put its table in the README";
    EXPECT_NE(r.out.find("| 33 | View Selectrix (label \"View Pixels Chosen\") | checkbox | on/off | on, off | `off` |"),
              std::string::npos);
}

// Frame F of a clip is read for frame F, for the input and for a layer given with a frame number.
TEST_F(FxhostTest, AClipIsReadFrameByFrame)
{
    std::vector<HostImage> frames;
    for (int f = 0; f < 3; ++f) {
        HostImage image = Picture();
        // Wraps at 256: in the last column red is 161, and for f = 2 it becomes 261 - 256 = 5. The
        // three frames stay different from one another all the same.
        for (ArgbPixel& p : image.pixels)
            p.red = static_cast<uint8_t>(p.red + 50 * f);
        char name[32];
        // The files are numbered 4 to 6 while f runs from 0, so a host that counted frames from
        // the start of the range would look for in_0000.png and fail.
        std::snprintf(name, sizeof(name), "in_%04d.png", f + 4);
        WritePicture(name, image);
        frames.push_back(image);
    }
    RunResult r = Run({"render", "--frames", "4..6", "--input", Path("in_%04d.png"), "--output", Path("out_%d.png"),
                       "--set", "Intensity=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(Read("out_" + std::to_string(f + 4) + ".png").pixels, frames[static_cast<size_t>(f)].pixels) << f;

    // The mask read from the layer's own frame: "View Selectrix" shows which pixels it chose.
    r = Run({"render", "--frames", "4..5", "--input", Path("in_0004.png"), "--output", Path("mask_%d.png"), "--layer",
             "Mask Layer=" + Path("in_%04d.png"), "--set", "Make Mask From=Red", "--set", "Region of Interest=All",
             "--set", "View Selectrix=on"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Read("mask_4.png").pixels, Read("mask_5.png").pixels) << "each frame's mask from that frame of the layer";

    // A pattern with no range has no frame to put in, so the command line is refused before any
    // file is looked for.
    r = Run({"render", "--input", Path("in_%04d.png"), "--output", Path("one.png")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("needs --frames"), std::string::npos) << r.err;
}

// Frames are written while the next renders; a frame that cannot be written stops the run there.
TEST_F(FxhostTest, AFrameThatCannotBeWrittenStopsTheSequence)
{
    const std::string in = WritePicture("in.png", Picture());
    // A folder under the name of the third frame makes that one write fail in the middle of the
    // run, whatever user the test runs as.
    ASSERT_EQ(mkdir(Path("w_2.png").c_str(), 0755), 0);
    const RunResult r = Run({"render", "--input", in, "--frames", "0..5", "--output", Path("w_%d.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write " + Path("w_2.png") + ": it is a folder"), std::string::npos) << r.err;
    // The list of files is compared exactly: frames 0 and 1 are reported, and neither the failed
    // frame nor a later one already rendered may be named.
    EXPECT_EQ(r.out, Path("w_0.png") + " (5 x 4, time 0/30 s)\n" + Path("w_1.png") + " (5 x 4, time 1/30 s)\n");
    for (const char* name : {"w_0.png", "w_1.png"})
        EXPECT_EQ(Read(name).width, 5);
    for (const char* name : {"w_3.png", "w_4.png", "w_5.png"})
        EXPECT_FALSE(FileExists(Path(name))) << name;
    const RunResult layer = Run({"render", "--input", in, "--output", Path("one.png"), "--layer",
                                 "Mask Layer=" + Path("m_%04d.png")});
    EXPECT_EQ(layer.status, 2);
    EXPECT_NE(layer.err.find("a layer with a frame number"), std::string::npos) << layer.err;
}

// Every frame of a clip after the first is checked from its header before the first frame
// renders: a frame missing, damaged, not a file or of another size ends the run with nothing
// written. A layer's frames are checked too, but may have any size (they are scaled).
TEST_F(FxhostTest, AClipIsCheckedWholeBeforeTheFirstFrame)
{
    HostImage wide = Picture();
    // Width and pixel count must change together: 4 * 4 = 16. The rows no longer line up with
    // those of Picture, which does not matter, as this picture is used for its size.
    wide.width = 4;
    wide.pixels.resize(16);
    const struct {
        const char* frame7;  // what the clip's frame 7 is: "missing", "folder", "text", "cut", "wide"
        bool layer;          // the clip is the mask layer's, not the input
        const char* message;
    } cases[] = {
        {"missing", false, ": No such file or directory"},
        {"folder", false, ": it is a folder"},
        {"text", false, ": not a PNG file"},
        {"cut", false, ": the picture data is damaged"},
        {"wide", false, " is 4 x 4, not 5 x 4 as the first frame"},
        {"missing", true, ": No such file or directory"},
    };
    // Frame 7 of 0 to 8 is the bad one, far enough along that a program checking as it goes would
    // already have written several frames.
    for (const auto& c : cases) {
        // Removes the clip and the output of the case before, including a folder that may stand at
        // frame 7.
        std::system(("rm -rf " + Quote(dir_) + "/c_* " + Quote(dir_) + "/o_*").c_str());
        for (int f = 0; f < 9; ++f)
            if (f != 7)
                WritePicture("c_" + std::to_string(f) + ".png", Picture());
        const std::string seventh = Path("c_7.png");
        // The kinds are told apart below. "missing" has no branch, because the loop above leaves
        // frame 7 out in every case.
        const std::string kind = c.frame7;
        if (kind == "folder") {
            ASSERT_EQ(mkdir(seventh.c_str(), 0755), 0);
        }
        if (kind == "text")
            std::ofstream(seventh, std::ios::binary) << "not a picture\n";
        // 20 bytes end inside the header chunk: 8 of signature, 4 of length, 4 of type and 4 of
        // width. The signature is right, so this is told apart from the "text" case, which is no
        // PNG at all.
        if (kind == "cut")
            std::ofstream(seventh, std::ios::binary) << ReadFile(Path("c_0.png")).substr(0, 20);
        if (kind == "wide")
            WritePicture("c_7.png", wide);
        std::vector<std::string> args = {"render", "--frames", "0..8", "--output", Path("o_%d.png")};
        if (c.layer)
            args.insert(args.end(), {"--input", Path("c_0.png"), "--layer", "Mask Layer=" + Path("c_%d.png")});
        else
            args.insert(args.end(), {"--input", Path("c_%d.png")});
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 1) << kind;
        // The path of frame 7 is part of the search, so a message that blames another frame of the
        // clip does not pass.
        EXPECT_NE(r.err.find(seventh + c.message), std::string::npos) << kind << ": " << r.err;
        for (const std::string& name : FilesIn(dir_))
            EXPECT_NE(name.rfind("o_", 0), 0u) << kind << ": " << name << " written";
    }
    // A layer's frame of another size is scaled, as its first frame is.
    WritePicture("c_7.png", wide);
    // The range 6 to 8 takes in the frame of another size between two ordinary ones. The same size
    // difference in the input ended the run above.
    const RunResult r = Run({"render", "--frames", "6..8", "--input", Path("c_0.png"), "--output", Path("o_%d.png"),
                             "--layer", "Mask Layer=" + Path("c_%d.png")});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(FxhostTest, PipesAndFoldersAreRefusedByNameWithoutWaiting)
{
    const std::string in = WritePicture("in.png", Picture());
    WritePicture("clip_0000.png", Picture());
    const std::string pipe = Path("pipe.png"), folder = Path("folder.png"), clipPipe = Path("clip_0001.png");
    // fxhost therefore has to find out what the path is before it opens it for reading.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);  // opening one to read waits for a writer for ever
    ASSERT_EQ(mkfifo(clipPipe.c_str(), 0644), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const struct {
        std::vector<std::string> args;
        std::string file, reason;
    } cases[] = {
        {{"render", "--input", pipe, "--output", Path("out.png")}, pipe, "it is a named pipe"},
        {{"render", "--input", folder, "--output", Path("out.png")}, folder, "it is a folder"},
        {{"render", "--input", in, "--output", Path("out.png"), "--layer", "Gel/Matte Layer=" + pipe}, pipe,
         "it is a named pipe"},
        {{"render", "--frames", "0..1", "--input", Path("clip_%04d.png"), "--output", Path("o_%04d.png")}, clipPipe,
         "it is a named pipe"},
        {{"params", "--input", pipe}, pipe, "it is a named pipe"},
    };
    for (const auto& c : cases) {
        // A run that did wait on a pipe is killed after 20 seconds and fails the status check
        // instead of holding up the tests. "env" is needed at the end because Run puts the
        // FX_SETTINGS_FILE assignment behind this prefix.
        const RunResult r = Run(c.args, "exec timeout -s KILL 20 env ");
        EXPECT_EQ(r.status, 1) << c.args[2] << ": " << r.err;
        // The line break at the end shows that the reason is the last thing on its line.
        EXPECT_NE(r.err.find("cannot read " + c.file + ": " + c.reason + "\n"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(FileExists(Path("out.png")));
    EXPECT_FALSE(FileExists(Path("o_0001.png")));
}

TEST_F(FxhostTest, AStopSignalEndsAWaitForTheSettingsLock)
{
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer holds a handler back until a blocking call it does not wrap (flock)
    // returns, so under it the program cannot end while it waits.
    GTEST_SKIP() << "signal handlers wait for the blocking call under the thread sanitizer";
#endif
    // Another options run holds the store's folder: this one waits for it, until the first signal.
    const int held = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const pid_t pid = Start({"options", "--mmx", "off"});
    ASSERT_GT(pid, 0);
    // Gives the run time to start, set up its handlers and reach the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int raw = 0;
    // Waits with a limit, since a run that ignored the signal would otherwise sit on a lock held
    // by this very process.
    const bool ended = Ended(pid, &raw, std::chrono::seconds(10));
    // Released before the checks, as a failing ASSERT returns from the test at once.
    close(held);
    ASSERT_TRUE(ended) << "one signal did not end the wait";
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGTERM);
    EXPECT_NE(ReadFile(Path("stderr")).find("interrupted"), std::string::npos);
    EXPECT_FALSE(FileExists(settings_)) << "nothing written";
}

TEST_F(FxhostTest, SignalsWhileOptionsWritesEndItWithTheStoreWholeAndNoTemporaryFile)
{
    // Another program's 3 MB value makes the store's write long enough to be caught in the act.
    std::string blob;
    // Three characters for each byte: about 9 MB of text to be written, and to be kept unharmed,
    // for a change of one small value.
    for (int i = 0; i < 3000000; ++i)
        blob += "ab,";
    const std::string before = "[HKEY_LOCAL_MACHINE\\Software\\Another Maker\\Big]\n\"blob\"=hex:" + blob + "ab\n";
    int caught = 0;
    // Not every trial catches the write, so up to eight are made, and the test stops early once
    // three have been caught.
    for (int trial = 0; trial < 8 && caught < 3; ++trial) {
        std::ofstream(settings_, std::ios::binary | std::ios::trunc) << before;
        const pid_t pid = Start({"options", "--mmx", "off"});
        ASSERT_GT(pid, 0);
        int raw = 0;
        bool ended = false, sent = false;
        // Watches the folder until the temporary file shows that the write is under way, or until
        // the run has ended without being seen writing.
        while (!ended && !sent) {
            for (const std::string& name : FilesIn(dir_))
                sent = sent || name.find(".tmp") != std::string::npos;
            if (sent) {  // twice: the second signal once ended the run at once and left the file
                kill(pid, SIGTERM);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // two pending ones are one
                kill(pid, SIGTERM);
            }
            ended = waitpid(pid, &raw, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // A pid that the loop has already reaped must not be waited for again, so Ended is called
        // for a run that is still going.
        if (!ended) {
            ASSERT_TRUE(Ended(pid, &raw, std::chrono::seconds(20)));
        }
        ASSERT_TRUE(WIFEXITED(raw));
        for (const std::string& name : FilesIn(dir_))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left " << name;
        const std::string after = ReadFile(settings_);
        // Both parts are needed: the new value shows that the change arrived, and the whole blob
        // that the other program's entry was not cut short. Anything between the old store and
        // this one counts as damage.
        const bool changed = after.find("\"999\"=hex:") != std::string::npos && after.find(blob) != std::string::npos;
        EXPECT_TRUE(after == before || changed) << "the store as it was or with the change";
        if (sent) {
            // The exit status is checked for the caught runs alone, since a run that finished
            // unseen was sent no signal.
            ++caught;
            // The run reads the store back after the write: it is still going when the signal comes.
            EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGTERM);
        }
    }
    // Without this the test could pass on a fast machine without a signal having met a write.
    EXPECT_GE(caught, 1) << "no write was caught";
}

TEST_F(FxhostTest, AStoreItsUserCannotReadIsLeftAsItIsAndTheDefaultsAreUsed)
{
    std::string user;
    if (!AsUser(&user))
        GTEST_SKIP() << "the super-user cannot run as another user here";
    const std::string in = WritePicture("in.png", Picture());
    const std::string contents =
        "# kept by hand\n[HKEY_LOCAL_MACHINE\\Software\\Another Maker\\Tool]\n\"key\"=hex:01,02\n";
    // 0200 may be written but not read, and 0000 neither. The first is the delicate one: a program
    // that just wrote a new store would succeed and lose what the user had in it.
    for (const mode_t mode : {0200, 0000}) {
        std::ofstream(settings_, std::ios::binary | std::ios::trunc) << contents;
        ASSERT_EQ(chmod(settings_.c_str(), mode), 0);
        // Makes the file the user's own, so that the refusal comes from its mode and not from its
        // belonging to the super-user.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(settings_.c_str(), kNobody, kNobody), 0);
        }
        const RunResult o = Run({"options", "--mmx", "off"}, user);
        EXPECT_EQ(o.status, 1) << o.out << o.err;
        EXPECT_NE(o.err.find("could not save the options to " + settings_ + ": Permission denied"), std::string::npos)
            << o.err;
        const std::string warning =
            "warning: cannot read the settings file " + settings_ + ": Permission denied; the default options are used";
        // A command that merely reads the options goes on with the defaults and a warning, while
        // the options command above fails, since it could not keep the rest of the store.
        const RunResult r = Run({"render", "--input", in, "--output", Path("out.png")}, user);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("fxhost render: " + warning), std::string::npos) << r.err;
        const RunResult i = Run({"info"}, user);
        EXPECT_EQ(i.status, 0) << i.err;
        EXPECT_NE(i.err.find("fxhost info: " + warning), std::string::npos) << i.err;
        struct stat info {};
        ASSERT_EQ(stat(settings_.c_str(), &info), 0);
        // The mode must be unchanged as well: a store that had been replaced would show the mode
        // of the new file.
        EXPECT_EQ(info.st_mode & 07777, mode);
        // Opened up again so that this test can read it, and so that the next pass can write to it
        // when the tests run as an ordinary user.
        ASSERT_EQ(chmod(settings_.c_str(), 0600), 0);
        EXPECT_EQ(ReadFile(settings_), contents) << "mode " << mode;
    }
}

TEST_F(FxhostTest, OptionsOnAFullDiskLeaveNoEmptyStore)
{
    // No byte may be written (a full disk, as far as the run can tell); the messages go to a pipe.
    const std::string command = "(ulimit -f 0; trap '' XFSZ; exec env FX_SETTINGS_FILE=" + Quote(settings_) + " " +
                                Quote(fxhost_) + " --module " + Quote(module_) + " options --mmx off) 2>&1";
    FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string text;
    char buffer[4096];
    // Reads to the end before pclose, so the run cannot block on a full pipe while it is being
    // waited for.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, run)) > 0;)
        text.append(buffer, n);
    // pclose returns a wait status like that of std::system, so the exit status has to be taken
    // out with the same macros.
    const int raw = pclose(run);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1) << text;
    EXPECT_NE(text.find("could not save the options to " + settings_ + ": File too large"), std::string::npos) << text;
    EXPECT_FALSE(FileExists(settings_)) << "an empty store was left behind";
}

TEST_F(FxhostTest, OptionsRunsThroughALinkAndDirectlyKeepBothChanges)
{
    ASSERT_EQ(mkdir(Path("dot").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    // Taken from the folder dot, "../real/settings" leads to the file that the second run names
    // directly.
    ASSERT_EQ(symlink("../real/settings", Path("dot/settings").c_str()), 0);
    const std::string program = Quote(fxhost_) + " --module " + Quote(module_);
    for (int trial = 0; trial < 12; ++trial) {
        // Removes the store and not the link, which stays and points to nothing until one of the
        // runs writes.
        std::remove(Path("real/settings").c_str());
        // The two runs name the same store through different folders. A lock on the folder of the
        // path as given would let them run side by side and lose one change, so it has to be taken
        // where the link ends.
        const int raw = std::system(("FX_SETTINGS_FILE=" + Quote(Path("dot/settings")) + " " + program +
                                     " options --multiprocessing off >/dev/null & FX_SETTINGS_FILE=" +
                                     Quote(Path("real/settings")) + " " + program + " options --mmx off >/dev/null & wait")
                                        .c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        // From here on Run reads the store by its direct path.
        settings_ = Path("real/settings");
        const RunResult r = Run({"info"});
        ASSERT_NE(r.out.find("options: 0x0 (multiprocessing off, mmx off)"), std::string::npos)
            << "trial " << trial << ": " << r.out;
    }
}

TEST_F(FxhostTest, AWriteProtectedOutputIsRefusedAsAPlainWriteWouldBe)
{
    const std::string in = WritePicture("in.png", Picture());
    // Done before AsUser, while the folder and the file both still belong to the super-user.
    if (geteuid() == 0) {  // the super-user writes a file of mode 444 too, so the render does
        const std::string own = Path("own.png");
        std::ofstream(own) << "kept";
        ASSERT_EQ(chmod(own.c_str(), 0444), 0);
        const RunResult r = Run({"render", "--input", in, "--output", own});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Read("own.png").width, 5);
    }
    std::string user;
    if (!AsUser(&user))
        GTEST_SKIP() << "the super-user cannot run as another user here";
    const struct {
        const char* name;
        mode_t mode;
        bool others;  // another user's file (only the super-user can make one)
    } cases[] = {{"protected.png", 0444, false}, {"theirs.png", 0644, true}};
    // The two files are refused for different reasons: the first belongs to the user but is
    // write-protected, the second has an ordinary mode but another owner.
    for (const auto& c : cases) {
        if (c.others && geteuid() != 0)
            continue;
        const std::string out = Path(c.name);
        std::ofstream(out) << "kept";
        ASSERT_EQ(chmod(out.c_str(), c.mode), 0);
        // The first file goes to the user who runs fxhost, so its mode alone stands in the way.
        // "theirs.png" stays with the super-user on purpose.
        if (geteuid() == 0 && !c.others) {
            ASSERT_EQ(chown(out.c_str(), kNobody, kNobody), 0);
        }
        // The user owns the folder and may therefore put a new file in place of either one by a
        // rename. The refusal has to come from the permissions of the file itself.
        const RunResult r = Run({"render", "--input", in, "--output", out}, user);
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("cannot write " + out + ": Permission denied"), std::string::npos) << r.err;
        // The old content shows that the file was neither replaced nor emptied before the refusal.
        EXPECT_EQ(ReadFile(out), "kept") << c.name;
    }
}

}  // namespace
