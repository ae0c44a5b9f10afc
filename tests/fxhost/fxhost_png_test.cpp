// fxhost's picture files as a user meets them: hostile headers refused without setting memory aside,
// 16-bit pictures scaled and said so, and a full-size render's peak memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "fxhost/png_reader_cases.h"
#include "fxhost/programs_under_test.h"
#include "png_io.h"

extern "C" char** environ;

namespace {

// The sanitizers' shadow memory and quarantine add to a program's peak: the build under test is
// sanitized when this test program is.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Measured {
    int status = -1;
    long peakKb = 0;  // the largest resident size the run reached
    std::string err;
};

class FxhostPngTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FindProgramsUnderTest(&fxhost_, &module_))
            GTEST_SKIP() << kProgramsUnderTestMissing;
        dir_ = ::testing::TempDir() + "fxhost_png_" + std::to_string(getpid()) + "_";
    }
    void TearDown() override
    {
        for (const std::string& f : made_)
            std::remove(f.c_str());
    }

    std::string Path(const std::string& name)
    {
        made_.push_back(dir_ + name);
        return dir_ + name;
    }

    std::string WriteBytes(const std::string& name, const std::string& bytes)
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A 96 x 64 input of one colour, for a layer to be scaled onto.
    std::string SmallInput()
    {
        HostImage small;
        small.width = 96;
        small.height = 64;
        small.pixels.assign(96 * 64, ArgbPixel(255, 200, 180, 160));
        const std::string in = Path("small.png");
        std::string error;
        EXPECT_TRUE(WritePng(in, small, &error)) << error;
        return in;
    }

    // Runs fxhost with the settings in the folder; standard error kept, resources measured.
    Measured Start(const std::vector<std::string>& args)
    {
        FxhostCommandLine line(fxhost_, module_, args);
        const std::string errPath = Path("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        setenv("FX_SETTINGS_FILE", Path("settings").c_str(), 1);
        Measured run;
        pid_t pid = -1;
        if (posix_spawn(&pid, fxhost_.c_str(), &actions, nullptr, line.argv.data(), environ) == 0) {
            int raw = 0;
            rusage usage{};
            if (wait4(pid, &raw, 0, &usage) == pid) {
                run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                run.peakKb = usage.ru_maxrss;
            }
        }
        posix_spawn_file_actions_destroy(&actions);
        std::ifstream errFile(errPath);
        std::ostringstream text;
        text << errFile.rdbuf();
        run.err = text.str();
        return run;
    }

    // A render of the picture under settings that make the effect copy it (nothing to light).
    Measured RenderNothingToLight(const std::string& in)
    {
        return Start({"render", "--input", in, "--output", Path("out.png"), "--set", "Intensity=0", "--set",
                      "Apply Mode=Screen", "--quality", "low"});
    }

    std::string fxhost_, module_, dir_;
    std::vector<std::string> made_;
};

TEST_F(FxhostPngTest, HostileHeadersAreRefusedBeforeMemoryIsSetAside)
{
    // Both files once made fxhost take gigabytes (the pixels of 32767 x 32767, a buffer for the chunk)
    // before it found out the data was missing.
    for (const PngRefusedCase& c : PngRefusedCases()) {
        if (c.reason.empty())
            continue;
        SCOPED_TRACE(c.name);
        const std::string in = WriteBytes("hostile.png", c.file);
        const Measured r = Start({"render", "--input", in, "--output", Path("out.png")});
        EXPECT_EQ(r.status, 1) << r.err;
        // An input wider than the effect renders is named as such first.
        const uint32_t width = png_bytes::BigEndian32(c.file, 16);
        const std::string reason = width > 8191 && width <= 32767 ? "the picture is " + std::to_string(width) +
                                                                        " pixels wide; at most 8191 can be rendered"
                                                                  : c.reason;
        EXPECT_NE(r.err.find("fxhost render: cannot read " + in + ": " + reason), std::string::npos) << r.err;
        EXPECT_LT(r.peakKb, (kSanitized ? 512 : 64) * 1024);
    }
}

TEST_F(FxhostPngTest, SixteenBitInputIsScaledToEightBitsAndSaidSo)
{
    const PngReaderCase c = PngReaderCaseNamed("grey 16");  // 0x8080, 0x00FF, 0xFF00
    const std::string in = WriteBytes("grey16.png", c.file);
    const Measured r = RenderNothingToLight(in);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "fxhost render: " + in + " has 16-bit samples; reduced to 8 bits\n");
    HostImage out;
    std::string error;
    ASSERT_TRUE(ReadPng(dir_ + "out.png", &out, &error)) << error;
    EXPECT_EQ(out.pixels, c.pixels) << "128, 1 and 254, not brightened";
}

TEST_F(FxhostPngTest, AFullSizeRenderHoldsTheInputAndTheOutputOnly)
{
    // A 4096 x 2048 frame of 32 MiB. Reading it, rendering and writing the result may hold the
    // input picture and the output frame, not a copy of the input besides.
    HostImage big;
    big.width = 4096;
    big.height = 2048;
    big.pixels.assign(static_cast<size_t>(big.width) * static_cast<size_t>(big.height), ArgbPixel(255, 90, 60, 30));
    const std::string in = Path("big.png");
    std::string error;
    ASSERT_TRUE(WritePng(in, big, &error)) << error;
    big = HostImage();
    const Measured r = RenderNothingToLight(in);
    ASSERT_EQ(r.status, 0) << r.err;
    const long frameKb = 4096L * 2048 * 4 / 1024;
    if (kSanitized)
        GTEST_SKIP() << "peak memory is not measured under the sanitizers";
    EXPECT_LT(r.peakKb, 3 * frameKb) << "peak " << r.peakKb << " KB, frame " << frameKb << " KB";
}

