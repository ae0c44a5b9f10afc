// fxhost takes values as people type them: each form renders exactly what its canonical form
// renders, and what it prints helps with what went wrong.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fxhost/fxhost_program.h"

namespace {

// These tests run fxhost commands on small generated pictures and compare exit status, printed
// text and output bytes. Most go the same way: WritePicture stores a Picture, Run executes a
// command line, and the RunResult is checked. The tests of value forms compare two renders byte
// for byte, one from values as typed and one from canonical values, so they need no stored
// reference picture. The others check suggestions for misspelt names, warnings that leave the
// status at 0, and refusals that give status 2.
class FxhostValuesTest : public FxhostProgramTest {
protected:
    // A 24 x 16 opaque picture of ramps, so that light, edges and masks all change it.
    HostImage Picture(bool alphaRamp = false) const
    {
        HostImage image;
        image.width = 24;
        image.height = 16;
        // The ramps stay inside a byte over the whole picture, so the casts never wrap: red ends
        // at 230, green at 225, and blue falls from 200 to 25 at x 23, y 15. With alphaRamp, alpha
        // runs from 100 to 238.
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 24; ++x)
                image.pixels.push_back(ArgbPixel(static_cast<uint8_t>(alphaRamp ? 100 + 6 * x : 255),
                                                 static_cast<uint8_t>(10 * x), static_cast<uint8_t>(15 * y),
                                                 static_cast<uint8_t>(200 - 5 * x - 4 * y)));
        return image;
    }

    // The bytes of a render of the picture with these --set values (short option names when
    // shortForms), or "" after a failure.
    std::string Render(const std::string& in, const std::vector<std::string>& sets, bool shortForms,
                       const std::string& name)
    {
        std::vector<std::string> args = {"render", shortForms ? "-i" : "--input", in, shortForms ? "-o" : "--output",
                                         Path(name), "--quiet"};
        for (const std::string& set : sets) {
            args.push_back("--set");
            args.push_back(set);
        }
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Even a successful render must leave stderr empty, so a typed form that is accepted with
        // a warning fails here.
        EXPECT_EQ(r.err, "");
        return r.status == 0 ? ReadFile(Path(name)) : std::string();
    }
};

