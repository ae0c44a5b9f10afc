/*
 * Draws pictures in plain code, pixel by pixel, and derives new ones by blurring, tinting or
 * tiling. The functions that draw a scene from nothing size the pixel buffer first and then paint
 * from back to front, so what is drawn later covers what came earlier. Text takes one path: a
 * character is looked up in a dot font and each set dot becomes a filled square, clipped to the
 * picture. The arithmetic is in integers and the noise comes from a seeded hash, so the same call
 * gives the same pixels every time. No state is kept between calls.
 */
#include "sample_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace {

// Five-by-seven block letters, digits and a few signs: seven rows of five bits each, bit 4 the
// left column. The sample's letters and the labels of contact sheets are drawn with them.
struct Glyph {
    char c;
    uint8_t rows[7];
};
// A row reads as its binary digits: 0x0E is 01110, so the top of the A sets the three middle
// columns. The table needs no order, since the lookup scans it, but letters must be entered in
// upper case.
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x1F}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
};

// Returns null for a character the table lacks, a space among them; DrawText turns that into a
// blank.
const Glyph* FindGlyph(char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c)
            return &g;
    return nullptr;
}

// right and bottom are exclusive. The limits are clipped to the picture, so a rectangle partly or
// wholly outside is cut or ignored, and one with right <= left paints nothing. Pixels are
// replaced, not blended, whatever the colour's alpha.
void FillRect(HostImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom, ArgbPixel colour)
{
    for (int32_t y = std::max(top, 0); y < std::min(bottom, image.height); ++y)
        for (int32_t x = std::max(left, 0); x < std::min(right, image.width); ++x)
            image.At(x, y) = colour;
}

}  // namespace