// A 1-bit palette picture of the size, red and blue in stripes that differ from row to row (so the
// file is small but no smaller than its rows need): a file of about 100 KB that decodes to
// width x height x 4 bytes.
std::string StripedPaletteFile(uint32_t width, uint32_t height)
{
    png_bytes::Header h;
    h.width = width;
    h.height = height;
    h.depth = 1;
    h.colour = 3;
    const std::string palette = png_bytes::Chunk("PLTE", std::string("\xff\x00\x00\x00\x00\xff", 6));
    const size_t rowBytes = (width + 7) / 8;
    return png_bytes::StreamedFile(
        h,
        [rowBytes](uint32_t y) {
            std::string row(1 + rowBytes, static_cast<char>((y & 64) != 0 ? 0xF0 : 0x0F));
            row[0] = 0;
            row[1 + y % rowBytes] = static_cast<char>(y * 37);
            return row;
        },
        palette);
}

TEST_F(FxhostPngTest, AnInputWiderThanTheEffectRendersIsRefusedFromItsHeader)
{
    // 32767 x 2048 decodes to 256 MiB; a header declaring 32767 x 32767 with no rows behind it.
    png_bytes::Header huge;
    huge.width = huge.height = 32767;
    huge.depth = 1;
    huge.colour = 3;
    const std::string files[] = {StripedPaletteFile(32767, 2048),
                                 png_bytes::File(huge, std::string(4097, '\0'),
                                                 png_bytes::Chunk("PLTE", std::string(3, '\0')))};
    for (const std::string& file : files) {
        const std::string in = WriteBytes("wide.png", file);
        std::remove((dir_ + "out.png").c_str());
        const Measured r = Start({"render", "--input", in, "--output", Path("out.png")});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "fxhost render: cannot read " + in +
                             ": the picture is 32767 pixels wide; at most 8191 can be rendered\n");
        EXPECT_FALSE(std::ifstream(dir_ + "out.png").good()) << "nothing written";
        EXPECT_LT(r.peakKb, (kSanitized ? 512 : 64) * 1024) << "no pixel decoded";
    }
}

TEST_F(FxhostPngTest, ALayerCostsItsSizeScaledToTheInputNotItsOwn)
{
    // An 8192 x 8192 gel (256 MiB decoded) on a 96 x 64 frame: read row by row into the frame's size.
    const std::string in = SmallInput();
    std::string error;
    const std::string gel = WriteBytes("gel.png", StripedPaletteFile(8192, 8192));
    const Measured r = Start({"render", "--input", in, "--output", Path("out.png"), "--layer",
                              "Gel/Matte Layer=" + gel, "--set", "Gel/Matte=Gel", "--quality", "low"});
    ASSERT_EQ(r.status, 0) << r.err;
    HostImage out;
    ASSERT_TRUE(ReadPng(dir_ + "out.png", &out, &error)) << error;
    EXPECT_EQ(out.width, 96);
    if (kSanitized)
        GTEST_SKIP() << "peak memory is not measured under the sanitizers";
    // Twice the frame's 24 KiB and 64 MiB: the program, the module and a band of the gel's rows.
    EXPECT_LT(r.peakKb, 64 * 1024 + 2 * 24) << "peak " << r.peakKb << " KB";
}

// An interlaced layer is held whole before it is scaled: one that would take more than 256 MB so is
// refused from its header, however small its file, and nothing is written.
TEST_F(FxhostPngTest, AnInterlacedLayerTooLargeToHoldWholeIsRefusedFromItsHeader)
{
    const std::string in = SmallInput();
    std::string error;
    // 8200 x 8200 at 4 bytes a pixel is 256.5 MiB; its 1-bit rows fit the size of a file of 16 KB
    // that does not compress (the first rows' bytes, none of them read).
    png_bytes::Header h;
    h.width = h.height = 8200;
    h.depth = 1;
    h.colour = 3;
    h.interlace = 1;
    std::string noise(16384, '\0');
    uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    const std::string gel =
        WriteBytes("gel.png", png_bytes::File(h, noise, png_bytes::Chunk("PLTE", std::string(3, '\0'))));
    const Measured r = Start({"render", "--input", in, "--output", Path("out.png"), "--layer",
                              "Gel/Matte Layer=" + gel, "--set", "Gel/Matte=Gel"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "fxhost render: cannot read " + gel +
                         ": an interlaced picture is held whole before it is scaled, and one of 8200 x 8200 takes "
                         "257 MB, more than 256 MB; save it without interlacing\n");
    EXPECT_FALSE(std::ifstream(dir_ + "out.png").good()) << "nothing written";
    EXPECT_LT(r.peakKb, (kSanitized ? 512 : 64) * 1024) << "no pixel decoded";
}

TEST_F(FxhostPngTest, EverySixteenBitFrameOfAClipOrALayerIsSaidToBeReduced)
{
    const PngReaderCase c = PngReaderCaseNamed("grey 16");
    std::vector<std::string> files;
    for (const char* name : {"clip_0000.png", "clip_0001.png", "clipgel_0000.png", "clipgel_0001.png"})
        files.push_back(WriteBytes(name, c.file));
    Path("o_0000.png");
    Path("o_0001.png");
    const Measured r = Start({"render", "--frames", "0..1", "--input", dir_ + "clip_%04d.png", "--output",
                              dir_ + "o_%04d.png", "--layer", "Gel/Matte Layer=" + dir_ + "clipgel_%04d.png", "--set",
                              "Intensity=0", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& f : files)
        EXPECT_NE(r.err.find("fxhost render: " + f + " has 16-bit samples; reduced to 8 bits\n"), std::string::npos)
            << f << ": " << r.err;
}

}  // namespace