// Each case is rendered twice and the files compared. A value that was silently ignored in both
// spellings would also give equal files, so the changes flag states whether the canonical render
// must differ from the default one.
TEST_F(FxhostValuesTest, EveryFormRendersTheBytesOfItsCanonicalForm)
{
    const std::string in = WritePicture("in.png", Picture());
    // Percentages of a point are taken per axis from the 24 x 16 picture: "50%, 25%" is 12,4, and
    // a region corner at 10%,10% is 2.4,1.6. One point may mix forms, as "25%,3" gives 6,3. Where
    // a setting is given twice the later value must win, so "on" followed by "No" has to render as
    // off.
    const struct {
        std::vector<std::string> typed, canonical;
        bool changes;  // the canonical render differs from the default one, so the value counts
    } cases[] = {
        {{"intensity=80"}, {"Intensity=80"}, true},
        {{"  Intensity =  80 "}, {"Intensity=80"}, true},
        {{"Intensity=80%"}, {"Intensity=80"}, true},
        {{"Intensity=80 %"}, {"Intensity=80"}, true},
        {{"Apply Mode=screen"}, {"Apply Mode=Screen"}, true},
        {{"APPLY MODE = SCALE SCREEN"}, {"Apply Mode=Scale Screen"}, true},
        {{"Direction=45deg"}, {"Direction=45"}, true},
        {{"Direction=45 DEG"}, {"Direction=45"}, true},
        {{"Cone Width=12px"}, {"Cone Width=12"}, true},
        {{"Light Center=50%,50%"}, {"Light Center=12,8"}, false},  // the default
        {{"Light Center=50%, 25%"}, {"Light Center=12,4"}, true},
        {{"Light Center=6px, 4PX"}, {"Light Center=6,4"}, true},
        {{"Light Center=25%,3"}, {"Light Center=6,3"}, true},
        {{"Light Color=#f80"}, {"Light Color=#ff8800"}, true},
        {{"Light Color=#FF8000"}, {"Light Color=#ff8000"}, true},
        {{"Light Color=orange"}, {"Light Color=#ffa500"}, true},
        {{"Light Color=RebeccaPurple"}, {"Light Color=#663399"}, true},
        {{"Light Color=lightgoldenrodyellow"}, {"Light Color=#fafad2"}, true},
        {{"Light Color=DarkSlateGrey"}, {"Light Color=47,79,79"}, true},
        {{"Light Color=255, 128 ,0"}, {"Light Color=#ff8000"}, true},
        {{"Make Mask From=luma", "Invert Mask=ON"}, {"Make Mask From=Luma", "Invert Mask=on"}, true},
        {{"Make Mask From=Luma", "Invert Mask=Yes"}, {"Make Mask From=Luma", "Invert Mask=on"}, true},
        {{"Make Mask From=Luma", "Invert Mask=TRUE"}, {"Make Mask From=Luma", "Invert Mask=on"}, true},
        {{"Make Mask From=Luma", "Invert Mask=1"}, {"Make Mask From=Luma", "Invert Mask=on"}, true},
        {{"Make Mask From=Luma", "Invert Mask=on", "Invert Mask=No"}, {"Invert Mask=off", "Make Mask From=Luma"}, true},
        {{"View Edges Only=on", "View Edges Only=False"}, {"View Edges Only=off"}, false},
        {{"View Edges Only=on", "View Edges Only=OFF"}, {"View Edges Only=off"}, false},
        {{"View Edges Only=on", "View Edges Only=0"}, {"View Edges Only=off"}, false},
        {{"transparent=yes", "Intensity=0%", "Ambient Light=50%"},
         {"Shadow Transparent=on", "Intensity=0", "Ambient Light=50"}, true},
        {{"Edge Intensity=150%", "Edges from=luma", "Edge Pre Blur=1px", "Intensity=0"},
         {"Edge Intensity=150", "Edges from=Luma", "Edge Pre Blur=1", "Intensity=0"}, true},
        {{"Region of Interest=inside oval", "Region Top-Left=10%,10%", "Region Bot-Right=90%,90%", "Region Blend=2px"},
         {"Region of Interest=Inside Oval", "Region Top-Left=2.4,1.6", "Region Bot-Right=21.6,14.4", "Region Blend=2"},
         true},
    };
    // The render without any --set is what the changes flag is measured against, so the test stops
    // at once if it fails.
    const std::string plain = Render(in, {}, false, "default.png");
    ASSERT_FALSE(plain.empty());
    // The key is the whole list in its order. The first four cases share {"Intensity=80"} and so
    // use one file, canonical_0.png.
    std::map<std::vector<std::string>, std::string> canonicalRenders;  // each rendered once
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.front());
        // The typed side uses -i and -o while the canonical side uses --input and --output, so
        // equal bytes also show that the short options act as the long ones.
        const std::string typed = Render(in, c.typed, true, "typed_" + std::to_string(n) + ".png");
        if (canonicalRenders.count(c.canonical) == 0)
            canonicalRenders[c.canonical] = Render(in, c.canonical, false, "canonical_" + std::to_string(n) + ".png");
        const std::string& canonical = canonicalRenders[c.canonical];
        ++n;
        // Render returns "" on failure, and two failed renders would compare equal below.
        ASSERT_FALSE(canonical.empty());
        // Comparing inside EXPECT_TRUE makes a failure print this message instead of the raw bytes
        // of two PNG files.
        EXPECT_TRUE(typed == canonical) << "the typed form renders other bytes than the canonical one";
        EXPECT_EQ(canonical != plain, c.changes);
    }
}