// Paints plate, letters, discs and bar in that order. The ground starts transparent and stays so
// in the 40-pixel margin around the plate.
HostImage MakeSamplePicture()
{
    HostImage image;
    image.width = kSampleWidth;
    image.height = kSampleHeight;
    image.pixels.assign(static_cast<size_t>(kSampleWidth) * kSampleHeight, ArgbPixel(0, 0, 0, 0));

    // A dark, slightly graded plate behind everything, half transparent at its rim.
    for (int32_t y = 40; y < kSampleHeight - 40; ++y) {
        for (int32_t x = 40; x < kSampleWidth - 40; ++x) {
            // The outer 8 pixels of the plate are the rim. The shade runs from 22 in row 40 to 57
            // in row 679, with blue 10 higher.
            const bool rim = x < 48 || y < 48 || x >= kSampleWidth - 48 || y >= kSampleHeight - 48;
            const auto shade = static_cast<uint8_t>(20 + (y * 40) / kSampleHeight);
            image.At(x, y) = ArgbPixel(rim ? 128 : 255, shade, shade, static_cast<uint8_t>(shade + 10));
        }
    }

    // The block letters, each in its own colour.
    const ArgbPixel colours[7] = {ArgbPixel(255, 230, 60, 50),  ArgbPixel(255, 240, 170, 40),
                                  ArgbPixel(255, 90, 200, 80),  ArgbPixel(255, 60, 170, 230),
                                  ArgbPixel(255, 120, 90, 230), ArgbPixel(255, 220, 220, 220),
                                  ArgbPixel(255, 230, 100, 190)};
    const int32_t cell = 24, letterWidth = 5 * cell, gap = 36;
    // Seven letters of 120 pixels and six gaps of 36 make 1056, so the word starts at (1280 -
    // 1056) / 2 = 112. Each letter gets a call of its own because the gap is wider than the font's
    // one-dot spacing.
    const int32_t total = 7 * letterWidth + 6 * gap;
    const int32_t left0 = (kSampleWidth - total) / 2, top0 = 150;
    const char word[] = "SHIMMER";
    for (int32_t g = 0; g < 7; ++g)
        DrawText(image, left0 + g * (letterWidth + gap), top0, cell, std::string(1, word[g]), colours[g]);

    // A row of discs and a bar under the letters.
    for (int32_t d = 0; d < 6; ++d) {
        // The discs span columns 190 to 1090 and rows 470 to 570. They are set through At without
        // FillRect's clipping, so a moved or larger disc must still fit the picture.
        const int32_t cx = 240 + d * 160, cy = 520, r = 50;
        for (int32_t y = cy - r; y <= cy + r; ++y)
            for (int32_t x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    image.At(x, y) = ArgbPixel(255, static_cast<uint8_t>(40 * d + 30), 140,
                                               static_cast<uint8_t>(230 - 35 * d));
    }
    FillRect(image, 160, 610, kSampleWidth - 160, 630, ArgbPixel(255, 250, 250, 250));
    return image;
}

namespace {

// One box-blurred line of count pixels, step apart, into out (count entries).
void BlurLine(const ArgbPixel* first, int32_t count, int32_t step, int32_t radius, ArgbPixel* out)
{
    // The four sums cover the span pixels centred on i and are updated as i moves, so the cost per
    // pixel does not grow with the radius.
    const int32_t span = 2 * radius + 1;
    // An index beyond the line takes its end pixel, which keeps the window full at the edges.
    // count must be at least 1, or the clamp has no valid range.
    auto at = [&](int32_t i) -> const ArgbPixel& {
        return first[static_cast<std::ptrdiff_t>(std::clamp(i, 0, count - 1)) * step];
    };
    int32_t a = 0, r = 0, g = 0, b = 0;
    // The window around pixel 0. With radius 1 and values 0, 30, 60 the sum starts at 0 + 0 + 30
    // and gives 10; the next sums are 90 and 150, giving 30 and 50.
    for (int32_t i = -radius; i <= radius; ++i) {
        const ArgbPixel& p = at(i);
        a += p.alpha;
        r += p.red;
        g += p.green;
        b += p.blue;
    }
    auto average = [span](int32_t sum) { return static_cast<uint8_t>((sum + span / 2) / span); };
    for (int32_t i = 0; i < count; ++i) {
        out[i] = ArgbPixel(average(a), average(r), average(g), average(b));
        // out must not overlap the source line: pixels behind i are read again here, after their
        // averages have been written.
        const ArgbPixel& leaving = at(i - radius);
        const ArgbPixel& entering = at(i + radius + 1);
        a += entering.alpha - leaving.alpha;
        r += entering.red - leaving.red;
        g += entering.green - leaving.green;
        b += entering.blue - leaving.blue;
    }
}

}  // namespace

HostImage BlurImage(const HostImage& image, int32_t radius)
{
    // An empty picture must leave here, as BlurLine needs at least one pixel.
    if (radius <= 0 || image.width <= 0 || image.height <= 0)
        return image;
    HostImage rows = image;
    // Across first, from image into rows, then down from rows into blurred; a separate target for
    // each pass keeps blurred values out of the sums. Both passes rely on the pixels lying row
    // after row without padding.
    for (int32_t y = 0; y < image.height; ++y)
        BlurLine(&image.At(0, y), image.width, 1, radius, &rows.At(0, y));
    HostImage blurred = rows;
    std::vector<ArgbPixel> column(static_cast<size_t>(image.height));
    for (int32_t x = 0; x < image.width; ++x) {
        // A step of image.width walks down one column. BlurLine writes its output contiguously, so
        // the result is gathered in column and then copied into place.
        BlurLine(&rows.At(x, 0), image.height, image.width, radius, column.data());
        for (int32_t y = 0; y < image.height; ++y)
            blurred.At(x, y) = column[static_cast<size_t>(y)];
    }
    return blurred;
}

HostImage TintImage(const HostImage& image, ArgbPixel tint)
{
    HostImage tinted = image;
    // Adding 127 rounds to nearest: 200 x 128 gives (25600 + 127) / 255 = 100. A tint of 255
    // leaves the channel as it is, and 0 clears it.
    auto scale = [](uint8_t c, uint8_t t) { return static_cast<uint8_t>((c * t + 127) / 255); };
    for (ArgbPixel& p : tinted.pixels)
        p = ArgbPixel(p.alpha, scale(p.red, tint.red), scale(p.green, tint.green), scale(p.blue, tint.blue));
    return tinted;
}

HostImage MakeGradientPicture(ArgbPixel from, ArgbPixel to)
{
    HostImage image;
    image.width = kSampleWidth;
    image.height = kSampleHeight;
    image.pixels.resize(static_cast<size_t>(kSampleWidth) * kSampleHeight);
    // Dividing by the last row's index, 719, makes row 0 exactly from and the last row exactly to.
    const int32_t span = kSampleHeight - 1;
    auto ramp = [span](int32_t a, int32_t b, int32_t y) {
        // a + (b - a) y / span rounded to nearest, halves away from zero.
        const int32_t d = (b - a) * y;
        // Integer division cuts towards zero, so a falling ramp is negated, rounded as a positive
        // number and negated back. From 255 to 0 at row 360, d is -91800, the step is -128 and the
        // result 127.
        return static_cast<uint8_t>(a + (d >= 0 ? (2 * d + span) / (2 * span) : -((-2 * d + span) / (2 * span))));
    };
    for (int32_t y = 0; y < kSampleHeight; ++y) {
        const ArgbPixel c(255, ramp(from.red, to.red, y), ramp(from.green, to.green, y), ramp(from.blue, to.blue, y));
        for (int32_t x = 0; x < kSampleWidth; ++x)
            image.At(x, y) = c;
    }
    return image;
}

// The position comes from the index in the text, so a character without a glyph still takes its 6
// x scale columns. The text is read byte by byte, so a character of several bytes leaves as many
// blanks. Dots beyond the image are clipped by FillRect.
void DrawText(HostImage& image, int32_t left, int32_t top, int32_t scale, const std::string& text, ArgbPixel colour)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = FindGlyph(text[i]);
        if (glyph == nullptr)
            continue;  // a blank
        const int32_t x0 = left + static_cast<int32_t>(i) * kGlyphAdvance * scale;
        for (int32_t row = 0; row < 7; ++row)
            for (int32_t col = 0; col < 5; ++col)
                if ((glyph->rows[row] >> (4 - col)) & 1)
                    FillRect(image, x0 + col * scale, top + row * scale, x0 + (col + 1) * scale,
                             top + (row + 1) * scale, colour);
    }
}

