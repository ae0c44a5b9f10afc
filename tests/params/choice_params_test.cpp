/*
 * Checks popup, check box, layer and banner parameters from both sides: what AddToHost hands to
 * the host, and what comes back when a host value is read or stored in a ValueMap. AttachParam
 * ties a parameter to an effect and a fake host; AddToHost then appends to host.added, and value
 * reads use the HostParamList where one is given. HostFlagsScope picks the host id and default
 * flags and has to be in place before the parameter is constructed. The banner tests go on to send
 * events, first with a fake device context and then with a real surface compared pixel by pixel.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gdi.h"
#include "module_resources.h"
#include "param_test_host.h"
#include "params/banner_param.h"
#include "params/checkbox_param.h"
#include "params/layer_param.h"
#include "params/popup_param.h"
#include "params/value_map.h"

namespace {

// Bars separate 23 items, and Add is the thirteenth, which is why the tests pass 23 and 13. The
// tabs belong to the text of the items they follow.
const char kApplyModeItems[] =
    "Normal|Lighten|Darken|Multiply|Screen|Difference|Lighter|Darker|Scale Multiply|Scale Screen\t\t|"
    "Difference X 2|Difference X 4\t\t|Add|Subtract|Overlay|Soft Light|Hard Light|Hue|Saturation|Color|"
    "Lightness|Transparency|Opacity";

// The one-based default 13 lands twice in the record, as the current value at offset 56 and as the
// default at 62, with the item count between them at 60.
TEST(PopupParam, AddsItsItemsCountAndDefault)
{
    ParamTestHost host;
    ParamTestEffect effect;
    PopupParam p(17, 1, "Apply Mode", kApplyModeItems, 23, 13);
    AttachParam(p, effect, host);
    ASSERT_EQ(p.AddToHost(), 0);
    const HostParamDef& d = host.added.at(0);
    EXPECT_EQ(d.param_type, 7);
    EXPECT_STREQ(d.name, "Apply Mode");
    EXPECT_EQ(DefWord(d, 56), 13);
    EXPECT_EQ(DefShort(d, 60), 23);
    EXPECT_EQ(DefShort(d, 62), 13);
    // This compares addresses, not text: the host receives the caller's own pointer, so the item
    // string has to outlive the parameter's registration.
    EXPECT_EQ(d.u.pd.namesptr, kApplyModeItems);
}

// The host counts items from 1, the index from 0, so raw 13 gives 12. A raw value outside 1 to 23
// falls back to index 0; without that check, raw 0 would become -1 and read as 255 in the 8-bit
// result.
TEST(PopupParam, IndexIsZeroBasedAndKeptToTheList)
{
    struct Case
    {
        int32_t raw;
        uint8_t index;
        const char* why;
    };
    const Case cases[] = {
        {1, 0, "first item"},
        {5, 4, "fifth item"},
        {13, 12, "the default Add"},
        {23, 22, "last item"},
        {0, 0, "below the list: the first item, not 255"},
        {-3, 0, "negative: the first item"},
        {24, 0, "past the list: the first item"},
        {257, 0, "past the list, not wrapped to 8 bits"},
    };
    ParamTestHost host;
    ParamTestEffect effect;
    HostParamList list(20);
    PopupParam p(17, 1, "Apply Mode", kApplyModeItems, 23, 13);
    AttachParam(p, effect, host, &list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        list[17].u.pd.value = c.raw;
        // The raw value is passed on unclamped even when the index falls back to 0.
        EXPECT_EQ(p.GetRawValue(), c.raw);
        EXPECT_EQ(p.GetIndex(), c.index);
    }
    // A popup leaves no record in the map, so a render has to read its choice from the parameter
    // itself.
    ValueMap map(nullptr);
    p.StoreValue(map);
    EXPECT_TRUE(map.records.empty());
}

// The default is a byte that the value field widens as signed: 255 becomes -1 in the word at
// offset 56, while the byte at offset 60 keeps 255.
TEST(CheckboxParam, AddsItsLabelAndDefault)
{
    struct Case
    {
        uint8_t dephault;
        int32_t value;
    };
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{255, -1}}) {
        SCOPED_TRACE(c.dephault);
        ParamTestHost host;
        ParamTestEffect effect;
        const char* label = "View Pixels Chosen";
        CheckboxParam p(33, 0, "View Selectrix", label, c.dephault, -1);
        AttachParam(p, effect, host);
        ASSERT_EQ(p.AddToHost(), 0);
        const HostParamDef& d = host.added.at(0);
        EXPECT_EQ(d.param_type, 4);
        EXPECT_STREQ(d.name, "View Selectrix");
        EXPECT_EQ(DefWord(d, 56), c.value) << "the byte widened with its sign";
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&d)[60], c.dephault);
        // As with the popup's items, the label is passed by address and must stay alive.
        EXPECT_EQ(d.u.bd.nameptr, label);
    }
}

TEST(CheckboxParam, ReadsAnyNonZeroHostValueAsOn)
{
    ParamTestHost host;
    ParamTestEffect effect;
    HostParamList list(34);
    CheckboxParam p(14, 0, "View Edges Only", "View Edges Only", 0, -1);
    AttachParam(p, effect, host, &list);
    // The values 2 and -1 guard against a test for exactly 1 or for a positive number.
    for (int32_t v : {0, 1, 2, -1}) {
        list[14].u.bd.value = v;
        EXPECT_EQ(p.GetBool(), v != 0) << v;
    }
}

// A check box stores its state in the map's flag word rather than in a record. On ORs the key in,
// off clears the key's bits: 899 is 896 + 3, so key 3 turned off leaves 896, and key 4 turned on
// gives 903.
TEST(CheckboxParam, AKeyIsAMaskOnTheMapFlags)
{
    struct Case
    {
        // As a mask, -1 would cover the whole word, so it has to be recognised as "no key" before
        // any bit is touched.
        int16_t key;
        int32_t hostValue;
        int16_t flagsBefore, flagsAfter;
        const char* why;
    };
    const Case cases[] = {
        {0x0003, 1, 0, 3, "on sets bits 0 and 1"},
        {0x0003, 0, 899, 896, "off clears exactly those bits"},
        {0x0004, 1, 899, 903, "on sets bit 2, others kept"},
        {-1, 1, 899, 899, "no key: nothing"},
        {-1, 0, 899, 899, "no key, off: nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ParamTestHost host;
        ParamTestEffect effect;
        HostParamList list(34);
        CheckboxParam p(14, 0, "Box", "Box", 0, c.key);
        AttachParam(p, effect, host, &list);
        list[14].u.bd.value = c.hostValue;
        ValueMap map(nullptr);
        map.flags = c.flagsBefore;
        p.StoreValue(map);
        EXPECT_EQ(map.flags, c.flagsAfter);
        EXPECT_TRUE(map.records.empty()) << "a check box makes no record";
    }
}

// The added flags gain bit 0x04 and lose bit 0x02: 0x26 and 0x20 both come out as 0x24, and 0 as
// 0x04. The change is made on a copy, so the parameter's own definition still holds the default
// flags afterwards.
TEST(LayerParam, AddsACopyWithLayerFlagsAndDefault)
{
    struct Case
    {
        int32_t defaultFlags;
        int32_t defaultLayer;
        int32_t addedFlags;
    };
    const Case cases[] = {{0x20, kLayerDefaultNone, 0x24}, {0x26, kLayerDefaultSelf, 0x24}, {0, 0, 0x4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultFlags);
        // The scope comes before the parameter because a definition takes its default flags when
        // it is constructed.
        HostFlagsScope scope(kHostApplFxtc, c.defaultFlags);
        ParamTestHost host;
        ParamTestEffect effect;
        LayerParam p(20, "Gel/Matte Layer", c.defaultLayer);
        AttachParam(p, effect, host);
        EXPECT_EQ(p.optionWord, 1);
        EXPECT_EQ(p.key, -1);
        EXPECT_EQ(p.secondKey, -1);
        ASSERT_EQ(p.AddToHost(), 0);
        const HostParamDef& d = host.added.at(0);
        EXPECT_EQ(d.param_type, 0);
        EXPECT_STREQ(d.name, "Gel/Matte Layer");
        EXPECT_EQ(d.flags, c.addedFlags);
        EXPECT_EQ(DefWord(d, 128), c.defaultLayer);
        EXPECT_EQ(p.definition.flags, c.defaultFlags) << "the own definition keeps the default flags";
        EXPECT_STREQ(p.definition.name, "Gel/Matte Layer");
    }
}

// The host supplies the input layer as parameter 0 by itself, so AddToHost reports success without
// adding anything; a second entry would shift the indexes of the parameters after it.
TEST(InputLayerParam, AddsNothing)
{
    ParamTestHost host;
    ParamTestEffect effect;
    InputLayerParam p;
    AttachParam(p, effect, host);
    EXPECT_EQ(p.index, 0);
    EXPECT_STREQ(p.name, "");
    EXPECT_EQ(p.optionWord, 1);
    EXPECT_EQ(p.definition.param_type, 0);
    EXPECT_EQ(p.AddToHost(), 0);
    EXPECT_TRUE(host.added.empty());
    ValueMap map(nullptr);
    p.StoreValue(map);
    EXPECT_TRUE(map.records.empty());
}

constexpr int16_t kTitleBitmap = 5055;  // 230 x 20
// No bitmap is found under this id, which leads to the -1 sizes checked further down.
constexpr int16_t kMissingBitmap = 4321;

// The control's size comes from the bitmap, not from the constructor arguments. With collapse 0
// the default flag 0x20 is removed, so the added flags are 0.
TEST(BannerParam, InTheFxtcHostAddsTheMeasuredCustomControl)
{
    HostFlagsScope scope(kHostApplFxtc, 0x20);
    ParamTestHost host;
    ParamTestEffect effect;
    BannerParam p(1, "Talmo Shimmerbar", kTitleBitmap, 0);
    AttachParam(p, effect, host);
    EXPECT_EQ(p.GetUIWidth(), 230);
    EXPECT_EQ(p.GetUIHeight(), 20);
    ASSERT_EQ(p.AddToHost(), 0);
    const HostParamDef& d = host.added.at(0);
    EXPECT_EQ(d.param_type, 9);
    EXPECT_STREQ(d.name, "Talmo Shimmerbar");
    EXPECT_EQ(d.ui_flags, 2);
    EXPECT_EQ(d.ui_width, 230);
    EXPECT_EQ(d.ui_height, 20);
    EXPECT_EQ(d.flags, 0) << "collapse 0 clears the flags";

    // Flags and size are settled at construction, so this banner is checked without being attached
    // or added.
    BannerParam folded(22, "Selectrix", 5001, 1);
    EXPECT_EQ(folded.definition.flags, 0x20) << "collapse 1 adds the collapse flag";
    EXPECT_EQ(folded.GetUIWidth(), 230);
}

// Outside that host the collapse argument is overridden: 0 is passed, 1 is kept, and flag 0x20 is
// set although the default flags are 0. The control is still registered as custom, but with no
// area.
TEST(BannerParam, InAnyOtherHostAddsNoSizeAndFolds)
{
    HostFlagsScope scope(kOtherHostId, 0x20);  // the default flags become 0 there
    ParamTestHost host;
    ParamTestEffect effect;
    BannerParam p(1, "Talmo Shimmerbar", kTitleBitmap, 0);
    AttachParam(p, effect, host);
    EXPECT_EQ(p.collapse, 1);
    ASSERT_EQ(p.AddToHost(), 0);
    const HostParamDef& d = host.added.at(0);
    EXPECT_EQ(d.ui_flags, 2);
    EXPECT_EQ(d.ui_width, 0);
    EXPECT_EQ(d.ui_height, 0);
    EXPECT_EQ(d.flags, 0x20);
}

// Here -1 means that no size was measured, and the getters turn it into 0 so the host never sees a
// negative size. The flags stay at 0x21 because the collapse step, which would have cleared 0x20,
// is not applied without a bitmap.
TEST(BannerParam, AMissingBitmapKeepsTheDefaultFlagsAndNoSize)
{
    HostFlagsScope scope(kHostApplFxtc, 0x21);
    BannerParam p(1, "Nothing", kMissingBitmap, 0);
    EXPECT_EQ(p.controlWidth, -1);
    EXPECT_EQ(p.controlHeight, -1);
    EXPECT_EQ(p.GetUIWidth(), 0);
    EXPECT_EQ(p.GetUIHeight(), 0);
    EXPECT_EQ(p.definition.flags, 0x21);
    EXPECT_EQ(p.collapse, 0);
}

TEST(BannerParam, FillCustomUIAsksForEffectWindowEvents)
{
    BannerParam p(1, "Talmo Shimmerbar", kTitleBitmap, 0);
    HostCustomUIRecord record{};
    // A bit set beforehand shows that the event mask is extended, not replaced: 0x10 | 0x04 =
    // 0x14.
    record.events = 0x10;
    EXPECT_TRUE(p.FillCustomUI(&record));
    EXPECT_EQ(record.events, 0x14);
    EXPECT_EQ(record.reserved0, 0);
}

// An event record for the banner with its own context record.
struct BannerEvent
{
    HostContextRecord context{};
    // The context is reached through a handle, a pointer to a pointer, so this member gives the
    // handle something to point at. A copy of the struct would still refer to the original's
    // context.
    HostContextRecord* contextPtr = &context;
    HostEventRecord event{};
    BannerEvent(int32_t windowType, int32_t index, int32_t type, int32_t area)
    {
        context.w_type = windowType;
        // The window value is recognisable, so a test can see that it reaches the device context
        // callback.
        context.window = 77;
        event.contextH = &contextPtr;
        event.e_type = type;
        event.effect_win.index = index;
        event.effect_win.area = area;
        event.effect_win.current_frame = {0, 0, 20, 300};
        // A bit that the banner does not use is preset: 0x40 afterwards means untouched, 0x41
        // means marked as handled.
        event.evt_out_flags = 0x40;
    }
};

// Both cases are draw events inside the control area, so only the window type or the parameter
// index can cause the rejection. Such events return 512, unlike an event for this banner that it
// merely does not act on, which returns 0.
TEST(BannerParam, IgnoresEventsOfOtherWindowsAndParameters)
{
    struct Case
    {
        int32_t windowType, index;
        const char* why;
    };
    const Case cases[] = {{1, 1, "another window type"}, {2, 22, "another parameter"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ParamTestHost host;
        ParamTestEffect effect;
        BannerParam p(1, "Talmo Shimmerbar", kTitleBitmap, 0);
        AttachParam(p, effect, host);
        BannerEvent e(c.windowType, c.index, kEventDraw, kEffectAreaControl);
        EXPECT_EQ(p.HandleEvent(&e.event), 512);
        EXPECT_EQ(int32_t{e.event.evt_out_flags}, 0x40) << "out flags untouched";
        EXPECT_EQ(host.dcCalls, 0);
    }
}

// These events do belong to the banner, so the result is 0, but without the handled bit. No device
// context is requested, since nothing is going to be drawn.
TEST(BannerParam, LeavesOtherEventsUnhandled)
{
    struct Case
    {
        int32_t type, area;
        const char* why;
    };
    const Case cases[] = {{kEventClick, kEffectAreaControl, "a click"},
                          {kEventDraw, 1, "a draw outside the control"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ParamTestHost host;
        ParamTestEffect effect;
        BannerParam p(1, "Talmo Shimmerbar", kTitleBitmap, 0);
        AttachParam(p, effect, host);
        BannerEvent e(kWindowTypeEffect, 1, c.type, c.area);
        EXPECT_EQ(p.HandleEvent(&e.event), 0);
        EXPECT_EQ(int32_t{e.event.evt_out_flags}, 0x40);
        EXPECT_EQ(host.dcCalls, 0);
    }
}

// Two ways of getting no device context are kept apart. An error from the callback is reported as
// a non-zero result, while success with a null handle returns 0; in neither case is the event
// marked as handled.
TEST(BannerParam, AFailingDeviceContextCallbackDrawsNothingAndLeavesTheEventUnhandled)
{
    ParamTestHost host;
    ParamTestEffect effect;
    BannerParam p(1, "Talmo Shimmerbar", kTitleBitmap, 0);
    AttachParam(p, effect, host);
    host.dcError = 7;
    host.dcHandle = reinterpret_cast<void*>(0x1234);  // never handed out: the call fails
    BannerEvent e(kWindowTypeEffect, 1, kEventDraw, kEffectAreaControl);
    EXPECT_NE(p.HandleEvent(&e.event), 0);
    EXPECT_EQ(host.dcCalls, 1);
    EXPECT_EQ(host.dcWindow, 77) << "asked for the context record's window";
    EXPECT_EQ(int32_t{e.event.evt_out_flags}, 0x40) << "not marked handled";

    host.dcError = 0;
    host.dcHandle = nullptr;  // succeeds but gives no context
    EXPECT_EQ(p.HandleEvent(&e.event), 0);
    EXPECT_EQ(int32_t{e.event.evt_out_flags}, 0x40);
}

}  // namespace

namespace {

// The colour of bitmap resource pixel (x, y), straight from the module's picture table.
COLORREF BitmapPixel(const BitmapResource& bmp, int x, int y)
{
    // The picture has one index byte per pixel, rows from the top and without padding: in a
    // picture 230 wide, pixel (3, 2) is at 2 x 230 + 3 = 463.
    const uint8_t index =
        bmp.indices[static_cast<size_t>(y) * static_cast<size_t>(bmp.width) + static_cast<size_t>(x)];
    // Palette entries take four bytes with blue first, so the bytes are swapped round for RGB,
    // which wants red first.
    const uint8_t* entry = bmp.palette + 4u * index;
    return RGB(entry[2], entry[1], entry[0]);
}

// A window surface, its device context and a banner wired to a host that hands the context out.
struct BannerDrawing
{
    HWND window;
    HDC dc;
    ParamTestHost host;
    ParamTestEffect effect;
    // The banner is built as a member, so a test has to open its HostFlagsScope before it creates
    // this object.
    BannerParam banner{1, "Talmo Shimmerbar", kTitleBitmap, 0};
    // The context is obtained from the window, which works because members are initialised in
    // declaration order and the window is declared first.
    BannerDrawing(int width, int height) : window(CreateSurfaceWindow(width, height)), dc(GetDC(window))
    {
        host.dcHandle = dc;
        AttachParam(banner, effect, host);
    }
    ~BannerDrawing()
    {
        // The context goes back while its window still exists, hence this order.
        ReleaseDC(window, dc);
        DestroySurfaceWindow(window);
    }
    // A copy would release the same context and destroy the same window a second time.
    BannerDrawing(const BannerDrawing&) = delete;
    BannerDrawing& operator=(const BannerDrawing&) = delete;
};

// The frame is first filled with the context's background colour, then the picture is drawn
// unscaled from its top left corner and clipped to the frame. A frame 30 high starting at y = 2
// shows the picture in rows 2 to 21 and bare background in rows 22 to 31.
TEST(BannerParam, DrawEventErasesTheFrameAndDrawsThePictureAtItsLeft)
{
    struct Case
    {
        HostShortRect frame;  // top, left, bottom, right
        const char* why;
    };
    const Case cases[] = {
        {{5, 10, 25, 310}, "a frame 300 wide: the picture fills the left 230"},
        {{2, 4, 32, 304}, "a frame taller than the picture: the rows below it are only erased"},
        {{5, 10, 25, 110}, "a frame narrower than the picture: nothing is drawn past the frame"},
    };
    const BitmapResource* bmp = ModuleBitmap(static_cast<uint16_t>(kTitleBitmap));
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(bmp->width, 230);
    ASSERT_EQ(bmp->height, 20);
    HostFlagsScope scope(kHostApplFxtc, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        BannerDrawing d(340, 40);
        const COLORREF background = RGB(10, 20, 30);
        // The background differs from the surface's white, so erased pixels can be told from
        // untouched ones.
        SetBkColor(d.dc, background);
        // Comparing the count before and after the draw reveals any drawing object that was
        // created and not deleted.
        const int liveBefore = GdiLiveObjectCount(0);
        BannerEvent e(kWindowTypeEffect, 1, kEventDraw, kEffectAreaControl);
        e.event.effect_win.current_frame = c.frame;
        EXPECT_EQ(d.banner.HandleEvent(&e.event), 0);
        EXPECT_EQ(int32_t{e.event.evt_out_flags}, 0x41) << "marked handled";
        EXPECT_EQ(GdiLiveObjectCount(0), liveBefore) << "no drawing object left behind";
        EXPECT_EQ(GetBkColor(d.dc), background) << "the context is left as it was";

        const SurfacePixels s = ReadSurface(d.window);
        const HostShortRect& f = c.frame;
        int wrong = 0;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                // White is what the surface holds before drawing, so it is expected wherever the
                // frame does not reach.
                COLORREF expected = RGB(255, 255, 255);
                if (y >= f.top && y < f.bottom && x >= f.left && x < f.right) {
                    const int px = x - f.left, py = y - f.top;
                    // In the first case, surface pixel (12, 6) is picture pixel (2, 1); from px =
                    // 230 onward the background is expected.
                    expected = px < bmp->width && py < bmp->height ? BitmapPixel(*bmp, px, py) : background;
                }
                // Mismatches are all counted, but just the first three are printed, so a shifted
                // picture does not flood the log.
                if (s.At(x, y) != expected && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << s.At(x, y)
                                  << ", expected " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The draw still succeeds and erases, with no picture on top. Pixel (299, 19) is the last one
// inside the 300 x 20 frame and x = 300 the first outside it, which pins the right edge as
// exclusive.
TEST(BannerParam, OutsideTheFxtcHostDrawsNoPicture)
{
    HostFlagsScope scope(kOtherHostId, 0);
    BannerDrawing d(320, 30);
    const COLORREF background = RGB(1, 2, 3);
    SetBkColor(d.dc, background);
    BannerEvent e(kWindowTypeEffect, 1, kEventDraw, kEffectAreaControl);
    e.event.effect_win.current_frame = {0, 0, 20, 300};
    EXPECT_EQ(d.banner.HandleEvent(&e.event), 0);
    const SurfacePixels s = ReadSurface(d.window);
    EXPECT_EQ(s.At(0, 0), background) << "the control has width 0: the frame is only erased";
    EXPECT_EQ(s.At(299, 19), background);
    EXPECT_EQ(s.At(300, 0), RGB(255, 255, 255));
}

}  // namespace
