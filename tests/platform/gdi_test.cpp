// The device-context layer: defaults, pixels of lines and shapes, regions, bit-block copies,
// text metrics, bitmaps and the bookkeeping of drawing objects.
#include "gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "bitmap_resources.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;  // (x, y)

// COLORREF keeps red in the lowest byte, so kRed is 0x0000FF and kBlue is 0xFF0000. Pixels are
// compared with these for exact equality.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Collects the coordinates whose colour matches exactly. A set makes the result independent of
// drawing order, so it can be compared with a literal list; a surface of width 0 gives an empty
// set.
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

// Lists the points by x, then y, for failure messages; an empty set gives an empty string.
std::string Show(const PixelSet& set)
{
    std::string text;
    for (const auto& [x, y] : set)
        text += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return text;
}

// A window surface and its device context; checks that a test gives back every object it made.
class GdiTest : public ::testing::Test {
protected:
    // The baseline is taken before GetDC, so during a test the window's context counts as one
    // object above it. A failed ASSERT here makes GoogleTest skip the test body, so tests can use
    // dc_ without checking it.
    void SetUp() override
    {
        baseline_ = GdiLiveObjectCount(0);
        window_ = CreateSurfaceWindow(16, 12);
        ASSERT_NE(window_, nullptr);
        dc_ = GetDC(window_);
        ASSERT_NE(dc_, nullptr);
    }
    // Failure injection is switched off first so that it cannot reach the next test. The count is
    // read last, once the context and window are gone; a test that forgets to delete an object
    // fails here and not in its own body.
    void TearDown() override
    {
        GdiResetFailures();
        EXPECT_EQ(ReleaseDC(window_, dc_), 1);
        EXPECT_TRUE(DestroySurfaceWindow(window_));
        EXPECT_EQ(GdiLiveObjectCount(0), baseline_) << "drawing objects leaked";
    }
    SurfacePixels Read() const { return ReadSurface(window_); }
    // Selects a solid pen of the colour; answers the previous pen.
    HGDIOBJ UsePen(COLORREF c)
    {
        // pen_ holds one pen at a time: a second UsePen before DropPen would lose the first
        // handle, and the count in TearDown would report a leak.
        pen_ = CreatePen(PS_SOLID, 1, c);
        return SelectObject(dc_, pen_);
    }
    void DropPen(HGDIOBJ previous)
    {
        // The order matters: DeleteObject refuses a pen that is still selected.
        SelectObject(dc_, previous);
        EXPECT_TRUE(DeleteObject(pen_));
    }

    int baseline_ = 0;
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HPEN pen_ = nullptr;
};

TEST_F(GdiTest, NewContextsHaveTheDocumentedDefaults)
{
    HDC memory = CreateCompatibleDC(dc_);
    ASSERT_NE(memory, nullptr);
    for (HDC dc : {dc_, memory}) {
        EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
        EXPECT_EQ(GetBkColor(dc), kWhite);
        EXPECT_EQ(GetBkMode(dc), OPAQUE);
        EXPECT_EQ(GetTextAlign(dc), TA_TOP | TA_LEFT | TA_NOUPDATECP);
        // Starting from 7, 7 keeps a call that leaves the point untouched from passing as the
        // origin.
        POINT p{7, 7};
        EXPECT_TRUE(GetCurrentPositionEx(dc, &p));
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
        EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    }
    BITMAP info;
    // GetObjectA answers the number of bytes written, so equality means the whole structure was
    // filled. A fresh memory context holds a 1 x 1 bitmap, so a larger one has to be selected
    // before drawing into it is of use.
    ASSERT_EQ(GetObjectA(GetCurrentObject(memory, OBJ_BITMAP), sizeof(info), &info), int(sizeof(info)));
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);
    EXPECT_EQ(GetObjectType(memory), OBJ_MEMDC);
    EXPECT_EQ(GetObjectType(dc_), OBJ_DC);
    EXPECT_EQ(PixelsOf(Read(), kWhite).size(), 16u * 12u) << "a new window is white";
    EXPECT_TRUE(DeleteDC(memory));
}

// One line from (x0, y0) to (x1, y1) and the exact pixels it should colour; the end point is not
// among them.
struct LineCase {
    int x0, y0, x1, y1;
    PixelSet pixels;
    const char* why;
};

