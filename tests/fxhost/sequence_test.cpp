// Frame ranges, output patterns and parameter keys of fxhost sequences.
#include <gtest/gtest.h>

#include "sequence.h"
#include "threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sets just the type and the value, the two fields these tests compare or blend; the rest keep
// what HostParamDef starts with.
HostParamDef Slider(int32_t value)
{
    HostParamDef def;
    def.param_type = static_cast<int32_t>(HostParamType::FixedSlider);
    def.u.fs_d.value = value;
    return def;
}

TEST(FrameRange, ParsesAToB)
{
    // Starting at -1 proves that the parser wrote both ends, since 0 is an expected result.
    int32_t a = -1, b = -1;
    EXPECT_TRUE(ParseFrameRange("0..23", &a, &b));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 23);
    EXPECT_TRUE(ParseFrameRange("5..5", &a, &b));
    // One case per rule: reversed ends, a missing start or end, letters, a minus sign, one dot,
    // three dots and empty text. Equal ends, as in "5..5", are a valid range of one frame.
    for (const char* bad : {"3..2", "..4", "4..", "a..b", "-1..3", "1.5", "1...3", ""})
        EXPECT_FALSE(ParseFrameRange(bad, &a, &b)) << bad;
}

TEST(FramePattern, OneFrameNumberAndNoOtherPercent)
{
    EXPECT_TRUE(IsFramePattern("sweep_%04d.png"));
    EXPECT_TRUE(IsFramePattern("%d.png"));
    // A width needs its leading zero, so "%04d" passes while "%4d" and "%00d" do not. A stray
    // percent sign or a second number also fails.
    for (const char* bad : {"sweep.png", "%04d_%d.png", "%s.png", "100%.png", "%00d.png", "%4d.png"})
        EXPECT_FALSE(IsFramePattern(bad)) << bad;
    EXPECT_EQ(FrameFileName("sweep_%04d.png", 7), "sweep_0007.png");
    EXPECT_EQ(FrameFileName("f%d", 123), "f123");
}

TEST(ParamKeys, NumbersRunLinearlyAndHoldOutsideTheKeys)
{
    // Between the keys the value is 0 + 1000 * (frame - 10) / (20 - 10), so frame 13 gives 300.
    const std::vector<ParamKey> keys = {{10, Slider(0)}, {20, Slider(1000)}};
    struct Case {
        int32_t frame;
        int32_t expected;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, "before the first key the first holds"},
        {10, 0, "on a key"},
        {15, 500, "half way"},
        {13, 300, "three tenths"},
        {20, 1000, "on the last key"},
        {99, 1000, "after the last key it holds"},
    };
    for (const Case& c : cases) {
        // -1 lies outside the keyed values, so a definition that ApplyKeys left alone would show
        // up.
        HostParamDef def = Slider(-1);
        ApplyKeys(def, keys, c.frame);
        EXPECT_EQ(def.u.fs_d.value, c.expected) << c.why;
    }
}

TEST(ParamKeys, PopupsHoldAndColoursBlendPerChannel)
{
    HostParamDef popupA, popupB;
    popupA.param_type = popupB.param_type = static_cast<int32_t>(HostParamType::Popup);
    popupA.u.pd.value = 2;
    popupB.u.pd.value = 5;
    const std::vector<ParamKey> popupKeys = {{0, popupA}, {10, popupB}};
    HostParamDef popup = popupA;
    // A popup value is a choice and has no in-between: a linear blend at frame 9 would give 4.7,
    // but the first key's 2 has to stay.
    ApplyKeys(popup, popupKeys, 9);
    EXPECT_EQ(popup.u.pd.value, 2) << "held until the next key";
    ApplyKeys(popup, popupKeys, 10);
    EXPECT_EQ(popup.u.pd.value, 5);

    HostParamDef black, white;
    black.param_type = white.param_type = static_cast<int32_t>(HostParamType::Color);
    black.u.cd.value = ArgbPixel(255, 0, 100, 255);
    white.u.cd.value = ArgbPixel(255, 255, 100, 0);
    const std::vector<ParamKey> colourKeys = {{0, black}, {4, white}};
    HostParamDef colour = black;
    // Frame 1 of 4 is a quarter of the way. Red goes 0 + 255 / 4 = 63.75, blue 255 - 63.75 =
    // 191.25, and green is 100 in both keys, so it must not move.
    ApplyKeys(colour, colourKeys, 1);
    EXPECT_EQ(colour.u.cd.value, ArgbPixel(255, 64, 100, 191)) << "63.75 rounds to 64, 191.25 to 191";
}

TEST(NearestNames, OrdersByEditDistanceIgnoringCase)
{
    const std::vector<std::string> names = {"Intensity", "Edge Intensity", "Center %", "Shape"};
    // The misspelt word lacks one letter of "Intensity" once case is ignored, a distance of 1.
    const std::vector<std::string> nearest = NearestNames("intensty", names, 2);
    ASSERT_EQ(nearest.size(), 2u);
    EXPECT_EQ(nearest[0], "Intensity");
}

// The frames a writer was given, in the order it wrote them; "bad" names fail.
// The writer's steps for the tests: a picture's width is its file's one byte; "bad" cannot be
// stored, "slow" takes a while to encode; encodes count how many run at once.
std::mutex g_mutex;
std::vector<std::string> g_stored;
std::atomic<int> g_encoding{0}, g_mostEncoding{0};