namespace {

// a + (b - a) x k / 256 for each colour channel, alpha 255: k 0 gives a, 256 gives b.
ArgbPixel Mix(ArgbPixel a, ArgbPixel b, int32_t k)
{
    // k must stay within 0..256, or the result can leave the byte range. Halfway from 22 to 250, k
    // 128 adds 228 x 128 / 256 = 114 and gives 136.
    auto channel = [k](int32_t x, int32_t y) { return static_cast<uint8_t>(x + (((y - x) * k) >> 8)); };
    return ArgbPixel(255, channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue));
}

// A well-mixed 32-bit hash of two integers and a seed.
uint32_t Hash(int32_t a, int32_t b, uint32_t seed)
{
    // The unsigned arithmetic wraps by definition, also for negative a or b. Changing a constant
    // here moves the hills, clouds, trees and grass of the scene.
    uint32_t h = seed ^ (static_cast<uint32_t>(a) * 0x9E3779B1u) ^ (static_cast<uint32_t>(b) * 0x85EBCA77u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Smooth 1-D value noise, 0..255: random levels every period pixels, joined by a smoothstep.
int32_t Noise(int32_t x, int32_t period, uint32_t seed)
{
    // t is the place within the cell, 0..255. x must not be negative, or t would be too; period
    // must be at least 1. Neighbouring cells share the level at their border, so the curve has no
    // jumps there.
    const int32_t cell = x / period, t = (x % period) * 256 / period;
    const int32_t a = static_cast<int32_t>(Hash(cell, 0, seed) & 255), b = static_cast<int32_t>(Hash(cell + 1, 0, seed) & 255);
    const int32_t s = (t * t * (768 - 2 * t)) >> 16;  // 3t^2 - 2t^3, 0..256
    return a + (((b - a) * s) >> 8);
}

// The top of a ridge of hills at column x: base less up to amp pixels of two octaves of noise.
int32_t Ridge(int32_t x, int32_t base, int32_t amp, int32_t period, uint32_t seed)
{
    // The coarse noise counts twice and the one with a third of the period once, so n stays within
    // 0..255 and the ridge between base - amp and base. Since y grows downwards, more noise means
    // a higher hill. period must be at least 3.
    const int32_t n = (2 * Noise(x, period, seed) + Noise(x, period / 3, seed + 7)) / 3;
    return base - amp * n / 255;
}

}  // namespace

// Paints sky, clouds and sun, then the hills from far to near, and the title last. The sky loop
// sets every pixel, so the buffer needs no fill colour.
HostImage MakeScenePicture()
{
    HostImage image;
    image.width = kSampleWidth;
    image.height = kSampleHeight;
    image.pixels.resize(static_cast<size_t>(kSampleWidth) * kSampleHeight);
    const int32_t horizon = 440;
    const ArgbPixel skyTop(255, 22, 46, 112), skyLow(255, 250, 178, 120);
    const ArgbPixel sunCore(255, 255, 246, 220), sunGlow(255, 255, 214, 150), cloud(255, 255, 226, 214);
    const int32_t sunX = 900, sunY = 330, sunR = 56, glowR = 4 * sunR;

    // Sky: a ramp from deep blue to the warm horizon, two soft streaks of cloud and the sun's glow.
    for (int32_t y = 0; y < kSampleHeight; ++y) {
        // The weight is 0 in the top row, 128 in row 220 and 256 from the horizon down.
        const ArgbPixel sky = Mix(skyTop, skyLow, std::min(y, horizon) * 256 / horizon);
        for (int32_t x = 0; x < kSampleWidth; ++x) {
            ArgbPixel c = sky;
            for (const int32_t streak : {170, 250}) {
                const int32_t half = 26, dy = std::abs(y - streak);
                if (dy < half) {
                    // Only noise above 110 shows, which breaks the streak into patches. In the
                    // streak's middle row the strongest noise, 255, leaves n = 145 and a weight of
                    // 128, so cloud covers at most half of the sky colour.
                    const int32_t n = std::max(0, Noise(x + 3 * streak, 150, 11u + static_cast<uint32_t>(streak)) - 110);
                    c = Mix(c, cloud, (half - dy) * n * 256 / (half * 145 * 2));
                }
            }
            const int32_t dx = x - sunX, dy = y - sunY, d2 = dx * dx + dy * dy;
            if (d2 < glowR * glowR) {
                // k is 0 at the glow's rim and reaches 256 at the sun's radius; the cap holds it
                // there inside the disc. Squaring makes the glow fade gently, and the factor 3 / 4
                // limits its weight to 192 of 256.
                const int32_t k = (glowR * glowR - d2) * 256 / (glowR * glowR - sunR * sunR);
                c = Mix(c, sunGlow, std::min(k, 256) * std::min(k, 256) * 3 / (4 * 256));
            }
            // The sun's edge is blended over two pixels, using squared distances to avoid a root.
            // At the nominal radius, d2 is 3136 and the weight (3249 - 3136) x 256 / 224 = 129,
            // about half.
            const int32_t inner = (sunR - 1) * (sunR - 1), outer = (sunR + 1) * (sunR + 1);
            if (d2 <= inner)
                c = sunCore;
            else if (d2 < outer)
                c = Mix(c, sunCore, (outer - d2) * 256 / (outer - inner));
            image.At(x, y) = c;
        }
    }

    // Three ridges of hills, far to near: hazy blue, green, dark green with grass; each lighter at
    // its crest and darker below it.
    struct Hill { int32_t base, amp, period; uint32_t seed; ArgbPixel top, low; int32_t grain; };
    const Hill hills[] = {
        {470, 130, 300, 3u, ArgbPixel(255, 128, 120, 160), ArgbPixel(255, 84, 88, 132), 0},
        {565, 120, 220, 5u, ArgbPixel(255, 84, 136, 76), ArgbPixel(255, 44, 86, 54), 0},
        {655, 70, 400, 9u, ArgbPixel(255, 62, 112, 46), ArgbPixel(255, 30, 62, 30), 10},
    };
    for (const Hill& h : hills) {
        for (int32_t x = 0; x < kSampleWidth; ++x) {
            const int32_t crest = Ridge(x, h.base, h.amp, h.period, h.seed);
            for (int32_t y = std::max(crest, 0); y < kSampleHeight; ++y) {
                // The colour darkens over the first 120 pixels below the crest and then stays at
                // low.
                ArgbPixel c = Mix(h.top, h.low, std::min(y - crest, 120) * 256 / 120);
                if (h.grain > 0) {
                    // A grain of 10 shifts all three channels by the same -5..4, so the brightness
                    // varies and the hue hardly does. The test above also keeps a grain of 0 out
                    // of the modulo.
                    const int32_t g = static_cast<int32_t>(Hash(x, y, 21u) % static_cast<uint32_t>(h.grain)) - h.grain / 2;
                    c = ArgbPixel(255, static_cast<uint8_t>(std::clamp(c.red + g, 0, 255)),
                                  static_cast<uint8_t>(std::clamp(c.green + g, 0, 255)),
                                  static_cast<uint8_t>(std::clamp(c.blue + g, 0, 255)));
                }
                image.At(x, y) = c;
            }
        }
        // Fir trees stand on the middle ridge.
        if (h.seed == 5u) {
            for (const int32_t tx : {118, 160, 196, 236, 1030, 1074, 1112, 1150}) {
                const int32_t height = 60 + static_cast<int32_t>(Hash(tx, 1, 31u) % 40u), half = height / 4;
                // The same Ridge arguments as for the hill give the same crest; the foot sits 10
                // pixels below it so that no tree floats. Drawn inside the hill loop, the trees
                // can still be covered by the nearest ridge.
                const int32_t foot = Ridge(tx, h.base, h.amp, h.period, h.seed) + 10, top = foot - height;
                for (int32_t y = top; y < foot; ++y) {
                    const int32_t w = half * (y - top) / height;
                    FillRect(image, tx - w, y, tx + w + 1, y + 1, ArgbPixel(255, 24, 50, 34));
                }
            }
        }
    }

    // The title over the sky, with a shadow.
    const int32_t cell = 14;
    // The shadow goes first, 4 pixels right and down, so that the light letters cover it.
    DrawText(image, 94, 84, cell, "SHIMMER", ArgbPixel(255, 16, 22, 48));
    DrawText(image, 90, 80, cell, "SHIMMER", ArgbPixel(255, 250, 244, 226));
    return image;
}

HostImage MakeContactSheet(const std::vector<HostImage>& tiles, const std::vector<std::string>& labels,
                           int32_t columns)
{
    // A label strip is 22 pixels high: 5 above the text, 14 for seven dots at scale 2, and 3
    // below.
    constexpr int32_t kGap = 6, kLabelScale = 2, kLabelHeight = 7 * kLabelScale + 8, kChecker = 8;
    const ArgbPixel ground(255, 40, 40, 44), ink(255, 236, 236, 236);
    // Every cell gets the size of the largest width and height; a smaller tile sits at its cell's
    // top left.
    int32_t tileWidth = 0, tileHeight = 0;
    for (const HostImage& t : tiles) {
        tileWidth = std::max(tileWidth, t.width);
        tileHeight = std::max(tileHeight, t.height);
    }
    const int32_t count = static_cast<int32_t>(tiles.size());
    // Without tiles this gives one column and no rows, which avoids a division by zero. Five tiles
    // in three columns take (5 + 2) / 3 = 2 rows.
    columns = std::clamp(columns, 1, std::max(count, 1));
    const int32_t rows = (count + columns - 1) / columns;
    const bool labelled = std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return !l.empty(); });
    const int32_t cellHeight = tileHeight + (labelled ? kLabelHeight : 0);
    HostImage sheet;
    // A gap precedes the first cell and follows each one: three tiles 100 wide make 6 + 3 x 106 =
    // 324.
    sheet.width = kGap + columns * (tileWidth + kGap);
    sheet.height = kGap + rows * (cellHeight + kGap);
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, ground);
    for (int32_t i = 0; i < count; ++i) {
        const HostImage& t = tiles[static_cast<size_t>(i)];
        const int32_t left = kGap + (i % columns) * (tileWidth + kGap), top = kGap + (i / columns) * (cellHeight + kGap);
        // Over a grey checkerboard, so that what a tile leaves transparent shows as such.
        for (int32_t y = 0; y < t.height; ++y) {
            for (int32_t x = 0; x < t.width; ++x) {
                const ArgbPixel p = t.At(x, y);
                const uint8_t check = ((x / kChecker + y / kChecker) & 1) != 0 ? 150 : 200;
                // The colours are taken as not multiplied by alpha. Alpha 0 gives the check and
                // 255 the tile's colour; 255 at alpha 128 over 200 gives 228.
                auto over = [a = p.alpha, check](uint8_t c) {
                    return static_cast<uint8_t>((c * a + check * (255 - a) + 127) / 255);
                };
                sheet.At(left + x, top + y) = ArgbPixel(255, over(p.red), over(p.green), over(p.blue));
            }
        }
        // labels may be shorter than tiles; the tiles left over go without.
        if (static_cast<size_t>(i) < labels.size()) {
            const std::string& label = labels[static_cast<size_t>(i)];
            // The blank column after the last letter is left out of the centring: two letters
            // measure 2 x 12 - 2 = 22. A label wider than the tile starts at the tile's left edge.
            const int32_t textWidth = static_cast<int32_t>(label.size()) * kGlyphAdvance * kLabelScale - kLabelScale;
            DrawText(sheet, left + std::max((tileWidth - textWidth) / 2, 0), top + tileHeight + 5, kLabelScale, label, ink);
        }
    }
    return sheet;
}