TEST_F(GdiTest, LinesLeaveOutTheirLastPixel)
{
    // Trace of (0, 0) to (5, 2): at x 0..4 the exact y is 0, 0.4, 0.8, 1.2 and 1.6, which rounds
    // to 0, 0, 1, 1 and 2. In (0, 0) to (4, 1) the y at x 2 is 0.5, a tie that stays on the
    // starting row. Drawn backwards the same tie falls on row 1, so swapping the ends of a line
    // can change its pixels.
    const LineCase cases[] = {
        {0, 0, 5, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, "horizontal: 5 of 6 points"},
        {2, 3, 2, 0, {{2, 3}, {2, 2}, {2, 1}}, "vertical, upwards"},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}, "diagonal"},
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}, "y = 0.4x rounded"},
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}, "x = 0.4y rounded"},
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}, "half-way at x 2 stays on the start's row"},
        {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 1}, {1, 0}}, "the same line backwards"},
        {3, 3, 3, 3, {}, "a line of length 0 draws nothing"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.why);
        RECT all{0, 0, 16, 12};
        // The surface lasts for the whole test, so the previous case's line has to be painted over
        // first.
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HGDIOBJ previous = UsePen(kRed);
        MoveToEx(dc_, c.x0, c.y0, nullptr);
        EXPECT_TRUE(LineTo(dc_, c.x1, c.y1));
        POINT p;
        // The position moves to the end point although that pixel is left out, which lets the next
        // LineTo start there without a gap.
        GetCurrentPositionEx(dc_, &p);
        EXPECT_EQ(p.x, c.x1);
        EXPECT_EQ(p.y, c.y1);
        const PixelSet drawn = PixelsOf(Read(), kRed);
        EXPECT_EQ(drawn, c.pixels) << Show(drawn);
        DropPen(previous);
    }
}

TEST_F(GdiTest, NullPenMovesWithoutDrawing)
{
    HGDIOBJ previous = SelectObject(dc_, GetStockObject(NULL_PEN));
    MoveToEx(dc_, 0, 0, nullptr);
    LineTo(dc_, 10, 5);
    // Counting white instead of looking for one colour catches a stray pixel of any other colour.
    EXPECT_EQ(PixelsOf(Read(), kWhite).size(), 16u * 12u);
    SelectObject(dc_, previous);
}

TEST_F(GdiTest, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    HGDIOBJ previousPen = UsePen(kRed);
    HBRUSH brush = CreateSolidBrush(kGreen);
    HGDIOBJ previousBrush = SelectObject(dc_, brush);
    // The box covers 4 x 3 pixels: 10 go to the outline and the remaining 2 to the brush.
    EXPECT_TRUE(Rectangle(dc_, 1, 1, 5, 4));
    const SurfacePixels s = Read();
    // Right column 5 and bottom row 4 are outside.
    EXPECT_EQ(PixelsOf(s, kRed),
              (PixelSet{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}));
    EXPECT_EQ(PixelsOf(s, kGreen), (PixelSet{{2, 2}, {3, 2}}));
    SelectObject(dc_, previousBrush);
    EXPECT_TRUE(DeleteObject(brush));
    DropPen(previousPen);
}

TEST_F(GdiTest, EllipseOutlineOfAFiveByFiveBox)
{
    HGDIOBJ previousPen = UsePen(kRed);
    // With the null brush the inside stays unpainted.
    HGDIOBJ previousBrush = SelectObject(dc_, GetStockObject(NULL_BRUSH));
    // Measured in half pixels, the centre is (5, 5) and the radius 5. Pixel (0, 0) has its centre
    // at (1, 1): 16 + 16 = 32 is more than 25, so it is outside. Pixel (1, 0) is at (3, 1): 4 + 16
    // = 20, so it is inside.
    EXPECT_TRUE(Ellipse(dc_, 0, 0, 5, 5));
    // Pixel centres inside the circle of diameter 5: all but the four corners; the outline is
    // the ring of those with a neighbour outside.
    EXPECT_EQ(PixelsOf(Read(), kRed), (PixelSet{{1, 0}, {2, 0}, {3, 0}, {0, 1}, {4, 1}, {0, 2}, {4, 2}, {0, 3},
                                                {4, 3}, {1, 4}, {2, 4}, {3, 4}}));
    SelectObject(dc_, previousBrush);
    DropPen(previousPen);
}