bool RecordEncode(const std::string& path, const HostImage& image, std::vector<uint8_t>* bytes, std::string* error)
{
    const int now = ++g_encoding;
    for (int most = g_mostEncoding.load(); now > most && !g_mostEncoding.compare_exchange_weak(most, now);) {
    }
    // Long enough for the frames after it to be encoded meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(path.rfind("slow", 0) == 0 ? 60 : 5));
    --g_encoding;
    if (image.width == 0) {
        *error = "cannot write " + path + ": the picture is empty";
        return false;
    }
    bytes->assign(1, static_cast<uint8_t>(image.width));
    return true;
}

bool RecordStore(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    if (path == "bad") {
        *error = "cannot write bad";
        return false;
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_stored.push_back(path + ":" + std::to_string(bytes[0]));
    return true;
}

HostImage OfWidth(int32_t width)
{
    HostImage image;
    image.width = width;
    return image;
}

// Frames are encoded several at once (never more than the writer keeps) and put in place in the
// order handed over, however long each took; each is reported in that order.
TEST(FrameWriter, EncodesSeveralAtOnceAndStoresInOrder)
{
    g_stored.clear();
    g_mostEncoding = 0;
    FrameWriter::Written written;
    {
        FrameWriter writer(RecordEncode, RecordStore, 3);
        EXPECT_FALSE(writer.Next(true, &written)) << "nothing handed over";
        for (int32_t frame = 0; frame < 8; ++frame)
            writer.Start((frame % 4 == 0 ? "slow" : "f") + std::to_string(frame), OfWidth(frame + 1));
        for (int32_t frame = 0; frame < 6; ++frame) {
            ASSERT_TRUE(writer.Next(true, &written));
            EXPECT_TRUE(written.ok) << written.error;
        }
    }  // the frames not looked at are written before the writer goes
    EXPECT_EQ(g_stored, (std::vector<std::string>{"slow0:1", "f1:2", "f2:3", "f3:4", "slow4:5", "f5:6", "f6:7",
                                                  "f7:8"}));
    EXPECT_GE(g_mostEncoding.load(), 2);
    EXPECT_LE(g_mostEncoding.load(), 3);
}

// After a frame that fails (to encode or to be stored), no later frame is put in place; the first
// failure is reported with its message and the frames after it without one.
TEST(FrameWriter, NothingAfterAFailedFrameIsStored)
{
    for (const bool storeFails : {true, false}) {
        g_stored.clear();
        FrameWriter writer(RecordEncode, RecordStore, 4);
        writer.Start("f0", OfWidth(1));
        writer.Start(storeFails ? "bad" : "empty", OfWidth(storeFails ? 2 : 0));
        for (int32_t frame = 2; frame < 6; ++frame)
            writer.Start("f" + std::to_string(frame), OfWidth(frame + 1));
        FrameWriter::Written written;
        ASSERT_TRUE(writer.Next(true, &written));
        EXPECT_TRUE(written.ok);
        ASSERT_TRUE(writer.Next(true, &written));
        EXPECT_FALSE(written.ok);
        EXPECT_EQ(written.error, storeFails ? "cannot write bad" : "cannot write empty: the picture is empty");
        for (int32_t frame = 2; frame < 6; ++frame) {
            ASSERT_TRUE(writer.Next(true, &written));
            EXPECT_FALSE(written.ok) << frame;
            EXPECT_EQ(written.error, "") << frame;
        }
        EXPECT_FALSE(writer.Next(true, &written));
        EXPECT_EQ(g_stored, (std::vector<std::string>{"f0:1"}));
    }
}

// Enough frames to encode on every core, but no more than about 64 MB of pixels, and at least two.
TEST(FrameWriter, KeepsAFewFramesBySize)
{
    const size_t cores = static_cast<size_t>(std::max(GetProcessorCount(), 2));
    EXPECT_EQ(FrameWriter::HeldFor(16, 16), cores);
    EXPECT_EQ(FrameWriter::HeldFor(1920, 1080), std::min<size_t>(cores, 8));
    EXPECT_EQ(FrameWriter::HeldFor(8192, 8192), 2u);
}

// A clip's frames are read ahead, and handed over in order with their notes; a frame that cannot
// be read is reported when its turn comes.
std::vector<std::string> g_read;

bool RecordRead(const std::string& path, HostImage* image, std::string* error, std::string* note)
{
    if (path == "c2")
        *note = "c2 reduced to 8 bits";
    if (path == "c3") {
        *error = "cannot read c3";
        return false;
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_read.push_back(path);
    image->width = std::atoi(path.c_str() + 1);
    return true;
}

TEST(ClipReader, ReadsAheadAndHandsOverInOrder)
{
    g_read.clear();
    {
        ClipReader reader(RecordRead, "c%d", 1, 5, 2);
        HostImage image;
        std::string error, note;
        for (int32_t frame = 1; frame <= 2; ++frame) {
            ASSERT_TRUE(reader.Take(&image, &error, &note)) << error;
            EXPECT_EQ(image.width, frame);
            EXPECT_EQ(note, frame == 2 ? "c2 reduced to 8 bits" : "");
        }
        EXPECT_FALSE(reader.Take(&image, &error, &note));
        EXPECT_EQ(error, "cannot read c3");
    }  // waits for the frames being read
    std::sort(g_read.begin(), g_read.end());
    EXPECT_EQ(g_read, (std::vector<std::string>{"c1", "c2", "c4"})) << "two frames ahead, and no more";
}

}  // namespace
