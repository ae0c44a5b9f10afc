// The drawing port over a window's device context: what it draws, pixel for pixel, that it
// gives the context back as it found it, and that it keeps no drawing object.
#include "draw/draw_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

#include "bitmap_resources.h"
#include "image/tqx_world.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;  // (x, y)

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGrey165 = RGB(165, 165, 165);
constexpr COLORREF kGrey66 = RGB(66, 66, 66);
constexpr ArgbPixel kRedPixel{255, 255, 0, 0};
constexpr ArgbPixel kBluePixel{255, 0, 0, 255};
constexpr uint16_t kSelectionBanner = 5001;
constexpr uint16_t kTitleBanner = 5055;

// Matches the exact colour. Comparing the returned set with an expected one therefore catches
// stray pixels as well as absent ones.
PixelSet PixelsOf(const SurfacePixels& s, COLORREF c)
{
    PixelSet set;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (s.At(x, y) == c)
                set.emplace(x, y);
        }
    }
    return set;
}

// The outline a one-pixel pen gives the rectangle [left, right) x [top, bottom).
PixelSet Outline(int left, int top, int right, int bottom)
{
    PixelSet set;
    // The right and bottom edges are exclusive, so the far sides lie at right - 1 and bottom - 1.
    // Corners are inserted twice and the set merges them.
    for (int x = left; x < right; ++x)
        set.insert({{x, top}, {x, bottom - 1}});
    for (int y = top; y < bottom; ++y)
        set.insert({{left, y}, {right - 1, y}});
    return set;
}

// The colour of banner pixel (x, y), straight from the resource's palette.
COLORREF BannerColour(uint16_t id, int x, int y)
{
    const BitmapResource* picture = FxFindBitmapResource(id);
    // Each palette entry takes four bytes, with blue first and red third, hence the reversed order
    // in RGB below. The indices are read row by row from the top, with no padding between rows.
    const uint8_t* entry = picture->palette + 4 * picture->indices[y * picture->width + x];
    return RGB(entry[2], entry[1], entry[0]);
}