TEST_F(GdiTest, RoundRectCutsOnlyTheCornerPixelsOfSmallOvals)
{
    HGDIOBJ previousPen = UsePen(kRed);
    HGDIOBJ previousBrush = SelectObject(dc_, GetStockObject(BLACK_BRUSH));
    // The last two arguments are the full width and height of the corner ovals, not their radii.
    // Pixel (1, 0) has offsets (1, 3) in half pixels from the oval's centre, and 1 + 9 = 10 is
    // within 16, so it is drawn.
    EXPECT_TRUE(RoundRect(dc_, 0, 0, 8, 6, 4, 4));
    // 4 x 4 corner ovals: of each corner's 2 x 2 pixels only the outermost lies outside
    // (offsets (3, 3) from the oval's centre, in half pixels: 9 + 9 > 16).
    PixelSet ring;
    // The ring has 2 x 6 pixels in the top and bottom rows and 2 x 4 in the side columns, 20 in
    // all. With 24 brush pixels and 4 untouched corners that accounts for all 8 x 6 = 48.
    for (int x = 1; x <= 6; ++x)
        ring.insert({{x, 0}, {x, 5}});
    for (int y = 1; y <= 4; ++y)
        ring.insert({{0, y}, {7, y}});
    const SurfacePixels s = Read();
    EXPECT_EQ(PixelsOf(s, kRed), ring);
    EXPECT_EQ(PixelsOf(s, RGB(0, 0, 0)).size(), 6u * 4u);
    for (auto [x, y] : {std::pair{0, 0}, {7, 0}, {0, 5}, {7, 5}})
        EXPECT_EQ(s.At(x, y), kWhite);
    SelectObject(dc_, previousBrush);
    DropPen(previousPen);
}

TEST_F(GdiTest, RegionDifferenceFillsAroundTheHole)
{
    HRGN outer = CreateRectRgn(0, 0, 6, 5);
    HRGN hole = CreateRectRgn(2, 1, 4, 3);
    // The destination may also be a source: outer is replaced by itself minus the hole. The rest
    // is no longer one rectangle, hence COMPLEXREGION, yet its bounding box is unchanged because
    // the hole touches no edge.
    EXPECT_EQ(CombineRgn(outer, outer, hole, RGN_DIFF), COMPLEXREGION);
    RECT box;
    EXPECT_EQ(GetRgnBox(outer, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.bottom, 5);
    HBRUSH brush = CreateSolidBrush(kBlue);
    EXPECT_TRUE(FillRgn(dc_, outer, brush));
    PixelSet expected;
    // The hole takes columns 2..3 of rows 1..2, so 30 - 4 = 26 pixels should be blue.
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            if (!(x >= 2 && x < 4 && y >= 1 && y < 3))
                expected.emplace(x, y);
        }
    }
    EXPECT_EQ(PixelsOf(Read(), kBlue), expected);
    // Left and top edges are inclusive, so (2, 1) is the hole's first pixel and (1, 1) still
    // belongs to the region.
    EXPECT_FALSE(PtInRegion(outer, 2, 1));
    EXPECT_TRUE(PtInRegion(outer, 1, 1));
    DeleteObject(brush);
    DeleteObject(outer);
    DeleteObject(hole);
}

// Two source rectangles and a combine mode, with the region kind CombineRgn should answer and the
// bounding box of the result; an empty result has the box 0, 0, 0, 0.
struct CombineCase {
    RECT a, b;
    int mode;
    int kind;
    RECT box;
    const char* why;
};

TEST_F(GdiTest, CombiningRectangularRegions)
{
    // Right and bottom edges are exclusive, so in the RGN_OR case column 4 belongs only to the
    // second rectangle: the two touch without overlapping and merge into one. In the RGN_XOR case
    // two 4 x 4 squares lose their shared 2 x 2 pixels, leaving two L shapes of 12 pixels each.
    // RGN_COPY takes the first source alone, so the empty second one does not matter.
    const CombineCase cases[] = {
        {{0, 0, 4, 4}, {0, 0, 4, 4}, RGN_DIFF, NULLREGION, {0, 0, 0, 0}, "nothing left"},
        {{0, 0, 4, 4}, {0, 2, 4, 6}, RGN_DIFF, SIMPLEREGION, {0, 0, 4, 2}, "a band cut off"},
        {{0, 0, 4, 4}, {4, 0, 8, 4}, RGN_OR, SIMPLEREGION, {0, 0, 8, 4}, "neighbours join"},
        {{0, 0, 4, 4}, {2, 2, 6, 6}, RGN_AND, SIMPLEREGION, {2, 2, 4, 4}, "overlap"},
        {{0, 0, 4, 4}, {2, 2, 6, 6}, RGN_XOR, COMPLEXREGION, {0, 0, 6, 6}, "both minus the overlap"},
        {{0, 0, 4, 4}, {9, 9, 9, 9}, RGN_COPY, SIMPLEREGION, {0, 0, 4, 4}, "copy"},
    };
    for (const CombineCase& c : cases) {
        SCOPED_TRACE(c.why);
        HRGN a = CreateRectRgnIndirect(&c.a);
        HRGN b = CreateRectRgnIndirect(&c.b);
        // CombineRgn writes into an existing region and does not create one; an empty rectangle
        // will do, as its content is replaced.
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind);
        RECT box;
        GetRgnBox(out, &box);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        for (HRGN r : {a, b, out})
            EXPECT_TRUE(DeleteObject(r));
    }
}

