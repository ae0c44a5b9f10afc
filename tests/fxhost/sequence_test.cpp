// Frame ranges, output patterns and parameter keys of fxhost sequences.
#include <gtest/gtest.h>

#include "sequence.h"

#include <string>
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
std::vector<std::string> g_written;

// Appends the image width to the name, so the list shows that each picture stayed with its own
// name.
bool RecordWrite(const std::string& path, const HostImage& image, std::string* error)
{
    if (path == "bad") {
        *error = "cannot write bad";
        return false;
    }
    g_written.push_back(path + ":" + std::to_string(image.width));
    return true;
}

TEST(FrameWriter, WritesEachFrameHandedOverInOrderAndReportsAFailure)
{
    // The list is global and would keep entries from an earlier run of the test.
    g_written.clear();
    std::string error;
    {
        // The inner scope destroys the writer before g_written is read. The last frame gets no
        // Finish call, so the destructor has to complete it.
        FrameWriter writer(RecordWrite);
        EXPECT_TRUE(writer.Finish(&error)) << "nothing handed over";
        for (int32_t frame = 0; frame < 5; ++frame) {
            HostImage image;
            image.width = frame + 1;
            writer.Start("f" + std::to_string(frame), std::move(image));
            EXPECT_TRUE(writer.Finish(&error)) << error;
        }
        // A failed write comes back from the next Finish, with its text, and does not stop the
        // writer from taking the frame after it.
        writer.Start("bad", HostImage());
        EXPECT_FALSE(writer.Finish(&error));
        EXPECT_EQ(error, "cannot write bad");
        HostImage last;
        last.width = 9;
        writer.Start("last", std::move(last));
    }  // the frame handed over last is written before the writer goes
    EXPECT_EQ(g_written, (std::vector<std::string>{"f0:1", "f1:2", "f2:3", "f3:4", "f4:5", "last:9"}));
}

}  // namespace