// A window surface painted black, its device context, and the object count to return to.
class PortTest : public ::testing::Test {
protected:
    // Takes the two object counts around the creation of the window and its context, so the order
    // of these steps matters. It returns void because the ASSERT macros need that.
    void Open(int width, int height)
    {
        // The font scale is shared by all ports. Clearing it makes a test that needs it calibrate
        // afresh, whatever ran before.
        DrawPort::ResetFontScale();
        baseline_ = GdiLiveObjectCount(0);
        window_ = CreateSurfaceWindow(width, height);
        ASSERT_NE(window_, nullptr);
        hdc_ = GetDC(window_);
        ASSERT_NE(hdc_, nullptr);
        dc_ = CDC::FromHandle(hdc_);
        const RECT all{0, 0, width, height};
        FillRect(hdc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        withDC_ = GdiLiveObjectCount(0);
    }
    void SetUp() override { Open(16, 12); }
    void TearDown() override
    {
        // Ends any creation failure a test has armed, so that it cannot reach the next test.
        GdiResetFailures();
        // Ports declared in the test body are destroyed by now, so whatever exceeds the count
        // taken in Open was left behind by the test. This has to run before the context is
        // released, because withDC_ was counted with it held.
        EXPECT_EQ(GdiLiveObjectCount(0), withDC_) << "the port left drawing objects behind";
        ReleaseDC(window_, hdc_);
        DestroySurfaceWindow(window_);
        EXPECT_EQ(GdiLiveObjectCount(0), baseline_);
        DrawPort::ResetFontScale();
    }
    SurfacePixels Read() const { return ReadSurface(window_); }

    // Live objects before the window existed; the count must return to this after the window is
    // destroyed.
    int baseline_ = 0;
    int withDC_ = 0;
    HWND window_ = nullptr;
    HDC hdc_ = nullptr;
    // A wrapper around hdc_ that does not own it; TearDown gives the handle itself back with
    // ReleaseDC.
    CDC* dc_ = nullptr;
};

TEST_F(PortTest, DestroyingThePortGivesTheContextBackAsItWas)
{
    // The host's own state, none of it the defaults.
    HPEN hostPen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    LOGFONTA log;
    log.lfHeight = 10;
    HFONT hostFont = CreateFontIndirectA(&log);
    SelectObject(hdc_, hostPen);
    SelectObject(hdc_, hostFont);
    SetTextColor(hdc_, RGB(10, 20, 30));
    SetBkColor(hdc_, RGB(40, 50, 60));
    SetTextAlign(hdc_, TA_RIGHT | TA_BOTTOM);
    // The position is part of the state to be restored: the port moves it with MoveTo and LineTo,
    // and also by drawing text under TA_UPDATECP.
    MoveToEx(hdc_, 3, 4, nullptr);
    {
        // The inner scope matters, since the port's destructor does the restoring and the checks
        // after the brace read the context once it has run.
        DrawPort port(dc_);
        EXPECT_EQ(GetTextAlign(hdc_), TA_BASELINE | TA_UPDATECP) << "25 while the port lives";
        port.SetForeColor(&kRedPixel);
        EXPECT_NE(GetCurrentObject(hdc_, OBJ_PEN), static_cast<HGDIOBJ>(hostPen)) << "the pen was rebuilt";
        port.SetBackColor(&kBluePixel);
        EXPECT_EQ(port.SetFont("Geneva", 12, 1), 0);
        port.MoveTo(1, 1);
        port.LineTo(5, 1);
        // Strings start with a length byte and have no terminator: 2, then two characters.
        const uint8_t text[] = {2, 'h', 'i'};
        port.DrawString(text);
    }
    EXPECT_EQ(GetCurrentObject(hdc_, OBJ_PEN), static_cast<HGDIOBJ>(hostPen));
    EXPECT_EQ(GetCurrentObject(hdc_, OBJ_FONT), static_cast<HGDIOBJ>(hostFont));
    // The host selected no brush of its own and set no background mode, so for these two the
    // defaults of a device context are expected.
    EXPECT_EQ(GetCurrentObject(hdc_, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetTextColor(hdc_), RGB(10, 20, 30));
    EXPECT_EQ(GetBkColor(hdc_), RGB(40, 50, 60));
    EXPECT_EQ(GetBkMode(hdc_), OPAQUE);
    EXPECT_EQ(GetTextAlign(hdc_), TA_RIGHT | TA_BOTTOM);
    POINT p;
    GetCurrentPositionEx(hdc_, &p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    // An object still selected into a context cannot be deleted, so stock objects take the place
    // of the host's pen and font first. Without the deletions the count in TearDown would be two
    // too high.
    SelectObject(hdc_, GetStockObject(BLACK_PEN));
    SelectObject(hdc_, GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(hostPen));
    EXPECT_TRUE(DeleteObject(hostFont));
}

TEST_F(PortTest, ForeColourColoursTextAndPenAndTheSaverPutsTheEarlierColourBack)
{
    DrawPort port(dc_);
    port.SetForeColor(&kBluePixel);
    {
        // The saver sets its colour on construction and puts the earlier one back at the closing
        // brace. Blue was set beforehand so that restoring the context's initial black would be
        // noticed.
        ForeColorSaver saver(port, &kRedPixel);
        EXPECT_EQ(GetTextColor(hdc_), kRed);
        LOGPEN log;
        GetObjectA(GetCurrentObject(hdc_, OBJ_PEN), sizeof(log), &log);
        EXPECT_EQ(log.lopnColor, kRed);
    }
    EXPECT_EQ(GetTextColor(hdc_), RGB(0, 0, 255)) << "the colour before the saver, not the port's first";
}

TEST_F(PortTest, LineToSetsBothEndPixels)
{
    DrawPort port(dc_);
    port.SetForeColor(&kRedPixel);
    port.MoveTo(0, 0);
    // The Windows LineTo leaves out the last pixel of a line. The port sets it too, so a line from
    // x = 0 to 5 covers six pixels.
    port.LineTo(5, 0);
    EXPECT_EQ(PixelsOf(Read(), kRed), (PixelSet{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    port.LineTo(5, 3);
    // The second line starts on (5, 0), which is red already, so only three pixels are new.
    EXPECT_EQ(PixelsOf(Read(), kRed).size(), 6u + 3u) << "(5, 1), (5, 2), (5, 3) added";
    POINT p;
    GetCurrentPositionEx(hdc_, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 3);
}

TEST_F(PortTest, NoOperationKeepsADrawingObject)
{
    DrawPort port(dc_);
    port.SetForeColor(&kRedPixel);
    // Setting the font comes before the count, so the calibration and its temporary fonts are over
    // by then.
    ASSERT_EQ(port.SetFont("Geneva", 10, 0), 0);
    // From here on the port holds exactly its own pen and its own font.
    const int held = withDC_ + 2;
    ASSERT_EQ(GdiLiveObjectCount(0), held);
    const Rect r{1, 1, 5, 6};
    const Rect inner{2, 2, 3, 3};
    const uint8_t text[] = {3, 'a', 'b', 'c'};
    // The region holds one drawing object for the whole test, which is the extra one in
    // withRegion. The world below adds none to the count.
    RectRegion region(r);
    TQXWorld world(Rect{0, 0, 2, 2});
    // The lambdas capture by reference and run in the loop below, while port, region and world are
    // still alive.
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"EraseRect", [&] { port.EraseRect(&r); }},
        {"PaintRect", [&] { port.PaintRect(&r, &kBluePixel); }},
        {"FrameRect", [&] { port.FrameRect(&r); }},
        {"FrameRoundRect", [&] { port.FrameRoundRect(&r, 3, 3); }},
        {"FrameOval", [&] { port.FrameOval(&r); }},
        {"PaintRegion", [&] { port.PaintRegion(&region, &kBluePixel); }},
        {"PaintRectDifference", [&] { port.PaintRectDifference(&r, &inner); }},
        {"LineTo", [&] { port.LineTo(7, 7); }},
        {"DrawBevelBox", [&] { port.DrawBevelBox(&r); }},
        {"DrawBevelLines", [&] { port.DrawBevelLines(r, &kBluePixel, &kRedPixel); }},
        {"DrawString", [&] { port.DrawString(text); }},
        {"StringWidth", [&] { port.StringWidth(text); }},
        {"SetFont again", [&] { port.SetFont("Geneva", 14, 2); }},
        {"SetForeColor again", [&] { port.SetForeColor(&kBluePixel); }},
        {"DrawBitmapResource", [&] { port.DrawBitmapResource(kTitleBanner, &r); }},
        {"DrawWorld", [&] { port.DrawWorld(&world, &r); }},
    };
    const int withRegion = held + 1;
    for (const Step& step : steps) {
        step.run();
        // Checked after each step, so the step that leaks is named. The two steps marked again
        // must free the old font or pen when they make the new one, otherwise the count would
        // rise.
        EXPECT_EQ(GdiLiveObjectCount(0), withRegion) << step.name;
    }
}

TEST_F(PortTest, EraseRectUsesTheBackgroundColourOfTheMoment)
{
    DrawPort port(dc_);
    // The port is not told of this change, so a background colour remembered from its construction
    // would paint white instead of red.
    SetBkColor(hdc_, kRed);  // changed behind the port's back
    const Rect area{1, 2, 3, 6};
    // The far edges are exclusive: rows 1 and 2, columns 2 to 5, eight pixels in all.
    port.EraseRect(&area);
    PixelSet expected;
    for (int y = 1; y < 3; ++y) {
        for (int x = 2; x < 6; ++x)
            expected.emplace(x, y);
    }
    EXPECT_EQ(PixelsOf(Read(), kRed), expected);
}

TEST_F(PortTest, FramesOutlineWithThePenAndLeaveTheInsideAndTheBrushAlone)
{
    DrawPort port(dc_);
    port.SetForeColor(&kRedPixel);
    const Rect box{1, 1, 6, 8};  // top, left, bottom, right
    port.FrameRect(&box);
    // Rect starts with top and left, while Outline takes left, top, right, bottom, so the 6 and
    // the 8 change places.
    EXPECT_EQ(PixelsOf(Read(), kRed), Outline(1, 1, 8, 6));
    EXPECT_EQ(GetCurrentObject(hdc_, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));

    const RECT all{0, 0, 16, 12};
    // Blackens the window again so that red from the earlier frame does not count in the next
    // comparison.
    FillRect(hdc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const Rect circle{0, 0, 5, 5};
    port.FrameOval(&circle);
    // In a 5 x 5 box the oval is the outline without its four corners, twelve pixels, and the
    // inside stays black.
    EXPECT_EQ(PixelsOf(Read(), kRed), (PixelSet{{1, 0}, {2, 0}, {3, 0}, {0, 1}, {4, 1}, {0, 2}, {4, 2}, {0, 3},
                                                {4, 3}, {1, 4}, {2, 4}, {3, 4}}));

    FillRect(hdc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const Rect rounded{0, 0, 6, 8};
    port.FrameRoundRect(&rounded, 4, 4);
    PixelSet ring = Outline(0, 0, 8, 6);
    for (auto corner : {std::pair{0, 0}, {7, 0}, {0, 5}, {7, 5}})
        ring.erase(corner);
    EXPECT_EQ(PixelsOf(Read(), kRed), ring);
    // The white brush is still selected in the context, so a frame that also filled its inside
    // would leave white pixels.
    EXPECT_EQ(PixelsOf(Read(), kWhite).size(), 0u) << "the white brush filled nothing";
}

TEST_F(PortTest, PaintsRectsRegionsAndTheDifferenceOfTwoRects)
{
    DrawPort port(dc_);
    const Rect small{0, 0, 2, 3};
    port.PaintRect(&small, &kRedPixel);
    EXPECT_EQ(PixelsOf(Read(), kRed), (PixelSet{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));

    const Rect outer{4, 4, 10, 12};
    const Rect inner{6, 6, 8, 10};
    // No colour is passed; the function paints in grey 165. The outer rectangle has 6 x 8 pixels
    // and the inner 2 x 4, so 40 are expected.
    port.PaintRectDifference(&outer, &inner);
    PixelSet expected;
    for (int y = 4; y < 10; ++y) {
        for (int x = 4; x < 12; ++x) {
            if (!(y >= 6 && y < 8 && x >= 6 && x < 10))
                expected.emplace(x, y);
        }
    }
    EXPECT_EQ(PixelsOf(Read(), kGrey165), expected);

    // Rows 10 and 11 are the last two of the window, below the outer rectangle, so the region
    // overlaps nothing painted before.
    RectRegion region(Rect{10, 0, 12, 2});
    port.PaintRegion(&region, &kBluePixel);
    EXPECT_EQ(PixelsOf(Read(), RGB(0, 0, 255)), (PixelSet{{0, 10}, {1, 10}, {0, 11}, {1, 11}}));
}

TEST_F(PortTest, BevelBoxIsWhiteOnePixelInAndGreyAlongTopAndLeft)
{
    DrawPort port(dc_);
    const Rect box{0, 0, 10, 10};
    port.DrawBevelBox(&box);
    // White frame of {1, 1, 10, 10}, then the grey frame of {0, 0, 9, 9} over it.
    const PixelSet grey = Outline(0, 0, 9, 9);
    PixelSet white;
    for (const auto& p : Outline(1, 1, 10, 10)) {
        if (!grey.count(p))
            white.insert(p);
    }
    const SurfacePixels s = Read();
    EXPECT_EQ(PixelsOf(s, kGrey66), grey);
    EXPECT_EQ(PixelsOf(s, kWhite), white);
    EXPECT_EQ(GetTextColor(hdc_), kBlack) << "both savers put the fore colour back";
}

TEST_F(PortTest, BevelLinesTakeUpperLeftThenLowerRight)
{
    DrawPort port(dc_);
    // The first colour goes to the lower-right lines and the second to the upper-left ones,
    // whatever the test's name suggests. The corners (4, 0) and (0, 3) belong to the upper-left
    // pair, which is why blue starts at x = 1 and ends at y = 1.
    port.DrawBevelLines(Rect{0, 0, 4, 5}, &kBluePixel, &kRedPixel);
    // Upper-left: (4, 0) to (0, 0) to (0, 3); lower-right: (1, 3) to (4, 3) to (4, 1).
    const PixelSet red{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}, {0, 2}, {0, 3}};
    const PixelSet blue{{1, 3}, {2, 3}, {3, 3}, {4, 3}, {4, 2}, {4, 1}};
    const SurfacePixels s = Read();
    EXPECT_EQ(PixelsOf(s, kRed), red);
    EXPECT_EQ(PixelsOf(s, RGB(0, 0, 255)), blue);
}

TEST_F(PortTest, StringsDrawAtThePenPositionOnATransparentBackground)
{
    DrawPort port(dc_);
    // 10-point "Geneva" with the calibrated scale gives an 11-pixel cell: advance 6, ascent 8.
    ASSERT_EQ(port.SetFont("Geneva", 10, 0), 0);
    const uint8_t text[] = {1, 'I'};
    EXPECT_EQ(port.StringWidth(text), 6);
    port.SetForeColor(&kRedPixel);
    // With baseline alignment, y = 9 is the line the letter stands on, not the top of its cell.
    // The text starts at the current position and moves it on by the width, from 2 to 8.
    port.MoveTo(2, 9);
    port.DrawString(text);
    POINT p;
    GetCurrentPositionEx(hdc_, &p);
    EXPECT_EQ(p.x, 8) << "advanced by the width";
    const SurfacePixels s = Read();
    const PixelSet red = PixelsOf(s, kRed);
    ASSERT_FALSE(red.empty());
    for (const auto& [x, y] : red) {
        EXPECT_GE(x, 2);
        EXPECT_LT(x, 8);
        EXPECT_GE(y, 1) << "top of the cell: baseline 9 minus ascent 8";
        EXPECT_LT(y, 9) << "'I' stands on the baseline";
    }
    // Black and red together make up the whole window, so there is no third colour. Text with an
    // opaque background would have left some in the background colour.
    EXPECT_EQ(PixelsOf(s, kBlack).size() + red.size(), 16u * 12u) << "no background drawn";
    EXPECT_EQ(GetBkMode(hdc_), OPAQUE);
}

TEST_F(PortTest, FontScaleIsCalibratedSoParamXIsNarrowerThan48)
{
    // First try at 9 points: 12-pixel cells, 7 x 7 = 49 pixels; scale 10 x 47 / 49 then gives
    // trunc(9 x 9.59) = 86 tenths, 11-pixel cells and 42 pixels.
    const float expected = static_cast<float>(47.0 / 49 * 10.0f);
    EXPECT_EQ(DrawPort::FontScale(), expected);
    EXPECT_EQ(GdiLiveObjectCount(OBJ_DC), 1) << "the screen's context was given back";
    DrawPort port(dc_);
    ASSERT_EQ(port.SetFont("Geneva", 10, 0), 0);
    const uint8_t paramX[] = {7, 'P', 'a', 'r', 'a', 'm', ' ', 'X'};
    // Seven characters with an advance of 6 each, which is below the limit of 48.
    EXPECT_EQ(port.StringWidth(paramX), 42);
}

TEST_F(PortTest, SetFontOfSizeOneAsksForHeightZero)
{
    DrawPort port(dc_);
    ASSERT_EQ(port.SetFont("Geneva", 1, 0), 0);
    LOGFONTA log;
    // Reads back what was asked for when the font was made, not the size the system chose for it.
    GetObjectA(GetCurrentObject(hdc_, OBJ_FONT), sizeof(log), &log);
    EXPECT_EQ(log.lfHeight, 0);
    EXPECT_STREQ(log.lfFaceName, "") << "no face resource: no face name";
    EXPECT_EQ(DrawPort::LookupFontFace("Geneva", 3), nullptr);
}

TEST_F(PortTest, FontCalibrationEndsWhenAFontCannotBeMade)
{
    DrawPort port(dc_);
    HGDIOBJ before = GetCurrentObject(hdc_, OBJ_FONT);
    // The first calibration font is made, the next is refused: the search stops there.
    GdiFailCreations(OBJ_FONT, 1);
    EXPECT_EQ(port.SetFont("Geneva", 12, 0), static_cast<int32_t>(ERROR_NOT_ENOUGH_MEMORY));
    // The scale keeps the value worked out from the one measurement that succeeded, 49 pixels,
    // even though SetFont returns an error.
    EXPECT_EQ(DrawPort::FontScale(), static_cast<float>(47.0 / 49 * 10.0f));
    EXPECT_EQ(GetCurrentObject(hdc_, OBJ_FONT), before) << "the earlier font stays selected";
    const uint8_t text[] = {1, 'x'};
    EXPECT_EQ(port.StringWidth(text), 10) << "still the bold 16-pixel system font";
}

TEST_F(PortTest, AFailedPenLeavesTheOldPenInUse)
{
    DrawPort port(dc_);
    GdiFailCreations(OBJ_PEN, 0);
    port.SetForeColor(&kRedPixel);
    EXPECT_EQ(GetCurrentObject(hdc_, OBJ_PEN), GetStockObject(BLACK_PEN));
    // The text colour changes although the pen could not be made, so after such a failure text and
    // lines may differ in colour.
    EXPECT_EQ(GetTextColor(hdc_), kRed);
    port.MoveTo(0, 0);
    port.LineTo(3, 0);  // still drawn, in the old pen's black: nothing shows on black
    EXPECT_EQ(PixelsOf(Read(), kRed).size(), 0u);
}

TEST_F(PortTest, PortWithoutAContextUsesItsOwnMemoryContext)
{
    EXPECT_EQ(GdiLiveObjectCount(OBJ_DC), 1);
    {
        DrawPort port(nullptr);
        ASSERT_NE(port.GetCDC(), nullptr);
        // One context belongs to the window and one to the port, which frees its own when it is
        // destroyed; the count after the brace shows that.
        EXPECT_EQ(GdiLiveObjectCount(OBJ_DC), 2);
        EXPECT_EQ(port.GetCDC()->GetTextAlign(), TA_BASELINE | TA_UPDATECP);
        const uint8_t text[] = {2, 'a', 'b'};
        EXPECT_EQ(port.StringWidth(text), 20) << "the system font: bold, advance 9 + 1";
    }
    EXPECT_EQ(GdiLiveObjectCount(OBJ_DC), 1);
}

TEST_F(PortTest, PortWithoutAnyContextDoesNothing)
{
    // Refuses the memory context the port would otherwise make for itself, so it is left with none
    // at all.
    GdiFailCreations(OBJ_DC, 0);
    DrawPort port(nullptr);
    EXPECT_EQ(port.GetCDC(), nullptr);
    const uint8_t text[] = {1, 'a'};
    EXPECT_EQ(port.StringWidth(text), 0);
    EXPECT_EQ(port.SetFont("Geneva", 10, 0), 0);
    const Rect r{0, 0, 4, 4};
    // No expectation follows these calls. They pass by returning, which means each has to cope
    // with the null context.
    port.EraseRect(&r);
    port.DrawBitmapResource(kTitleBanner, &r);
    port.LineTo(3, 3);
}

TEST_F(PortTest, OffscreenPortDrawsIntoItsOwnBitmap)
{
    // Three rows by four columns, so the bitmap is 4 wide and 3 high. Its coordinates start at the
    // rectangle's top left corner.
    const Rect area{0, 0, 3, 4};
    {
        OffscreenPort offscreen(&area);
        const Rect cell{1, 1, 2, 3};
        offscreen.PaintRect(&cell, &kRedPixel);
        const SurfacePixels s = ReadSurface(static_cast<HBITMAP>(offscreen.bitmap));
        EXPECT_EQ(s.width, 4);
        EXPECT_EQ(s.height, 3);
        EXPECT_EQ(PixelsOf(s, kRed), (PixelSet{{1, 1}, {2, 1}}));
    }
    EXPECT_EQ(PixelsOf(Read(), kRed).size(), 0u);
}

TEST_F(PortTest, DrawWorldDrawsNothingAndPutsTheColoursBack)
{
    DrawPort port(dc_);
    TQXWorld world(Rect{0, 0, 2, 2});
    // Makes sure the world has a pixel buffer, so that the black window below cannot be put down
    // to an empty world.
    ASSERT_NE(world.pixels, nullptr);
    const Rect destination{0, 0, 2, 2};
    port.DrawWorld(&world, &destination);
    EXPECT_EQ(PixelsOf(Read(), kBlack).size(), 16u * 12u);
    EXPECT_EQ(GetTextColor(hdc_), kBlack);
    EXPECT_EQ(GetBkColor(hdc_), kWhite);
}

// ---- The banner picture on a window as wide as the host's effect-controls rows ----

class BannerTest : public PortTest {
protected:
    // Replaces the smaller window of the base fixture rather than adding to it, so Open still runs
    // once per test. The checks in TearDown stay the same.
    void SetUp() override { Open(300, 26); }
};

struct BitmapCase {
    Rect rect;
    // The part of the picture expected to show: in each direction, the smaller of the rectangle's
    // size and the bitmap's 230 x 20.
    int drawnWidth, drawnHeight;
    const char* why;
};

TEST_F(BannerTest, BitmapResourceIsCopiedUnscaledAndClippedToRectAndBitmap)
{
    const BitmapCase cases[] = {
        {{3, 10, 23, 240}, 230, 20, "exactly the bitmap's size"},
        {{0, 0, 20, 100}, 100, 20, "narrower: the bitmap's left part"},
        {{2, 5, 26, 300}, 230, 20, "larger: only what the bitmap holds"},
        {{0, 0, 7, 230}, 230, 7, "lower: the bitmap's top part"},
    };
    for (const BitmapCase& c : cases) {
        SCOPED_TRACE(c.why);
        const RECT all{0, 0, 300, 26};
        FillRect(hdc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        {
            // The port is destroyed before the window is read and the objects are counted, so its
            // own pen or font cannot upset the count.
            DrawPort port(dc_);
            port.DrawBitmapResource(kTitleBanner, &c.rect);
        }
        const SurfacePixels s = Read();
        int wrong = 0;
        for (int y = 0; y < 26; ++y) {
            for (int x = 0; x < 300; ++x) {
                const int bx = x - c.rect.left;
                const int by = y - c.rect.top;
                // Outside the drawn area the window must still be black. BannerColour is called
                // only for pixels within it, which keeps its index inside the bitmap.
                const bool drawn = bx >= 0 && by >= 0 && bx < c.drawnWidth && by < c.drawnHeight;
                // Adds up mismatches instead of asserting on each of the 7800 pixels, so a shifted
                // picture gives one failure with a count.
                wrong += s.At(x, y) != (drawn ? BannerColour(kTitleBanner, bx, by) : kBlack);
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(GdiLiveObjectCount(0), withDC_);
    }
}

TEST_F(BannerTest, MissingBitmapResourceDrawsNothing)
{
    DrawPort port(dc_);
    const Rect r{0, 0, 20, 230};
    port.DrawBitmapResource(4242, &r);
    EXPECT_EQ(PixelsOf(Read(), kBlack).size(), 300u * 26u);
}

TEST_F(BannerTest, BitmapDrawingWithoutAMemoryContextDrawsNothingAndKeepsNothing)
{
    DrawPort port(dc_);
    // Armed after the port is built on the window's context, so the first context refused is the
    // one the bitmap drawing asks for.
    GdiFailCreations(OBJ_DC, 0);
    const Rect r{0, 0, 20, 230};
    port.DrawBitmapResource(kTitleBanner, &r);
    EXPECT_EQ(PixelsOf(Read(), kBlack).size(), 300u * 26u);
    EXPECT_EQ(GdiLiveObjectCount(OBJ_BITMAP), 0) << "the loaded bitmap went with the failure";
}

struct BannerCase {
    Rect frame;
    int16_t pictureWidth;
    // The columns and rows of the picture that should be visible inside the frame; the rest of the
    // frame is expected in the background colour.
    int pictureColumns, pictureRows;
    const char* why;
};

TEST_F(BannerTest, BannerErasesItsFrameAndDrawsThePictureAtTheLeft)
{
    // In the third case the frame has 24 rows and the picture 20, so the last four are only
    // erased. A picture width of 0 leaves the whole frame erased.
    const BannerCase cases[] = {
        {{2, 0, 22, 300}, 230, 230, 20, "a 300-pixel row: picture in the left 230"},
        {{0, 10, 20, 110}, 230, 100, 20, "a frame narrower than the picture"},
        {{1, 0, 25, 230}, 230, 230, 20, "a frame taller than the picture"},
        {{2, 0, 22, 300}, 0, 0, 0, "no control width (another host): erased only"},
    };
    for (const BannerCase& c : cases) {
        SCOPED_TRACE(c.why);
        const RECT all{0, 0, 300, 26};
        FillRect(hdc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EXPECT_TRUE(DrawBanner(dc_, c.frame, kSelectionBanner, c.pictureWidth));
        const SurfacePixels s = Read();
        int wrong = 0;
        for (int y = 0; y < 26; ++y) {
            for (int x = 0; x < 300; ++x) {
                const bool inFrame = x >= c.frame.left && x < c.frame.right && y >= c.frame.top && y < c.frame.bottom;
                const int bx = x - c.frame.left;
                const int by = y - c.frame.top;
                // There are three zones: black outside the frame, the picture from the frame's top
                // left corner, and white for what remains of the frame.
                COLORREF expected = kBlack;  // nothing outside the frame
                if (inFrame)
                    expected = bx < c.pictureColumns && by < c.pictureRows ? BannerColour(kSelectionBanner, bx, by)
                                                                           : kWhite;  // the background
                wrong += s.At(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(GetTextAlign(hdc_), TA_TOP) << "the host's alignment is back";
        EXPECT_EQ(GdiLiveObjectCount(0), withDC_);
    }
}

TEST_F(BannerTest, BannerWithoutAContextDrawsNothing)
{
    // The return value tells the caller whether there was a context to draw on; with one, the
    // cases above expect true.
    EXPECT_FALSE(DrawBanner(nullptr, Rect{0, 0, 20, 230}, kSelectionBanner, 230));
}

}  // namespace