// A 4 x 3 memory bitmap whose pixel (x, y) is RGB(10 + x, 20 + y, 0).
class BlitTest : public GdiTest {
protected:
    // The base fixture goes first because dc_ is needed to make the memory context and the bitmap.
    // Every source pixel gets its own colour, so a copy that is shifted by one pixel cannot pass.
    void SetUp() override
    {
        GdiTest::SetUp();
        memory_ = CreateCompatibleDC(dc_);
        bitmap_ = CreateCompatibleBitmap(dc_, 4, 3);
        previous_ = SelectObject(memory_, bitmap_);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x)
                SetPixel(memory_, x, y, Source(x, y));
        }
    }
    // Undoes SetUp in reverse: the bitmap has to leave its context before it can be deleted, and
    // the base goes last because its count would report the bitmap and context as leaks.
    void TearDown() override
    {
        SelectObject(memory_, previous_);
        EXPECT_TRUE(DeleteObject(bitmap_));
        EXPECT_TRUE(DeleteDC(memory_));
        GdiTest::TearDown();
    }
    // Red runs from 10 to 13 and green from 20 to 22, so no source pixel can be mistaken for the
    // white window.
    static COLORREF Source(int x, int y) { return RGB(BYTE(10 + x), BYTE(20 + y), 0); }

    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

TEST_F(BlitTest, CopyIsClippedToSourceAndDestination)
{
    // 6 x 4 asked at (-1, 1): the source holds 4 x 3, and column -1 is off the window, so window
    // columns 0..2 of rows 1..3 get source columns 1..3 of rows 0..2.
    EXPECT_TRUE(BitBlt(dc_, -1, 1, 6, 4, memory_, 0, 0, SRCCOPY));
    const SurfacePixels s = Read();
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Window x is source x - 1 and window y is source y + 1, which the expected value
            // below inverts. Window (2, 3), for example, gets source (3, 2), the bitmap's last
            // pixel.
            const bool copied = x <= 2 && y >= 1 && y <= 3;
            EXPECT_EQ(s.At(x, y), copied ? Source(x + 1, y - 1) : kWhite) << x << "," << y;
        }
    }
}

TEST_F(BlitTest, SourceBeforeTheBitmapIsSkipped)
{
    // From x -2: the first two columns have no source; window x 7 and 8 get source x 0 and 1.
    EXPECT_TRUE(BitBlt(dc_, 5, 0, 4, 1, memory_, -2, 0, SRCCOPY));
    const SurfacePixels s = Read();
    EXPECT_EQ(s.At(5, 0), kWhite);
    EXPECT_EQ(s.At(6, 0), kWhite);
    EXPECT_EQ(s.At(7, 0), Source(0, 0));
    EXPECT_EQ(s.At(8, 0), Source(1, 0));
    // The request covers window columns 5..8, so column 9 must stay white.
    EXPECT_EQ(s.At(9, 0), kWhite);
}