// The key syntax NAME@FRAME=VALUE has to accept the same loose case, spaces and units as --set. On
// the 24 x 16 picture 100%,100% is the point 24,16.
TEST_F(FxhostValuesTest, KeysTakeTheTypedFormsToo)
{
    const std::string in = WritePicture("in.png", Picture());
    auto render = [&](const std::vector<std::string>& keys, const std::string& name) {
        std::vector<std::string> args = {"render", "-i", in, "--frames", "0..2", "-o", Path(name + "_%d.png"),
                                         "--quiet"};
        for (const std::string& key : keys) {
            args.push_back("--key");
            args.push_back(key);
        }
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // The three frames are joined, so frame 1, which lies between the two Light Center keys,
        // is compared along with the frames that hold a key.
        return ReadFile(Path(name + "_0.png")) + ReadFile(Path(name + "_1.png")) + ReadFile(Path(name + "_2.png"));
    };
    const std::string typed = render({"light center @ 0 = 0%, 0%", "Light Center@2=100%,100%", "intensity@0=80%"}, "t");
    const std::string canonical = render({"Light Center@0=0,0", "Light Center@2=24,16", "Intensity@0=80"}, "c");
    EXPECT_FALSE(canonical.empty());
    EXPECT_TRUE(typed == canonical);
}

