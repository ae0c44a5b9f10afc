// The two banner pictures, drawn by code: a horizontal colour band with a light top edge and a
// dark bottom edge, and the banner's word in 5 x 7 block letters at twice their size, with a
// one-pixel shadow.
#include "resources/banner_bitmaps.h"

#include <array>
#include <cstring>

#include "module_resources.h"

namespace {

constexpr int kBandColours = 128;   // palette 0..127: the band, left to right
constexpr uint8_t kEdgeLight = 250;
constexpr uint8_t kEdgeDark = 251;
constexpr uint8_t kShadow = 254;
constexpr uint8_t kLetter = 255;

struct Glyph {
    char c;
    uint8_t rows[7];  // 5 bits per row, bit 4 the left column
};

constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
};

const Glyph* FindGlyph(char c)
{
    for (const Glyph& g : kGlyphs) {
        if (g.c == c)
            return &g;
    }
    return nullptr;
}

struct Banner {
    std::array<uint8_t, 256 * 4> palette{};
    std::array<uint8_t, kBannerWidth * kBannerHeight> indices{};
    BitmapResource resource{};
};

// Band colours run from (r0, g0, b0) at the left to (r1, g1, b1) at the right.
void FillPalette(Banner& b, const int from[3], const int to[3])
{
    for (int i = 0; i < kBandColours; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
            const int v = from[ch] + (to[ch] - from[ch]) * i / (kBandColours - 1);
            b.palette[4 * i + (2 - ch)] = static_cast<uint8_t>(v);  // stored blue, green, red, 0
        }
    }
    const auto set = [&b](int index, int r, int g, int bl) {
        b.palette[4 * index + 0] = static_cast<uint8_t>(bl);
        b.palette[4 * index + 1] = static_cast<uint8_t>(g);
        b.palette[4 * index + 2] = static_cast<uint8_t>(r);
    };
    set(kEdgeLight, 200, 220, 235);
    set(kEdgeDark, 10, 12, 30);
    set(kShadow, 0, 0, 0);
    set(kLetter, 255, 255, 255);
}

void Draw(Banner& b, uint16_t id, const char* word, const int from[3], const int to[3])
{
    FillPalette(b, from, to);
    for (int y = 0; y < kBannerHeight; ++y) {
        for (int x = 0; x < kBannerWidth; ++x) {
            uint8_t index = static_cast<uint8_t>(x * (kBandColours - 1) / (kBannerWidth - 1));
            if (y == 0)
                index = kEdgeLight;
            else if (y == kBannerHeight - 1)
                index = kEdgeDark;
            b.indices[y * kBannerWidth + x] = index;
        }
    }
    // Letters 10 x 14 with 2 pixels between them, 3 rows from the top, 8 columns from the left.
    const auto plot = [&b](int x, int y, uint8_t index) {
        if (x >= 0 && x < kBannerWidth && y >= 1 && y < kBannerHeight - 1)
            b.indices[y * kBannerWidth + x] = index;
    };
    for (int pass = 0; pass < 2; ++pass) {
        const int offset = pass == 0 ? 1 : 0;  // the shadow first, one pixel down and right
        const uint8_t index = pass == 0 ? kShadow : kLetter;
        int left = 8;
        for (const char* c = word; *c; ++c, left += 12) {
            const Glyph* g = FindGlyph(*c);
            if (!g)
                continue;
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (!(g->rows[row] & (0x10 >> col)))
                        continue;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            plot(left + 2 * col + dx + offset, 3 + 2 * row + dy + offset, index);
                }
            }
        }
    }
    b.resource = BitmapResource{id, kBannerWidth, kBannerHeight, 8, 256, b.palette.data(), b.indices.data()};
}

// Drawn once, in place: the resource record points into the banner's own arrays.
const Banner& TitleBanner()
{
    static Banner banner;
    static const bool drawn = [] {
        const int from[3] = {24, 20, 70};
        const int to[3] = {40, 150, 190};
        Draw(banner, kTitleBannerBitmapId, "SHIMMERBAR", from, to);
        return true;
    }();
    (void)drawn;
    return banner;
}

const Banner& SelectionBanner()
{
    static Banner banner;
    static const bool drawn = [] {
        const int from[3] = {60, 20, 40};
        const int to[3] = {190, 120, 40};
        Draw(banner, kSelectionBannerBitmapId, "SELECTRIX", from, to);
        return true;
    }();
    (void)drawn;
    return banner;
}

}  // namespace

const BitmapResource* ModuleBitmap(uint16_t id)
{
    if (id == kTitleBannerBitmapId)
        return &TitleBanner().resource;
    if (id == kSelectionBannerBitmapId)
        return &SelectionBanner().resource;
    return nullptr;
}