TEST_F(BlitTest, BitmapReadsBackAsBottomUpDib)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a bit count of 0 this call only fills in the header, and the next one
    // relies on that header for the pixel layout, so their order matters. The image size is 4
    // pixels x 4 bytes x 3 rows = 48.
    EXPECT_NE(GetDIBits(memory_, bitmap_, 0, 3, nullptr, &info, DIB_RGB_COLORS), 0) << "header only";
    EXPECT_EQ(info.bmiHeader.biWidth, 4);
    EXPECT_EQ(info.bmiHeader.biHeight, 3);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 48u);
    // The bitmap is selected into memory_, so it is read through that context.
    std::vector<uint8_t> bits(48);
    EXPECT_EQ(GetDIBits(memory_, bitmap_, 0, 3, bits.data(), &info, DIB_RGB_COLORS), 3);
    // Stored row 0 is the picture's bottom row (y 2); each pixel blue, green, red, 0.
    const uint8_t firstPixel[4] = {0, 22, 10, 0};
    // Pixel (0, 2) is RGB(10, 22, 0), stored with blue first as 0, 22, 10.
    EXPECT_EQ(std::memcmp(bits.data(), firstPixel, 4), 0);
    const uint8_t lastPixel[4] = {0, 20, 13, 0};
    // Offset 44 is the twelfth and last pixel, 11 x 4. In bottom-up order that is (3, 0), RGB(13,
    // 20, 0).
    EXPECT_EQ(std::memcmp(bits.data() + 44, lastPixel, 4), 0);
    EXPECT_EQ(GetDIBits(dc_, bitmap_, 0, 3, bits.data(), &info, DIB_RGB_COLORS), 0)
        << "a bitmap selected elsewhere is refused";
}

TEST_F(GdiTest, IndexedDibsTakeTheNearestColourOfTheirTable)
{
    // 3 x 1: red, a dark grey, white.
    HBITMAP bitmap = CreateBitmap(3, 1, 1, 32, nullptr);
    HDC memory = CreateCompatibleDC(dc_);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    SetPixel(memory, 0, 0, kRed);
    SetPixel(memory, 1, 0, RGB(100, 100, 100));
    SetPixel(memory, 2, 0, kWhite);
    // GetDIBits is called through dc_ below and refuses a bitmap that is selected elsewhere, so it
    // is taken out here.
    SelectObject(memory, previous);
    // row0 and row1 are the first bytes of the packed row, with the leftmost pixel in the highest
    // bits. In 1 bit the indices 0, 0, 1 give 0010 0000, or 0x20. In 4 bits the indices 9, 8 give
    // 0x98, and 15 with an unused low half gives 0xF0.
    struct {
        WORD bits;
        uint8_t row0;
        uint8_t row1;
        const char* why;
    } cases[] = {
        {1, 0x20, 0, "black, black, white in the top three bits"},
        {4, 0x98, 0xF0, "red 9; grey 100 is nearest 128 (8); white 15"},
        {8, 9, 241, "in 8 bits grey 100 is the table's tenth grey (16 + 216 + 9)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // BITMAPINFO declares a single colour entry, so a raw block is used: 40 bytes of header,
        // up to 256 entries of 4 bytes that GetDIBits fills in, and 4 spare bytes.
        std::vector<uint8_t> block(40 + 4 * 256 + 4, 0);
        auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
        info->bmiHeader.biSize = 40;
        info->bmiHeader.biWidth = 3;
        info->bmiHeader.biHeight = 1;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = c.bits;
        // DIB rows are padded to 4 bytes; three pixels need 1, 2 or 3 of them at 1, 4 or 8 bits.
        uint8_t row[4] = {};
        ASSERT_EQ(GetDIBits(dc_, bitmap, 0, 1, row, info, DIB_RGB_COLORS), 1);
        EXPECT_EQ(row[0], c.row0);
        if (c.bits == 8) {
            EXPECT_EQ(row[1], c.row1);
            EXPECT_EQ(row[2], 15);
            const uint8_t grey[4] = {100, 100, 100, 0};
            // Entry 241 starts at byte 40 + 964 = 1004 and holds exactly 100, so this grey
            // survives in 8 bits, while in 4 bits it becomes 128.
            EXPECT_EQ(std::memcmp(block.data() + 40 + 4 * 241, grey, 4), 0);
        } else if (c.bits == 4) {
            EXPECT_EQ(row[1], c.row1);
        }
        const uint8_t white[4] = {255, 255, 255, 0};
        // White is the second entry of the two-colour table and entry 15 of both larger ones.
        const size_t whiteEntry = c.bits == 1 ? 1 : 15;
        EXPECT_EQ(std::memcmp(block.data() + 40 + 4 * whiteEntry, white, 4), 0);
    }
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiTest, BitmapResourceLoadsAtScreenDepthWithItsPaletteColours)
{
    const BitmapResource* picture = FxFindBitmapResource(5001);
    ASSERT_NE(picture, nullptr);
    HBITMAP bitmap = LoadBitmapResource(5001);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info;
    GetObjectA(bitmap, sizeof(info), &info);
    EXPECT_EQ(info.bmWidth, 230);
    EXPECT_EQ(info.bmHeight, 20);
    EXPECT_EQ(info.bmBitsPixel, 32);
    const SurfacePixels s = ReadSurface(bitmap);
    // The steps sample rows 0, 7 and 14 and 18 columns, 54 of the 4600 pixels.
    for (int y = 0; y < 20; y += 7) {
        for (int x = 0; x < 230; x += 13) {
            // The resource has one index byte per pixel, row by row from the top, and its palette
            // entries are 4 bytes with blue first, so bytes 2, 1, 0 are red, green, blue.
            const uint8_t* entry = picture->palette + 4 * picture->indices[y * 230 + x];
            EXPECT_EQ(s.At(x, y), RGB(entry[2], entry[1], entry[0])) << x << "," << y;
        }
    }
    EXPECT_TRUE(DeleteObject(bitmap));

    // Cleared first, so the error code checked below must come from the failing load.
    SetLastError(0);
    EXPECT_EQ(LoadBitmapResource(4999), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST_F(GdiTest, SelectingAnswersThePreviousObjectAndSelectedObjectsCannotBeDeleted)
{
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HPEN blue = CreatePen(PS_SOLID, 1, kBlue);
    // The per-kind count leaves out stock pens: it is back at 0 below while BLACK_PEN still
    // exists.
    EXPECT_EQ(GdiLiveObjectCount(OBJ_PEN), 2);
    // Each selection answers the object it displaces. Selecting blue therefore frees red for
    // deletion, while blue itself is refused until the stock pen takes its place.
    EXPECT_EQ(SelectObject(dc_, red), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc_, blue), static_cast<HGDIOBJ>(red));
    EXPECT_FALSE(DeleteObject(blue)) << "still selected";
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_EQ(SelectObject(dc_, GetStockObject(BLACK_PEN)), static_cast<HGDIOBJ>(blue));
    EXPECT_TRUE(DeleteObject(blue));
    EXPECT_FALSE(DeleteObject(blue)) << "a stale handle is refused";
    EXPECT_EQ(GdiLiveObjectCount(OBJ_PEN), 0);
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects stay";
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);

    // A bitmap lives in one memory context at a time, and never in a window's.
    HDC first = CreateCompatibleDC(dc_);
    HDC second = CreateCompatibleDC(dc_);
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    // The refused selections answer null, which differs from the displaced bitmap that a
    // successful one answers.
    EXPECT_EQ(SelectObject(dc_, bitmap), nullptr);
    EXPECT_NE(SelectObject(first, bitmap), nullptr);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_TRUE(DeleteDC(first)) << "deleting the context lets the bitmap go";
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(second));
}