// The name given to params or help is matched without regard to case, but the output uses the
// setting's own spelling.
TEST_F(FxhostValuesTest, ParamsNameDescribesOneSettingAndHelpPointsThere)
{
    const std::string in = WritePicture("in.png", Picture());
    RunResult r = Run({"params", "apply mode"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Finding the text at position 0 means that the output begins with it. The searches below put
    // a newline on both sides of a line, so its exact indentation and ending are checked too.
    EXPECT_EQ(r.out.find("Apply Mode  [popup]\n"), 0u) << r.out;
    EXPECT_NE(r.out.find("\n  default: Add\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n    13  Add\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n    10  Scale Screen\n"), std::string::npos) << "no tabs: " << r.out;
    EXPECT_EQ(r.out.find("Intensity"), std::string::npos) << "that setting only";

    r = Run({"params", "Intensity"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n  units: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  range: 0 to 2000 (slider 0 to 200)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  give it: --set \"Intensity=50\"\n"), std::string::npos) << r.out;

    // With a picture given, the point's default is shown in that picture's pixels: half of 24 and
    // half of 16 is 12,8.
    r = Run({"params", "-i", in, "Light Center"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n  default: 12,8\n"), std::string::npos) << "50 % of 24 x 16: " << r.out;

    // A misspelt name gives status 2 and a suggestion on stderr, whereas the descriptions above go
    // to stdout with status 0.
    r = Run({"params", "Intensty"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no setting \"Intensty\" (did you mean \"Intensity\"?)"), std::string::npos) << r.err;

    r = Run({"help", "light color"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\"Light Color\" is a setting of the effect: 'fxhost params \"Light Color\"' describes it\n");
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(Run({"help", "render"}).out.rfind("usage: fxhost render", 0), 0u) << "a command's help as before";
}

// Suggestions come from the kind of name that was expected: options, commands, or the effect's
// layer parameters. After help, a command is suggested for a name that is neither command nor
// setting.
TEST_F(FxhostValuesTest, UnknownNamesSuggestTheNearestKnownOne)
{
    const std::string in = WritePicture("in.png", Picture());
    const std::string out = Path("out.png");
    // The message for "--xyz" ends in a newline straight after the name, which proves that no
    // suggestion was added.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"render", "-i", in, "--ouput", out}, "unknown option \"--ouput\" (did you mean \"--output\"?)"},
        {{"render", "-i", in, "-o", out, "--quite"},
         "unknown option \"--quite\" (did you mean \"--quiet\"?)"},
        {{"params", "--jsn"}, "unknown option \"--jsn\" (did you mean \"--json\"?)"},
        {{"options", "--multiprocesing", "on"}, "(did you mean \"--multiprocessing\"?)"},
        {{"sample", "--outptu", out}, "(did you mean \"--output\"?)"},
        {{"--modul", "x.so", "about"}, "unknown option \"--modul\" (did you mean \"--module\"?)"},
        {{"rendr"}, "unknown command \"rendr\" (did you mean \"render\"?)"},
        {{"help", "rendr"}, "no command or setting \"rendr\" (did you mean \"render\"?)"},
        {{"render", "-i", in, "-o", out, "--layer", "Gel=" + in},
         "no layer parameter \"Gel\" (did you mean \"Gel/Matte Layer\"?)"},
        {{"render", "-i", in, "-o", out, "--layer", "Mask Layr=" + in}, "(did you mean \"Mask Layer\"?)"},
        {{"render", "-i", in, "-o", out, "--xyz"}, "unknown option \"--xyz\"\n"},  // nothing near
    };
    for (const auto& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refused command must not write any output. The cases share one output path, so a file
        // left by one of them would fail the later ones as well.
        EXPECT_FALSE(FileExists(out)) << c.message;
    }
    // A layer's name in other letters is the layer.
    const RunResult r =
        Run({"render", "-i", in, "-o", out, "--layer", "gel/matte layer=" + in, "--set", "Gel/Matte=Gel"});
    // This render succeeds and writes the shared output file, so it has to stay after the loop
    // that expects the file to be absent.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// A frame pattern without a frame range is an error, while a key outside the range only warns and
// the frames are still rendered.
TEST_F(FxhostValuesTest, FramesAndKeysThatDoNotMatchAreCaught)
{
    const std::string in = WritePicture("in.png", Picture());
    RunResult r = Run({"render", "-i", in, "-o", Path("f_%04d.png")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the output name has a frame number (" + Path("f_%04d.png") + "): give --frames A..B"),
              std::string::npos)
        << r.err;
    // Neither the pattern taken literally nor a first numbered frame may appear on disk.
    EXPECT_FALSE(FileExists(Path("f_%04d.png")));
    EXPECT_FALSE(FileExists(Path("f_0000.png")));

    r = Run({"render", "-i", in, "--frames", "0..1", "-o", Path("k_%d.png"), "--quiet", "--key", "Intensity@5=80",
             "--key", "Intensity@1=60"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The warning is printed in spite of --quiet. The exact comparison also shows that the key at
    // frame 1, inside 0..1, gets no warning.
    EXPECT_EQ(r.err, "fxhost render: warning: the key \"Intensity@5=80\" is outside the frames 0..1: only its value "
                     "reaches them\n");
    EXPECT_TRUE(FileExists(Path("k_1.png")));
}

// The warning needs three things at once: edge light asked for, edges taken from alpha, and the
// same alpha in every pixel. Each of the last three cases removes one of them. The first case
// never sets "Edges from", so the warning must also cover its default.
TEST_F(FxhostValuesTest, EdgeLightFromAFlatAlphaWarnsAndNamesLuma)
{
    const std::string opaque = WritePicture("opaque.png", Picture());
    const std::string ramp = WritePicture("ramp.png", Picture(true));
    const std::string warning = "fxhost render: warning: \"Edges from=Alpha\" finds no edges: the picture's alpha is "
                                "255 everywhere (--set \"Edges from=Luma\" finds them in its brightness)\n";
    const struct {
        std::string in;
        std::vector<std::string> sets;
        std::string err;
    } cases[] = {
        {opaque, {"Edge Intensity=100"}, warning},
        {opaque, {"Edge Intensity=100", "Edges from=Luma"}, ""},
        {opaque, {"Edges from=Alpha"}, ""},  // no edge light asked for
        {ramp, {"Edge Intensity=100"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"render", "-i", c.in, "-o", Path("out.png")};
        for (const std::string& set : c.sets) {
            args.push_back("--set");
            args.push_back(set);
        }
        // The render still succeeds when it warns, so only stderr tells the cases apart.
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.err) << c.sets.front();
    }
}

TEST_F(FxhostValuesTest, WhatItPrintsIsPlain)
{
    const std::string in = WritePicture("in.png", Picture());
    RunResult r = Run({"render", "-i", in, "-o", Path("still.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Path("still.png") + " (24 x 16)\n") << "no time on a still";

    r = Run({"options", "--mmx", "on"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("dialog"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("saved\n", 0), 0u) << r.out;
    // The option was saved as on just above, so "off" would be a real change if --cancel did not
    // drop it.
    r = Run({"options", "--mmx", "off", "--cancel"});
    EXPECT_EQ(r.out.rfind("cancelled: nothing changed\n", 0), 0u) << r.out;

    r = Run({"params"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The spaces around "ui" keep the search from matching those letters inside a longer word.
    for (const char* word : {"flags 0x", "precision", "  ui "})
        EXPECT_EQ(r.out.find(word), std::string::npos) << word << " only with --verbose";
    r = Run({"params", "--verbose"});
    for (const char* word : {"flags 0x", "precision 1", "  ui 230 x 20"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

}  // namespace