TEST_F(GdiTest, MadeUpHandlesAreRefused)
{
    // The address of a local is not null, so a null check alone would not catch it. The calls
    // report the refusal in their own ways: false, null, CLR_INVALID or a surface of width 0.
    int notAnObject = 0;
    void* bogus = &notAnObject;
    EXPECT_FALSE(DeleteObject(bogus));
    EXPECT_EQ(SelectObject(dc_, bogus), nullptr);
    EXPECT_EQ(CDC::FromHandle(static_cast<HDC>(bogus)), nullptr);
    EXPECT_EQ(GetTextColor(static_cast<HDC>(bogus)), CLR_INVALID);
    EXPECT_FALSE(LineTo(static_cast<HDC>(bogus), 1, 1));
    EXPECT_EQ(ReadSurface(static_cast<HDC>(bogus)).width, 0);
}

TEST_F(GdiTest, InjectedFailuresStopCreationsAfterTheAllowedCount)
{
    // Lets one more pen be made and fails those after it, until GdiResetFailures. The limit counts
    // for pens alone.
    GdiFailCreations(OBJ_PEN, 1);
    HPEN first = CreatePen(PS_SOLID, 1, kRed);
    EXPECT_NE(first, nullptr);
    SetLastError(0);
    EXPECT_EQ(CreatePen(PS_SOLID, 1, kRed), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    HBRUSH brush = CreateSolidBrush(kRed);
    EXPECT_NE(brush, nullptr) << "other kinds are not affected";
    GdiResetFailures();
    HPEN again = CreatePen(PS_SOLID, 1, kRed);
    EXPECT_NE(again, nullptr);
    // The casts give the list a single element type; pen and brush handles side by side would not
    // let it be deduced.
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(first), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(again)})
        EXPECT_TRUE(DeleteObject(o));
}

// A size in tenths of a point, the lfHeight it should give, and the width of one character. The
// height is negative because it is a character height; a positive one would mean the whole cell.
struct PointFontCase {
    int tenths;
    LONG height;
    LONG advance;
    const char* why;
};

TEST_F(GdiTest, PointFontsAreMadeAt96DotsPerInchAndScaleTheBuiltInFont)
{
    CDC* dc = CDC::FromHandle(dc_);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(CDC::FromHandle(dc_), dc) << "one temporary wrapper per handle";
    // The height is tenths x 96 / 720, rounded: 86 gives 11.47 and so 11. The advance is height x
    // 6 / 10, cut and not rounded: 13 gives 7.8 and so 7, and 16 gives 9.6 and so 9.
    const PointFontCase cases[] = {
        {90, -12, 7, "9 pt: 12 pixels, advance 12 x 6 / 10"},
        {86, -11, 6, "8.6 pt: 11.47 pixels"},
        {75, -10, 6, "7.5 pt: exactly 10"},
        {100, -13, 7, "10 pt: 13.33 pixels"},
        {0, 0, 9, "height 0: the default 16-pixel cell"},
    };
    for (const PointFontCase& c : cases) {
        SCOPED_TRACE(c.why);
        CFont font;
        ASSERT_TRUE(font.CreatePointFont(c.tenths, "", dc));
        LOGFONTA log;
        font.GetObject(sizeof(log), &log);
        EXPECT_EQ(log.lfHeight, c.height);
        CFont* previous = dc->SelectObject(&font);
        const CSize extent = dc->GetTextExtent("Param X", 7);
        // The characters all have the same width, so the 7 of them at 9 pt take 7 x 7 = 49 pixels.
        EXPECT_EQ(extent.cx, 7 * c.advance);
        EXPECT_EQ(extent.cy, c.height == 0 ? 16 : -c.height);
        // The font is destroyed at the end of this pass, so it has to leave the context before
        // then.
        dc->SelectObject(previous);
    }
}

TEST_F(GdiTest, TextDrawsItsGlyphsInTheTextColourOverAnOpaqueCell)
{
    // A 10-pixel cell maps the glyphs one to one: 'I' is rows 1..7 of columns 1..3.
    LOGFONTA log;
    log.lfHeight = 10;
    HFONT font = CreateFontIndirectA(&log);
    HGDIOBJ previous = SelectObject(dc_, font);
    SetTextColor(dc_, kRed);
    SetBkColor(dc_, kBlue);
    // At (2, 1) the cell covers columns 2..7 and rows 1..10, which puts the glyph in columns 3..5
    // and rows 2..8. It has 11 pixels, leaving 60 - 11 = 49 blue ones.
    EXPECT_TRUE(TextOutA(dc_, 2, 1, "I", 1));
    const PixelSet glyph{{3, 2}, {4, 2}, {5, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {3, 8}, {4, 8}, {5, 8}};
    SurfacePixels s = Read();
    EXPECT_EQ(PixelsOf(s, kRed), glyph);
    EXPECT_EQ(PixelsOf(s, kBlue).size(), 6u * 10u - glyph.size()) << "the 6 x 10 cell is filled";

    // Transparent, baseline-aligned at the current position, which advances by the width.
    RECT all{0, 0, 16, 12};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The blue background colour stays set; it is the transparent mode that keeps it from being
    // painted.
    SetBkMode(dc_, TRANSPARENT);
    SetTextAlign(dc_, TA_BASELINE | TA_UPDATECP);
    MoveToEx(dc_, 2, 9, nullptr);
    // The call starts at (2, 9) and not at its own 0, 0. The ascent of 8 puts the cell's top at 9
    // - 8 = 1, and the advance of 6 moves x from 2 to 8.
    EXPECT_TRUE(TextOutA(dc_, 0, 0, "I", 1));
    s = Read();
    EXPECT_EQ(PixelsOf(s, kRed), glyph) << "baseline 9 puts the cell's top at 1";
    EXPECT_EQ(PixelsOf(s, kBlue).size(), 0u);
    POINT p;
    GetCurrentPositionEx(dc_, &p);
    EXPECT_EQ(p.x, 8);
    EXPECT_EQ(p.y, 9);
    SelectObject(dc_, previous);
    EXPECT_TRUE(DeleteObject(font));
}

struct AlignCase {
    UINT align;
    int x, y;
    int cellLeft, cellTop;  // where the 6 x 10 cell lands
    LONG nextX;             // the current position afterwards (starting at x)
    const char* why;
};

TEST_F(GdiTest, TextAlignmentPlacesTheCellAroundTheReferencePoint)
{
    LOGFONTA log;
    log.lfHeight = 10;  // advance 6, ascent 8
    HFONT font = CreateFontIndirectA(&log);
    HGDIOBJ previous = SelectObject(dc_, font);
    SetTextColor(dc_, kRed);
    SetBkMode(dc_, TRANSPARENT);
    // The cell's left edge is x, x - 6 for right and x - 3 for centred alignment: 12 - 6 and 9 - 3
    // both give 6. Its top is y, y - 10 for bottom and y - 8 for baseline: 11 - 10 and 9 - 8 both
    // give 1.
    const AlignCase cases[] = {
        {TA_LEFT | TA_TOP, 4, 1, 4, 1, 4, "top-left"},
        {TA_RIGHT | TA_TOP, 12, 1, 6, 1, 12, "right edge at x"},
        {TA_CENTER | TA_BOTTOM, 9, 11, 6, 1, 9, "centred, bottom at y"},
        {TA_LEFT | TA_BASELINE | TA_UPDATECP, 4, 9, 4, 1, 10, "from the position, which moves right"},
        {TA_RIGHT | TA_BASELINE | TA_UPDATECP, 12, 9, 6, 1, 6, "from the position, which moves left"},
        {TA_CENTER | TA_TOP | TA_UPDATECP, 9, 1, 6, 1, 9, "centred on the position, which stays"},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.why);
        RECT all{0, 0, 16, 12};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetTextAlign(dc_, c.align);
        MoveToEx(dc_, c.x, c.y, nullptr);
        // With TA_UPDATECP the arguments are ignored.
        const bool fromPosition = (c.align & TA_UPDATECP) != 0;
        EXPECT_TRUE(TextOutA(dc_, fromPosition ? 0 : c.x, fromPosition ? 0 : c.y, "I", 1));
        PixelSet glyph;
        // The letter is a bar of three pixels at rows 1 and 7 of the cell, joined by a stem in
        // column 2.
        for (int x = 1; x <= 3; ++x)
            glyph.insert({{c.cellLeft + x, c.cellTop + 1}, {c.cellLeft + x, c.cellTop + 7}});
        for (int y = 2; y <= 6; ++y)
            glyph.insert({c.cellLeft + 2, c.cellTop + y});
        const PixelSet drawn = PixelsOf(Read(), kRed);
        EXPECT_EQ(drawn, glyph) << Show(drawn);
        POINT p;
        GetCurrentPositionEx(dc_, &p);
        EXPECT_EQ(p.x, c.nextX);
    }
    SetTextAlign(dc_, TA_TOP);
    SelectObject(dc_, previous);
    EXPECT_TRUE(DeleteObject(font));
}

TEST_F(GdiTest, ContextOfADestroyedWindowDrawsNowhere)
{
    HWND other = CreateSurfaceWindow(4, 4);
    HDC dc = GetDC(other);
    ASSERT_NE(dc, nullptr);
    // The window goes while its context is still held. The handle stays valid: drawing succeeds
    // without effect and reading reports failure. It still has to be released, or the count in
    // TearDown would be off by one.
    EXPECT_TRUE(DestroySurfaceWindow(other));
    EXPECT_TRUE(LineTo(dc, 3, 3));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(ReadSurface(dc).width, 0);
    EXPECT_EQ(ReleaseDC(other, dc), 1);
}

TEST_F(GdiTest, WrappersDeleteWhatTheyHoldAndNotWhatTheyBorrow)
{
    {
        CPen pen;
        ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, kRed));
        CBrush brush(kGreen);
        CRgn region;
        ASSERT_TRUE(region.CreateRectRgn(0, 0, 2, 2));
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(5055));
        CDC memory;
        // A null argument asks for a context compatible with the screen.
        ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
        CBitmap* old = memory.SelectObject(&bitmap);
        ASSERT_NE(old, nullptr);
        // The bitmap's wrapper can delete it only once it is out of the memory context, so the
        // original bitmap goes back in before the scope ends.
        memory.SelectObject(old);
        EXPECT_EQ(GdiLiveObjectCount(0), baseline_ + 1 + 5) << "window DC plus five";
        EXPECT_EQ(CPen::FromHandle(pen), CPen::FromHandle(pen));
    }
    EXPECT_EQ(GdiLiveObjectCount(0), baseline_ + 1);
    // This wrapper only borrows the handle, so the fixture can still release dc_ afterwards.
    CDC* borrowed = CDC::FromHandle(dc_);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(borrowed->GetSafeHdc(), dc_);
}

}  // namespace
