// Whole frames of the band light with masks and a gel or matte layer, checked against a plain
// model: the weights of the selection mask ("Make Mask From", its levels, "Invert Mask") and of
// the region of interest are worked out pixel by pixel from the settings, the gel layer is sampled
// by hand, and every pixel of the render through the entry function must match byte for byte.
// The light itself is the plain band light model of band_light_model.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "composite/hsl_color.h"
#include "host/effect_base.h"
#include "image/pixel.h"
#include "module_host.h"
#include "param_values.h"
#include "band_light_model.h"
#include "support/effect_rig.h"

namespace {

using namespace band_light_model;

// The settings of one frame: the light's, and the masks', gel's and edge light's.
struct Scene : LightScene {
    // Selection mask.
    int32_t maskFrom = 0;  // "Make Mask From" item, 0-based
    double blackLevel = 0, whiteLevel = 255;
    // Only RGB Diff reads this colour, and only its red, green and blue; the alpha is not
    // compared.
    ArgbPixel maskColor = ArgbPixel(255, 0, 0, 0);
    bool invertMask = false;
    bool maskLayer = false;  // measure the "Mask Layer" instead of the input
    // Region of interest, corners in pixels of the layer.
    int32_t region = 4;  // "Region of Interest" item, 0-based (4: All)
    // Corner values are positions on the 23 x 17 test grid at both resolutions, so a scene's
    // corners stay the same when downsample is 2.
    double regionLeft = 0, regionTop = 0, regionRight = 23, regionBottom = 17;
    double regionBlend = 0;
    // Gel or matte.
    int32_t gel = 0;  // "Gel/Matte" item, 0-based
    // Edge light ("Edge Pre Blur" stays 0).
    double edgeIntensity = 0;
    int32_t edgesFrom = 0;  // "Edges from" item, 0-based
    double edgeThreshold = 0;
    double edgePostBlur = 0;
    bool viewEdgesOnly = false;
};

// ---------------------------------------------------------------------------------------------
// The masks, as weight planes of the layer (0..256 per pixel, row by row).

const char* const kMaskNames[13] = {"None",     "Luma",      "Red",      "Green",       "Blue",
                                    "Alpha",    "Saturation", "Hue",     "Lightness",   "RGB Diff",
                                    "HSL Diff", "Chroma Diff", "Hue Diff"};
// The order carries meaning in RegionWeights: odd items are the outside choices, items 2 and 3 are
// the ovals, and 4 switches the region off. Render also sends the names by this index.
const char* const kRegionNames[5] = {"Inside Rectangle", "Outside Rectangle", "Inside Oval", "Outside Oval", "All"};
const char* const kGelNames[5] = {"None", "Gel", "Matte", "Luma Gel", "Luma Matte"};
const char* const kEdgeNames[5] = {"Alpha", "Luma", "Red", "Green", "Blue"};

using Plane = std::vector<int32_t>;

// Widens one operand so that the whole expression runs in long double and is rounded once, by the
// F32 or Trunc around it. Rounding earlier can move a 24.8 or 16.16 value by one unit, which a
// byte-for-byte comparison would show.
template <class T>
long double LD_(T v)
{
    return static_cast<long double>(v);
}

// 256 is full weight: multiplying by it and shifting right by 8 leaves an intensity unchanged,
// while 255 would not.
Plane Constant(int32_t w) { return Plane(static_cast<size_t>(kWidth) * kHeight, w); }

// The selection mask of "Make Mask From" Luma, Red, Alpha or RGB Diff over the given picture.
Plane SelectionWeights(const Scene& s, const HostImage& source)
{
    if (s.maskFrom == 0)
        return Constant(256);
    // The two levels become a window low..high with a ramp of width soft. Black at or below white
    // keeps values from black upwards; black above white keeps values up to black. With 50 and 200
    // the weight rises from 0 at 50 to 256 at 200.
    float black = Slider(s.blackLevel), white = Slider(s.whiteLevel);
    // Inverting is only this swap, which turns the rising window into the falling one. With 50 and
    // 200 it gives high 200 and soft 150: full weight up to 50, none from 200. Equal levels give
    // the same mask with or without it.
    if (s.invertMask)
        std::swap(black, white);
    // Stands for the open end of the window. It lies far beyond any channel value, so that side
    // never cuts a pixel off.
    const float kOpen = F32(std::sqrt(8388608.0) * 0.5);  // 1448.15466
    float low, high, soft;
    if (black <= white) {
        low = black;
        high = kOpen;
        soft = F32(LD_(white) - black);
    } else {
        low = -kOpen;
        high = black;
        soft = F32(LD_(black) - white);
    }
    const int32_t kind = s.maskFrom;  // items 1 to 9 are the kinds of the same number
    // The levels are tripled for RGB Diff but the softness is not: black 10 and white 160 give low
    // 30 and soft 150, so full weight begins at 180 and not at 480.
    if (kind == 9) {
        low = F32(low * 3.0);
        high = F32(high * 3.0);
    }
    // The fraction is dropped, so levels less than one apart, such as 30.5 and 31.25, give 0 and
    // take the hard test. That test also keeps the ramps below from dividing by zero.
    const int32_t softness = Trunc(soft);
    const int32_t lo = Trunc(low), hi = Trunc(high), mid = (lo + hi) / 2;
    // False for each falling window, whose low is about -1448, and also for levels 0 and 0, where
    // softness + low is exactly 0. In that last case only the high end is tested, so every pixel
    // is chosen.
    const bool within = softness + LD_(low) > 0.0L;  // else at or below the high level
    // The full flag matters only to luma: the factors 77, 150 and 29 add up to 256, so the
    // unshifted sum runs from 0 to 65280 and keeps the fraction that the shifted 0..255 value
    // loses.
    auto level = [&](ArgbPixel p, bool full) -> int32_t {
        switch (kind) {
        case 1: {
            const int32_t sum = 77 * p.red + 150 * p.green + 29 * p.blue;
            return full ? sum : sum >> 8;
        }
        case 2: return p.red;
        case 3: return p.green;
        case 4: return p.blue;
        case 5: return p.alpha;
        case 8: return (std::max({p.red, p.green, p.blue}) + std::min({p.red, p.green, p.blue})) >> 1;
        case 9:
            return std::abs(s.maskColor.red - p.red) + std::abs(s.maskColor.green - p.green) +
                   std::abs(s.maskColor.blue - p.blue) / 3;
        }
        // Saturation, Hue and the three other difference kinds have no formula here. A scene that
        // asks for one fails visibly instead of being compared against a zero level.
        ADD_FAILURE() << "kind " << kind << " not modelled";
        return 0;
    };
    Plane plane(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const ArgbPixel p = source.At(x, y);
            int32_t w;
            if (softness == 0) {
                // Hard test; luma on its full scale against the levels times 256.
                const int32_t v = level(p, true);
                // Only the levels are scaled by 256, to meet the unshifted luma sum. With a level
                // of 100, a sum of 25599 (luma 99.996) is still rejected, which the shifted value
                // could not tell from other sums of 99.
                const int64_t l = kind == 1 ? int64_t{lo} * 256 : lo, h = kind == 1 ? int64_t{hi} * 256 : hi;
                w = (within ? (l <= v && v <= h) : v <= h) ? 256 : 0;
            } else {
                const int32_t v = level(p, false);
                // Black 50 and white 200 give lo 50, hi 1448 and softness 150. A value of 125 is
                // on the rising ramp: (75 x 256) / 150 = 128. As mid is 749 here, channel values
                // fall on the rising side and the other ramp is not reached.
                if (within) {
                    if (v > hi || v < lo)
                        w = 0;
                    else if (lo + softness <= v && v <= hi - softness)
                        w = 256;
                    else if (v < mid)
                        w = ((v - lo) * 256) / softness;
                    else
                        w = ((hi - v) * 256) / softness;
                } else {
                    // Black 200 and white 50 give hi 200 and softness 150: full weight up to 50,
                    // then falling. A value of 125 gets (75 x 256) / 150 = 128, and 200 itself
                    // gets 0.
                    if (v <= hi - softness)
                        w = 256;
                    else if (v > hi)
                        w = 0;
                    else
                        w = ((hi - v) * 256) / softness;
                }
            }
            plane[static_cast<size_t>(y) * kWidth + x] = w;
        }
    }
    return plane;
}

// Integer square root times 16. The callers pass sums of squares of 24.8 distances shifted right
// by 4, so the factor brings the root back to 24.8, in steps of 16.
int32_t IntSqrt16(uint32_t n)
{
    // The floating-point root is only a first guess. The two loops correct it to the exact floor,
    // and they multiply in 64 bits because (r + 1) squared can pass the 32-bit range for a large
    // n.
    uint32_t r = static_cast<uint32_t>(std::sqrt(static_cast<double>(n)));
    while (static_cast<uint64_t>(r) * r > n)
        --r;
    while (static_cast<uint64_t>(r + 1) * (r + 1) <= n)
        ++r;
    return static_cast<int32_t>(r * 16);
}

// A 24.8 distance times a 16.16 factor, giving 24.8 again. The factor loses its low 4 bits so that
// the product stays within 32 bits: 2048 (8 pixels) times 49152 (0.75) is (2048 x 3072) >> 12 =
// 1536.
int32_t FixedMul(int32_t a, int32_t b) { return (a * (b >> 4)) >> 12; }  // |a| below 8.0 here

// The region of interest; the corners as the render passes them (fractions times the frame).
Plane RegionWeights(int32_t choice, float top, float left, float bottom, float right, float blend)
{
    if (choice == 4)
        return Constant(256);
    // A corner names a whole pixel, so half a pixel is added on each side: left 3 and right 18
    // give 18.5 - 2.5 = 16. Equal corners give 1 and crossed corners less, and both count as an
    // empty region below.
    const float hExtent = F32(LD_(F32(LD_(right) + 0.5L)) - F32(LD_(left) - 0.5L));
    const float vExtent = F32(LD_(F32(LD_(bottom) + 0.5L)) - F32(LD_(top) - 0.5L));
    // This comes before the inside and outside choice, so an empty region yields zero weight even
    // for the Outside items.
    if (hExtent <= 1.0f || vExtent <= 1.0f)
        return Constant(0);
    // Only Inside Rectangle takes this shortcut. Without it the ramp, which lies inside the edge,
    // could still dim pixels near the border. Corners -5 and 28 with blend 4 pass on a 23-pixel
    // width: -5 + 4 <= 0 and 28 - 4 >= 23.
    if (choice == 0 && (left + blend <= 0 || right + blend <= 0) && (top + blend <= 0 || bottom + blend <= 0) &&
        (left - blend >= kWidth || right - blend >= kWidth) && (top - blend >= kHeight || bottom - blend >= kHeight))
        return Constant(256);  // covers the layer with its whole soft edge outside
    const bool oval = choice >= 2, outside = choice == 1 || choice == 3;
    const float centerColumn = F32((LD_(left) + right) / 2);
    const float centerRow = F32((LD_(top) + bottom) / 2);
    // Height over width. The longer axis is later shrunk onto the shorter one, so a single radius
    // and a single distance describe the rectangle or the oval.
    const float aspect = F32(LD_(std::fabs(vExtent)) / std::fabs(hExtent));
    // The radius is half the shorter extent: 16 x 12 pixels give 6, or 1536 in H.
    const float high = aspect > 1.0f ? F32(LD_(hExtent) / 2) : F32(LD_(vExtent) / 2);
    const float low = -blend;
    const int32_t L = Trunc(256.0 * low), H = Trunc(256.0 * high);
    // Scaled by 256 to match squares of distances shifted right by 4, which carry 4 fraction bits:
    // a radius of 6 gives 9216, which is 96 squared.
    const int32_t highSquared = Trunc(static_cast<double>(LD_(high) * high * 256));
    // Width of the ramp in 24.8. It never falls below one pixel for a blend of 0 or more, so the
    // divisions in weight cannot be by zero.
    const int32_t e = Trunc((blend + (oval ? 1.66 : 1.0)) * 256);
    (void)L;
    // The ramp lies from Hi to H for the inside choices and from H to Hp for the outside ones. A
    // blend wider than the radius makes Hi negative, and then even the centre is dimmed: radius 6
    // and blend 6 in a rectangle give (1536 x 256) / 1792 = 219.
    const int32_t Hp = H + e, Hi = H - e;
    const int32_t outerSquared = (Hp >> 4) * (Hp >> 4);
    const bool stretchColumns = aspect < 1.0f;
    // At most 1, whichever axis is scaled: distances along the longer axis shrink, and those along
    // the shorter one stay as they are.
    const float stretch = stretchColumns ? aspect : F32(1.0L / aspect);
    const int32_t stretch16 = Trunc(65536.0 * stretch);
    // The half pixel taken off here moves the centre to the grid of whole pixel indices: a centre
    // of 7.5 becomes 1792, exactly row 7.
    const int32_t cRow256 = Trunc(static_cast<double>((LD_(centerRow) - 0.5L) * 256));
    const int32_t cCol256 = Trunc(static_cast<double>((LD_(centerColumn) - 0.5L) * 256));
    // Outside: Above, the ramp beyond the radius; inside: AtOrBelow, the ramp within it.
    auto weight = [&](int32_t d) -> int32_t {
        if (outside)
            return d <= H ? 0 : (d > Hp ? 256 : ((d - H) * 256) / (Hp - H));
        return d <= Hi ? 256 : (d > H ? 0 : ((H - d) * 256) / (H - Hi));
    };
    Plane plane(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        int32_t dy = std::abs(y * 256 - cRow256);
        if (!stretchColumns)
            dy = FixedMul(dy, stretch16);
        for (int32_t x = 0; x < kWidth; ++x) {
            const int32_t dx = x * 256 - cCol256;
            int32_t w;
            // Besides skipping rows that are wholly beyond the shape, this keeps the subtraction
            // under the root below from going negative, as it is cast to unsigned there.
            if (outside ? dy > Hp : dy > H) {
                w = outside ? 256 : 0;
            } else if (oval) {
                const int32_t q = (dy >> 4) * (dy >> 4);
                // Half the chord of the oval in this row, in the shrunk scale. The outside choices
                // use the outer radius Hp, so their ramp pixels are inside the chord.
                const int32_t xr = IntSqrt16(static_cast<uint32_t>((outside ? outerSquared : highSquared) - q));
                int32_t lo = -xr, hi = xr;
                if (stretchColumns) {
                    // The chord is widened back to real columns so that it can be compared with
                    // the unscaled dx: a stretch of 0.75 turns 768 into about 1024.
                    const float f = F32(1.0L / stretch);
                    hi = Trunc(static_cast<double>(LD_(xr) * f));
                    lo = Trunc(static_cast<double>(LD_(-xr) * f));
                }
                if (dx < lo || dx > hi) {
                    w = outside ? 256 : 0;
                } else {
                    const int32_t dxs = stretchColumns ? FixedMul(dx, stretch16) : dx;
                    // Both squares are taken after the shift by 4, which rounds a negative dxs
                    // downwards. The root therefore moves in steps of a sixteenth of a pixel, and
                    // the two sides of the centre need not round alike.
                    w = weight(IntSqrt16(static_cast<uint32_t>(q + (dxs >> 4) * (dxs >> 4))));
                }
            } else {
                const int32_t ax = stretchColumns ? FixedMul(std::abs(dx), stretch16) : std::abs(dx);
                // The larger of the two axis distances makes the lines of equal weight rectangles;
                // the oval branch uses the straight-line distance instead.
                w = weight(std::max(dy, ax));
            }
            plane[static_cast<size_t>(y) * kWidth + x] = w;
        }
    }
    return plane;
}

// ---------------------------------------------------------------------------------------------
// The gel sampler: 24.8 positions in the gel's pixel grid.

ArgbPixel SampleGel(const HostImage& gel, bool nearest, int32_t y, int32_t x)
{
    // The row comes before the column in the parameters, the reverse of HostImage::At. Positions
    // that read nothing give transparent black.
    const int32_t w = gel.width, h = gel.height;
    if (nearest) {
        // Division rounds towards zero, unlike the shift used for the smooth sampler, so positions
        // from -255 to -1 still read row or column 0.
        const int32_t r = y / 256, c = x / 256;
        if (r < 0 || r >= h || c < 0 || c >= w)
            return ArgbPixel(0, 0, 0, 0);
        return gel.At(c, r);
    }
    // The shift rounds downwards, so the fractions stay within 0..255 for negative positions too:
    // y = -1 gives row -1 and fraction 255.
    const int32_t r0 = y >> 8, c0 = x >> 8, r1 = r0 + 1, c1 = c0 + 1;
    const int32_t fy = y - 256 * r0, fx = x - 256 * c0;
    // Past this test at least one row and one column are inside the gel, which is what the two
    // filling loops below depend on to have a pixel to copy.
    if (c1 < 0 || c0 >= w || r1 < 0 || r0 >= h)
        return ArgbPixel(0, 0, 0, 0);
    // Three weights are derived from w11, so the four always add up to 256 and a flat area keeps
    // its exact value. Fractions of 128 and 128 give 64 for each.
    const int32_t w11 = (fx * fy) >> 8, w01 = fx - w11, w10 = fy - w11, w00 = 256 - fx - fy + w11;
    auto inside = [&](int32_t r, int32_t c) { return r >= 0 && r < h && c >= 0 && c < w; };
    ArgbPixel p[2][2];  // [row][column]
    bool got[2][2];
    const int32_t rows[2] = {r0, r1}, cols[2] = {c0, c1};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            got[i][j] = inside(rows[i], cols[j]);
            if (got[i][j])
                p[i][j] = gel.At(cols[j], rows[i]);
        }
    // A missing row copies the other row of its column; then a missing column copies the other
    // column of its row; every copy is transparent.
    for (int j = 0; j < 2; ++j) {
        // Columns outside are left for the second loop. It copies from the other column, which
        // therefore has to be complete in both rows first.
        const bool colInside = cols[j] >= 0 && cols[j] < w;
        if (!colInside)
            continue;
        for (int i = 0; i < 2; ++i)
            if (!got[i][j]) {
                p[i][j] = p[1 - i][j];
                p[i][j].alpha = 0;
            }
    }
    for (int j = 0; j < 2; ++j) {
        const bool colInside = cols[j] >= 0 && cols[j] < w;
        if (colInside)
            continue;
        for (int i = 0; i < 2; ++i) {
            p[i][j] = p[i][1 - j];
            // Copying the colour but not the alpha lets the gel fade out past its border without
            // darkening: halfway over an opaque edge the colour stays and alpha is (128 x 255) >>
            // 8 = 127.
            p[i][j].alpha = 0;
        }
    }
    auto mix = [&](uint8_t ArgbPixel::*c) {
        const int32_t sum = w00 * (p[0][0].*c) + w01 * (p[0][1].*c) + w10 * (p[1][0].*c) + w11 * (p[1][1].*c);
        return static_cast<uint8_t>(sum >> 8);
    };
    return ArgbPixel(mix(&ArgbPixel::alpha), mix(&ArgbPixel::red), mix(&ArgbPixel::green), mix(&ArgbPixel::blue));
}

// ---------------------------------------------------------------------------------------------
// The edge map: the compass kernel nearest the direction over one channel, the negative
// threshold, and the box blur of the running sums (exact division where the window is cut or
// just complete, the 19-bit reciprocal inside).

Plane BlurLine(const Plane& v, int32_t taps, int32_t a)
{
    const int32_t len = static_cast<int32_t>(v.size());
    // The reach is limited to half the line, so a large radius on a short line is cut down. A line
    // needs at least two values, or the window would have no weight.
    const int32_t t = std::min(taps, len / 2);
    // Total weight of an uncut window: 2t - 1 values at 256 and the two outermost at the
    // fractional weight a. Radius 1.3 has t = 2 and a = 76, so 768 + 152 = 920.
    const int32_t full = 256 * (2 * t - 1) + 2 * a;
    const int32_t reciprocal = 524288 / full;
    Plane o(v.size());
    for (int32_t j = 0; j < len; ++j) {
        int64_t h = 0, w = 0;
        for (int32_t i = std::max(0, j - t); i <= std::min(len - 1, j + t); ++i) {
            // The window is rebuilt for each position, and the weights of the values inside the
            // line are summed along with it, so near the ends the mean is over what is really
            // there.
            const int32_t weight = std::abs(i - j) <= t - 1 ? 256 : a;
            h += int64_t{weight} * v[i];
            w += weight;
        }
        // Position t already has a complete window but still divides exactly; the reciprocal
        // starts one further on, while at the far end it is used up to the last complete window.
        if (j >= t + 1 && j <= len - t - 1)
            o[j] = static_cast<int32_t>((reciprocal * static_cast<int32_t>(h)) >> 19);
        else
            o[j] = static_cast<int32_t>(h / w);
    }
    return o;
}

void BoxBlurPlane(Plane& plane, float radius)
{
    const double r = radius;
    // The whole part of the radius sets the reach and the fraction, in 256ths, the weight of the
    // outermost pair: 0.5 gives one neighbour on each side at 128.
    const int32_t n = Trunc(r), a = Trunc((r - n) * 256);
    for (int32_t y = 0; y < kHeight; ++y) {
        Plane line(plane.begin() + y * kWidth, plane.begin() + (y + 1) * kWidth);
        line = BlurLine(line, n + 1, a);
        std::copy(line.begin(), line.end(), plane.begin() + y * kWidth);
    }
    // Columns are blurred from the finished rows. Each pass truncates, so changing their order
    // could change the result by a unit.
    for (int32_t x = 0; x < kWidth; ++x) {
        Plane line(kHeight);
        for (int32_t y = 0; y < kHeight; ++y)
            line[y] = plane[static_cast<size_t>(y) * kWidth + x];
        line = BlurLine(line, n + 1, a);
        for (int32_t y = 0; y < kHeight; ++y)
            plane[static_cast<size_t>(y) * kWidth + x] = line[y];
    }
}

Plane EdgeMap(const Scene& s, const HostImage& input, float postBlur)
{
    // One kernel for every 45 degrees. Each sums to zero, so a flat channel gives no response at
    // those directions; other directions blend two neighbouring kernels.
    static const int32_t kKernels[8][9] = {
        {-100, 100, 100, -100, -200, 100, -100, 100, 100},   {-100, -100, 100, -100, -200, 100, 100, 100, 100},
        {-100, -100, -100, 100, -200, 100, 100, 100, 100},   {100, -100, -100, 100, -200, -100, 100, 100, 100},
        {100, 100, -100, 100, -200, -100, 100, 100, -100},   {100, 100, 100, 100, -200, -100, 100, -100, -100},
        {100, 100, 100, 100, -200, 100, -100, -100, -100},   {100, 100, 100, -100, -200, 100, -100, -100, 100}};
    double a = static_cast<float>(s.direction);
    // Brings the angle into 0..360: -20 becomes 340. A negative multiple of 360 comes out as 360
    // itself, which the next test folds to 0; otherwise k would be 8, past the last kernel.
    a = a < 0 ? 360 - std::fmod(-a, 360.0) : std::fmod(a, 360.0);
    if (a == 360)
        a = 0;
    const int32_t k = Trunc(a * (1 / 45.0));
    // Share of the next kernel. Direction 30 gives k = 0 and two thirds, so the second weight is
    // 100 / 3 - 200 / 3, truncated to -33. Past 315 degrees the next kernel wraps round to the
    // first.
    const float frac = F32((a - 45 * k) * (1 / 45.0));
    int32_t weights[9];
    const double keep = 1 - static_cast<double>(frac);  // double; the sum in extended precision
    for (int i = 0; i < 9; ++i)
        weights[i] = Trunc(static_cast<double>(LD_(kKernels[k][i]) * keep + LD_(kKernels[(k + 1) % 8][i]) * frac));
    // Neighbours beyond the picture: luma mirrors the columns, so column -1 reads column 1, while
    // the other channels repeat the border column. Rows repeat the border row for each channel.
    auto channel = [&](int32_t x, int32_t y) -> int32_t {
        if (x < 0)
            x = s.edgesFrom == 1 ? 1 : 0;
        if (x >= kWidth)
            x = s.edgesFrom == 1 ? kWidth - 2 : kWidth - 1;
        const ArgbPixel p = input.At(x, std::min(std::max(y, 0), kHeight - 1));
        switch (s.edgesFrom) {
        case 0: return p.alpha;
        case 1: return (77 * p.red + 150 * p.green + 29 * p.blue) >> 8;
        case 2: return p.red;
        case 3: return p.green;
        default: return p.blue;
        }
    };
    // Scaled to the units of the shifted kernel sum below: a slider value of 10 gives 64.
    const int32_t threshold = Trunc(6.4 * Slider(s.edgeThreshold));
    Plane plane(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            int32_t v = 0;
            for (int32_t r = 0; r < 3; ++r)
                for (int32_t c = 0; c < 3; ++c)
                    v += weights[3 * r + c] * channel(x - 1 + c, y - 1 + r);
            // Only negative responses beyond the threshold survive, with their sign turned: v =
            // -6400 gives (64 x v) >> 12 = -100, and with a threshold of 64 the edge value is 36.
            // Positive responses become 0.
            plane[static_cast<size_t>(y) * kWidth + x] = std::max(0, -threshold - ((64 * v) >> 12));
        }
    // The blur runs on the values left by the threshold, so it spreads edges that were kept and
    // brings back none that were dropped.
    if (postBlur != 0)
        BoxBlurPlane(plane, postBlur);
    return plane;
}

// ---------------------------------------------------------------------------------------------
// The light with masks and gel on top of the plain model.

struct ModelLight2 : ModelLight {
    // Starts as the scene's gel item, but modes 21 and 22 change it in the constructor, so the
    // methods must test this field and not the scene.
    int32_t gelMode = 0;
    bool gelFromLayer = false, nearest = false;
    // Not owned: the picture passed to the constructor has to outlive the model.
    const HostImage* gel = nullptr;
    int32_t gelScale = 0, gelCenterY = 0, gelCenterX = 0;
    Plane selection, region;
    // Edges taken from alpha also raise the alpha of the result, which is why their value is
    // carried on to the end of Pixel2.
    bool edgesOn = false, edgesFromAlpha = false;
    int64_t edgeStrength = 0;
    Plane edges;
    bool viewEdgesOnly = false;
    int32_t edgeGain = 0;

    ModelLight2(const Scene& s, float fx, float fy, const HostImage& gelImage, Plane sel, Plane reg,
                const HostImage& input)
        : ModelLight(s, fx, fy), gel(&gelImage), selection(std::move(sel)), region(std::move(reg))
    {
        const float edgeIntensity = Slider(s.edgeIntensity);
        edgesOn = edgeIntensity != 0.0f;
        edgesFromAlpha = edgesOn && s.edgesFrom == 0;
        // The base model may find nothing to do, for instance at zero intensity. Edge light or the
        // edge view still has to draw then, or Pixel2 would return the input unchanged.
        nothingToLight = nothingToLight && !edgesOn && !s.viewEdgesOnly;
        viewEdgesOnly = s.viewEdgesOnly;
        edgeGain = Trunc(edgeIntensity);
        if (edgesOn) {
            // The blur radius is scaled to the frame; the intensity is not.
            const float postBlur = F32(LD_(Slider(s.edgePostBlur)) * kWidth / (kWidth * s.downsample));
            // The strength grows with the blur radius relative to the width and equals the plain
            // intensity without blur: 40 with radius 1.3 on 23 pixels gives 40 x 3.26, truncated
            // to 130.
            edgeStrength = Trunc(edgeIntensity * (40.0 * postBlur / kWidth + 1.0));
            edges = EdgeMap(s, input, postBlur);
        }
        gelMode = s.gel;
        // In these two modes the gel or matte counts only by its luma, so Gel becomes Luma Gel and
        // Matte becomes Luma Matte, and the pixels go through SpanPixel instead of GelSpanPixel.
        if (s.mode == 21 || s.mode == 22) {
            if (gelMode == 1)
                gelMode = 3;
            else if (gelMode == 2)
                gelMode = 4;
        }
        gelFromLayer = gelMode == 1 || gelMode == 2;
        mixedPath = mixedPath || gelFromLayer;
        nearest = !s.highQuality;
        const float halfHeight = F32(gel->height * 0.5), halfWidth = F32(gel->width * 0.5);
        gelCenterY = Trunc(256.0 * halfHeight);
        gelCenterX = Trunc(256.0 * halfWidth);
        // A distance of cone across the band lands half the gel's height from its middle. The
        // factor is 16.16, and a zero cone gets 0 instead of a division by zero.
        gelScale = cone == 0 ? 0 : Trunc(static_cast<double>(LD_(halfHeight) / cone * 65536.0L));
    }

    // Signed distance across the band and distance behind the centre, 24.8.
    void Geometry(int32_t x, int32_t y, int32_t* across, int32_t* behind) const
    {
        using LD = long double;
        // The row difference is rounded to float while the column difference stays in extended
        // precision, and each of the four products is truncated to 24.8 by itself. Joining any of
        // these steps can shift a distance by one unit.
        const float dy = F32(LD{static_cast<float>(y)} - centerY);
        const LD dx = LD{static_cast<float>(x)} - centerX;
        const int32_t a = static_cast<int32_t>((cosDir * LD{dy}) * 256);
        const int32_t b = static_cast<int32_t>((sinDir * LD{dy}) * 256);
        const int32_t colSin = static_cast<int32_t>(sinDir * dx * 256);
        const int32_t colCos = static_cast<int32_t>(dx * cosDir * 256);
        *across = a - colSin;
        *behind = -(colCos + b);
    }

    static int32_t GelPosition(int32_t across, int32_t scale)
    {
        // Below 2048 pixels (524288 in 24.8) the product uses the scale without its low 4 bits:
        // 512 at a scale of 131072 gives (512 x 8192) >> 12 = 1024. Longer distances go through
        // floating point with the full scale, so results near the limit can differ slightly.
        if (std::abs(across) < 524288)
            return static_cast<int32_t>((int64_t{across} * (scale >> 4)) >> 12);
        return Trunc(across / 65536.0 * scale);
    }

    int32_t ShapeValue(float t) const
    {
        // Below 0.25 the result is a mix of the spline and the straight line: all spline at 0,
        // nearly all line close to 0.25. The result is 16.16.
        if (shape < 0.25f) {
            const long double line = LD_(Trunc(t * 65536.0)) * shape;
            return Trunc(static_cast<double>((line + LD_(SplineValue(t)) * (0.25L - shape)) * 4.0L));
        }
        const double u = F64(shape - 0.25);
        // Amounts to 1 + 4u + 16u², so at a shape of 0.25 the power is 1 and the curve joins the
        // straight line of the other branch. A shape of 0.6 gives u = 0.35 and a power of about
        // 4.36.
        const double e = F64((3 * u * 4.0 / 3.0 + 1) + (12 * u * u) * 4.0 / 3.0);
        return Trunc(std::pow(static_cast<double>(t), e) * 65536);
    }

    // The intensity of a span pixel with the edge light e (weighted in place where the edges come
    // from alpha). The Luma Gel falls off by the curve itself and reads the gel's luma down its
    // middle column.
    int64_t Intensity2(int32_t x, int32_t y, int64_t* e) const
    {
        int32_t across, behind;
        Geometry(x, y, &across, &behind);
        const int32_t c = std::abs(across);
        const bool lumaGel = gelMode == 3;
        int64_t i = intensity;
        // The edges are added before falloff and profile, so both dim them along with the light.
        // The Luma Gel adds the raw edge value; the others scale it, so strength 40 and edge 100
        // add 4000 >> 6 = 62.
        if (edgesOn)
            i += lumaGel ? *e : (edgeStrength * *e) >> 6;
        if (falloffOn) {
            // The edge value is cleared wherever the light ends, here and beyond the outer border,
            // because Pixel2 may still add it to the alpha.
            if (behind > falloffLength) {
                *e = 0;
                return 0;
            }
            // Pixels level with the centre or ahead of it have no falloff. Behind it the share
            // goes from 1 down to 0 at falloffLength, which cannot be zero here since behind is
            // positive and no larger.
            if (behind > 0) {
                const int64_t f = lumaGel ? ShapeValue(F32(LD_(falloffLength - behind) / LD_(falloffLength)))
                                          : Lookup(falloffTable, behind);
                i = (i * f) >> 16;
                *e = (f * *e) >> 16;
            }
        }
        int64_t value;
        if (c <= inner256) {
            value = i;
        } else if (c >= outer256) {
            value = 0;
            *e = 0;
        } else {
            const int32_t k = ProfileFraction(outer256 - c, soft256);
            const int64_t shapeFactor = Lookup(shapeTable, 4 * k);
            value = (i * shapeFactor) >> 16;
            // For the Luma Gel the profile dims only the light; its edge value is scaled by
            // falloff and by the gel's luma.
            if (!lumaGel)
                *e = (*e * shapeFactor) >> 16;
        }
        if (!lumaGel)
            return value;
        // The distance is taken without its sign, so both sides of the band read the gel from its
        // middle row downwards and the lit pattern is symmetric.
        const ArgbPixel p = SampleGel(*gel, nearest, gelCenterY + GelPosition(c, gelScale), gelCenterX);
        *e = (int64_t{MatteLuma(p)} * *e) >> 16;
        return (int64_t{MatteLuma(p)} * value) >> 16;
    }

    // Blender B: a colour per pixel; its alpha scales the intensity (in place, for the shadow step).
    ArgbPixel GelSpanPixel(ArgbPixel s, ArgbPixel g, int32_t* io) const
    {
        // The caller's intensity is changed on purpose: the shadow step in Pixel2 uses it
        // afterwards and must see the gel's alpha.
        int32_t i = *io;
        // An opaque gel is left out because (255 x 256) >> 8 would turn full intensity into 255.
        // Alpha 128 turns 200 into 100.
        if (g.alpha < 255)
            i = (g.alpha * i) >> 8;
        *io = i;
        const int32_t k = ambientFactor, mixI = Trunc(mix);
        const int32_t sc[3] = {s.red, s.green, s.blue};
        int32_t d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = (sc[c] * k) >> 8;
        // Above 100 % the colour brightens and the weight stays at 256.
        ArgbPixel cp = g;
        int32_t w = i;
        // Intensity 300 with a red of 200 gives (200 x 300) >> 8 = 234 at weight 256, so the extra
        // strength goes into the colour, capped at 255.
        if (w > 256) {
            cp.red = static_cast<uint8_t>(std::min((cp.red * w) >> 8, 255));
            cp.green = static_cast<uint8_t>(std::min((cp.green * w) >> 8, 255));
            cp.blue = static_cast<uint8_t>(std::min((cp.blue * w) >> 8, 255));
            w = 256;
        }
        const int32_t lc[3] = {cp.red, cp.green, cp.blue};
        int32_t out[3];
        ArgbPixel r = s;
        if (mode >= 1 && mode <= 19 && mode != 12) {
            // The mode combines the light with the untouched source; the ambient-dimmed colour d
            // is only what the result is blended over.
            const ArgbPixel rp = ModeResult(mode, cp, s);
            int32_t rc[3] = {rp.red, rp.green, rp.blue};
            for (int c = 0; c < 3; ++c) {
                if (mixI < 256)
                    rc[c] = Toward(lc[c], rc[c], mixI);
                out[c] = Toward(d[c], rc[c], w);
            }
        } else if (mode == 12) {
            // Here the weight is applied before the sum and the mix comes last, between the plain
            // blend and the sum. The other modes mix first and apply the weight afterwards, and
            // the truncations make that order count.
            for (int c = 0; c < 3; ++c) {
                const int32_t sum = std::min(d[c] + ((lc[c] * w) >> 8), 255);
                out[c] = mixI < 256 ? Toward(Toward(d[c], lc[c], w), sum, mixI) : sum;
            }
        } else if (mode == 20) {
            const ArgbPixel mp = LightnessOf(s, cp);
            int32_t mc[3] = {mp.red, mp.green, mp.blue};
            for (int c = 0; c < 3; ++c) {
                if (mixI < 256)
                    mc[c] = Toward(lc[c], mc[c], mixI);
                out[c] = Toward(d[c], mc[c], w);
            }
        } else {
            for (int c = 0; c < 3; ++c)
                out[c] = Toward(d[c], lc[c], w);
        }
        // An unlit pixel keeps its colour however transparent it is. A lit one moves towards the
        // gel's own colour, not the brightened one, as it has little or no colour of its own.
        if (i != 0 && s.alpha < 255) {
            const int32_t gc[3] = {g.red, g.green, g.blue};
            if (s.alpha == 0) {
                for (int c = 0; c < 3; ++c)
                    out[c] = gc[c];
            } else {
                // Weight of the computed colour: source alpha 128 at full intensity gives 128, at
                // intensity 128 it gives 192. Capping the intensity at 256 keeps this from falling
                // below the alpha.
                const int32_t t = 256 - (((256 - s.alpha) * std::min(i, 256)) >> 8);
                for (int c = 0; c < 3; ++c)
                    out[c] = Toward(gc[c], out[c], t);
            }
        }
        r.red = static_cast<uint8_t>(out[0]);
        r.green = static_cast<uint8_t>(out[1]);
        r.blue = static_cast<uint8_t>(out[2]);
        return r;
    }

    // Follows one pixel through the whole light. intensityOut serves the failure message only and
    // stays -1 for pixels that never reach the lit span.
    ArgbPixel Pixel2(const HostImage& input, int32_t x, int32_t y, int32_t* intensityOut) const
    {
        *intensityOut = -1;
        if (nothingToLight)
            return input.At(x, y);
        // Decided before the span and the masks, so band, gel and masks have no influence on this
        // view. Intensity 180 and an edge value of 100 give (180 x 100) >> 8 = 70.
        if (viewEdgesOnly) {  // the edge map as opaque grey, or black without edges
            if (!edgesOn)
                return ArgbPixel(255, 0, 0, 0);
            const int32_t d = (edgeGain * edges[static_cast<size_t>(y) * kWidth + x]) >> 8;
            const uint8_t grey = static_cast<uint8_t>(std::min(std::max(d, 0), 255));
            return ArgbPixel(255, grey, grey, grey);
        }
        int32_t start, end;
        bool lit;
        Span(y, &start, &end, &lit);
        const ArgbPixel s = input.At(x, y);
        // The span is half open: start is lit, end is not.
        if (!lit || x < start || x >= end)
            return OutsidePixel(s, lit);
        const size_t at = static_cast<size_t>(y) * kWidth + x;
        int64_t e = edgesOn ? edges[at] : 0;
        int64_t wide = Intensity2(x, y, &e);
        // Two separate shifts, each rounding down; one product with a single shift by 16 could
        // come out a unit higher. Intensity 300 with weights 128 and 128 goes to 150 and then 75.
        wide = (selection[at] * wide) >> 8;
        wide = (region[at] * wide) >> 8;
        // The intensity already contains the edges, masked along with it. The separate edge value
        // is masked only where the alpha step at the end will use it.
        if (edgesFromAlpha) {
            e = (selection[at] * e) >> 8;
            e = (region[at] * e) >> 8;
        }
        EXPECT_LT(wide, int64_t{1} << 30) << "keep the scenes away from the 32-bit ends";
        int32_t i = static_cast<int32_t>(wide);
        // The Luma Matte lies over the picture pixel for pixel, so the gel picture must be at
        // least as large as the frame. It is applied after both masks.
        if (gelMode == 4)
            i = static_cast<int32_t>((MatteLuma(gel->At(x, y)) * static_cast<uint32_t>(i)) >> 16);
        *intensityOut = i;
        ArgbPixel r;
        if (gelMode == 1 || gelMode == 2) {
            ArgbPixel g;
            if (gelMode == 2) {
                g = gel->At(x, y);
            } else {
                int32_t across, behind;
                Geometry(x, y, &across, &behind);
                // The signed distance is used, so the two sides of the band show the two halves of
                // the gel. Only the row varies; the colour always comes from the middle column.
                g = SampleGel(*gel, nearest, gelCenterY + GelPosition(across, gelScale), gelCenterX);
            }
            r = GelSpanPixel(s, g, &i);
        } else {
            r = SpanPixel(s, i);
        }
        // Alpha is scaled by the final intensity, which for Gel and Matte includes the gel's
        // alpha. Values above 256 are capped so that alpha cannot grow here.
        if (shadow)
            r.alpha = static_cast<uint8_t>((r.alpha * std::min(i, 256)) >> 8);
        // Added after the shadow step, so edges from alpha remain visible where the shadow has
        // taken the alpha away. The sum stops at 255.
        if (edgesFromAlpha)
            r.alpha = static_cast<uint8_t>(std::min<int64_t>(r.alpha + ((edgeStrength * e) >> 6), 255));
        return r;
    }
};

// ---------------------------------------------------------------------------------------------

// A second picture for the gel and mask layers: other colours, and alpha 0, 60, 128, 254 and 255.
HostImage LayerPicture()
{
    HostImage image;
    image.width = kWidth;
    image.height = kHeight;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // The products wrap at 256, which puts hard jumps between neighbouring pixels, so a
            // sample taken one row or column off is likely to show.
            const uint8_t r = static_cast<uint8_t>((200 - x * 7 + y * 37) & 255);
            const uint8_t g = static_cast<uint8_t>((y * 13 + x * 41 + 90) & 255);
            const uint8_t b = static_cast<uint8_t>((x * y * 5 + 17) & 255);
            static constexpr uint8_t kAlpha[8] = {255, 255, 60, 255, 128, 0, 254, 255};
            // The alpha pattern moves by three places from row to row, so its transparent pixels
            // do not line up in columns.
            image.pixels.push_back(ArgbPixel(kAlpha[(x + 3 * y) % 8], r, g, b));
        }
    }
    return image;
}

std::string Describe2(const Scene& s)
{
    char text[400];
    std::snprintf(text, sizeof(text),
                  "\n  mask %s black %g white %g invert %d colour (%d,%d,%d) layer %d region %s (%g,%g)-(%g,%g) "
                  "blend %g gel %s edges %g from %s threshold %g post blur %g",
                  kMaskNames[s.maskFrom], s.blackLevel, s.whiteLevel, s.invertMask ? 1 : 0, s.maskColor.red,
                  s.maskColor.green, s.maskColor.blue, s.maskLayer ? 1 : 0, kRegionNames[s.region], s.regionLeft,
                  s.regionTop, s.regionRight, s.regionBottom, s.regionBlend, kGelNames[s.gel], s.edgeIntensity,
                  kEdgeNames[s.edgesFrom], s.edgeThreshold, s.edgePostBlur);
    return Describe(s) + text;
}

class BandLightModel2 : public EffectRig {
protected:
    void SetUp() override
    {
        layer_ = LayerPicture();
        StartEffect("band_light_model2_settings", Picture());
    }

    // Looks a parameter up by its exact name and gives null when there is none. Compare uses the
    // result without a test, so its three names have to be registered by the effect.
    const HostParamDef* Def(const char* name) const
    {
        for (auto& def : host_.params)
            if (std::strcmp(def->name, name) == 0)
                return def.get();
        return nullptr;
    }

    // A refused value marks the test as failed but does not stop it; the frame is still rendered
    // with whatever the parameter held.
    bool Set(const char* name, const std::string& value)
    {
        std::string error;
        const bool ok = TrySet(name, value, &error);
        EXPECT_TRUE(ok) << name << ": " << error;
        return ok;
    }

    static std::string Pair(double a, double b)
    {
        return Number(a) + "," + Number(b);
    }

    void Render(const Scene& s)
    {
        // One started effect renders every scene of a test, so each setting is sent again for each
        // frame. One left out here would keep the value of the scene before.
        SetLightSettings(s, [this](const char* name, const std::string& value) { Set(name, value); });
        char text[64];
        Set("Edge Intensity", Number(s.edgeIntensity));
        Set("Edges from", kEdgeNames[s.edgesFrom]);
        Set("Edge Threshold", Number(s.edgeThreshold));
        Set("Edge Pre Blur", "0");
        Set("Edge Post Blur", Number(s.edgePostBlur));
        Set("View Edges Only", s.viewEdgesOnly ? "on" : "off");
        Set("Gel/Matte", kGelNames[s.gel]);
        Set("Make Mask From", kMaskNames[s.maskFrom]);
        Set("Black Mask Level", Number(s.blackLevel));
        Set("White Mask Level", Number(s.whiteLevel));
        std::snprintf(text, sizeof(text), "%d,%d,%d", s.maskColor.red, s.maskColor.green, s.maskColor.blue);
        Set("Color", text);
        Set("Invert Mask", s.invertMask ? "on" : "off");
        Set("Region of Interest", kRegionNames[s.region]);
        Set("Region Top-Left", Pair(s.regionLeft, s.regionTop));
        Set("Region Bot-Right", Pair(s.regionRight, s.regionBottom));
        Set("Region Blend", Number(s.regionBlend));
        // Emptied first so that a gel or mask layer from the previous scene is not still attached
        // when this one has none.
        host_.layers.clear();
        if (s.gel != 0)
            host_.layers[20] = layer_;
        if (s.maskLayer)
            host_.layers[27] = layer_;
        host_.in.quality = s.highQuality ? 1 : 0;
        // The frame is given at full size with the matching denominator, while the picture stays
        // 23 x 17: downsample 2 stands for a 46 x 34 frame.
        host_.in.width = kWidth * s.downsample;
        host_.in.height = kHeight * s.downsample;
        host_.in.downsample_x_den = host_.in.downsample_y_den = s.downsample;
        EXPECT_EQ(RenderFrame(), 0);
    }

    // A point as the render reads it: 16.16 pixels of the frame, back as a fraction of the layer.
    // The points are set in pixels of the frame here and the rig's host hands them on as they are.
    static float Fraction(int32_t pixels16, int32_t extent) { return F32(pixels16 / 65536.0 / extent); }

    int32_t Compare(const Scene& s)
    {
        // Must run first: the centre and the corners are read back below from the parameters it
        // sets, so the model starts from the same 16.16 rounding as the effect.
        Render(s);
        const HostParamDef* center = Def("Light Center");
        const HostParamDef* topLeft = Def("Region Top-Left");
        const HostParamDef* botRight = Def("Region Bot-Right");
        auto corner = [](const HostParamDef* def, bool y) {
            const float f = y ? Fraction(def->u.td.y_value, kHeight) : Fraction(def->u.td.x_value, kWidth);
            return F32(LD_(f) * static_cast<float>(y ? kHeight : kWidth));
        };
        // Only the selection mask switches to the mask layer. The edge map and the lit pixels come
        // from the input in either case.
        Plane selection = SelectionWeights(s, s.maskLayer ? layer_ : input_);
        Plane region = RegionWeights(s.region, corner(topLeft, true), corner(topLeft, false), corner(botRight, true),
                                     corner(botRight, false), Slider(s.regionBlend));
        // Without a gel the input stands in for the gel picture: the constructor needs its size,
        // but gelMode 0 never samples it.
        const ModelLight2 model(s, Fraction(center->u.td.x_value, kWidth), Fraction(center->u.td.y_value, kHeight),
                                s.gel != 0 ? layer_ : input_, std::move(selection), std::move(region), input_);
        int32_t differ = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                int32_t i = 0;
                const ArgbPixel want = model.Pixel2(input_, x, y, &i);
                const ArgbPixel got = output_.At(x, y);
                if (want == got)
                    continue;
                // At most three pixels per scene are reported, while all of them are counted.
                if (++differ <= 3) {
                    const ArgbPixel src = input_.At(x, y);
                    const size_t at = static_cast<size_t>(y) * kWidth + x;
                    ADD_FAILURE() << Describe2(s) << "\n  pixel (" << x << "," << y << ") source ("
                                  << int(src.alpha) << "," << int(src.red) << "," << int(src.green) << ","
                                  << int(src.blue) << ") weights " << model.selection[at] << " " << model.region[at]
                                  << " intensity " << i << " model (" << int(want.alpha) << "," << int(want.red)
                                  << "," << int(want.green) << "," << int(want.blue) << ") module (" << int(got.alpha)
                                  << "," << int(got.red) << "," << int(got.green) << "," << int(got.blue) << ")";
                }
            }
        }
        return differ;
    }

    // The given apply modes, directions and both quality levels on top of the settings.
    void CompareScenes(Scene base, const std::vector<int32_t>& modes, const std::vector<int32_t>& directions)
    {
        // Every combination is rendered even after one has failed, so the last line tells whether
        // a fault is general or tied to a few scenes.
        int32_t scenes = 0, failed = 0;
        for (int32_t mode : modes)
            for (int32_t direction : directions)
                for (bool high : {true, false}) {
                    Scene s = base;
                    s.mode = mode;
                    s.direction = direction;
                    s.highQuality = high;
                    ++scenes;
                    if (Compare(s) != 0)
                        ++failed;
                }
        EXPECT_EQ(failed, 0) << failed << " of " << scenes << " scenes differ";
    }

    HostImage layer_;  // the gel and mask layer's picture
};

// A wide band over the whole picture so that the masks decide what is lit.
Scene WideBand()
{
    Scene s;
    s.coneWidth = 30;
    s.centerPercent = 60;
    s.intensity = 80;
    return s;
}

// One mode for each way of colouring: the plain blend, a ModeResult mode, the adding mode 12, the
// lightness mode 20, and 21, which uses a gel only by its luma.
const std::vector<int32_t> kSomeModes = {0, 3, 12, 20, 21};

TEST(BandLightModel2Masks, RegionWeightsGiveTheWorkedValues)
{
    // Inside Rectangle (3,2)-(18,13), blend 0: centre (10.5, 7.5), H = 6 pixels (1536) with the
    // one-pixel edge inside it; the horizontal offsets are shrunk by V / H = 12 / 16.
    const Plane r = RegionWeights(0, 2, 3, 13, 18, 0);
    EXPECT_EQ(r[7 * kWidth + 10], 256);  // centre
    EXPECT_EQ(r[7 * kWidth + 2], 0);     // |dx| = 8.5 px -> 6.375 px stretched
    // Row 13: dy = |13 x 256 - 1792| = 1536 = H: AtOrBelow gives (1536 - 1536) x 256 / 256 = 0.
    EXPECT_EQ(r[13 * kWidth + 10], 0);
    // Row 12: dy = 1280 = Hi: full.
    EXPECT_EQ(r[12 * kWidth + 10], 256);
    // Outside Oval, same corners: 0 inside the radius, a 1.66-pixel ramp (e = 424) beyond it.
    const Plane o = RegionWeights(3, 2, 3, 13, 18, 0);
    EXPECT_EQ(o[7 * kWidth + 10], 0);
    // Row 0 is 1792 from the centre, within Hp = 1960, so the chord decides: 16 x floor(sqrt(14884
    // - 12544)) = 768, widened to about 1024, and dx = -2560 lies beyond it.
    EXPECT_EQ(o[0 * kWidth + 0], 256);
    // Row 14, column 10: dy = 1792 (7 px), d = IntSqrt16((1792 >> 4)^2 + (-128 x 0.75 >> 4)^2) =
    // 16 x floor(sqrt(12544 + 36)) = 1792; weight (1792 - 1536) x 256 / 424 = 154.
    EXPECT_EQ(o[14 * kWidth + 10], 154);
    // An empty region chooses nothing, inside or outside.
    EXPECT_EQ(RegionWeights(1, 5, 5, 5, 18, 0)[0], 0);
}

TEST_F(BandLightModel2, SelectionMasksMatchTheModel)
{
    struct Levels {
        double black, white;
    };
    // In turn: the whole range, a rising ramp, a falling ramp, a hard step at 100, the pair of
    // zeros that chooses everything, and levels so close that the softness truncates to 0.
    const Levels levels[] = {{0, 255}, {50, 200}, {200, 50}, {100, 100}, {0, 0}, {30.5, 31.25}};
    for (int32_t kind : {1, 2, 5, 9}) {
        for (const Levels& l : levels) {
            for (bool invert : {false, true}) {
                Scene s = WideBand();
                s.maskFrom = kind;
                s.blackLevel = l.black;
                s.whiteLevel = l.white;
                s.invertMask = invert;
                s.maskColor = ArgbPixel(255, 200, 40, 120);
                CompareScenes(s, {0, 12}, {0, 30});
            }
        }
    }
}

TEST_F(BandLightModel2, SelectionMaskOverTheMaskLayerMatchesTheModel)
{
    for (int32_t kind : {1, 5, 9}) {
        Scene s = WideBand();
        s.maskFrom = kind;
        s.blackLevel = 40;
        s.whiteLevel = 180;
        s.maskLayer = true;
        CompareScenes(s, kSomeModes, {0, 120});
    }
}

TEST_F(BandLightModel2, RegionsMatchTheModel)
{
    struct Corners {
        double left, top, right, bottom;
    };
    // Wider than high (columns stretched), higher than wide (rows stretched), off the layer.
    const Corners corners[] = {{3, 2, 18, 13}, {7, 1, 14, 16}, {-4, 3, 12, 20}, {2.6, 1.4, 19.2, 14.7}};
    for (int32_t choice = 0; choice < 4; ++choice) {
        for (const Corners& c : corners) {
            // Blend 6 makes the ramp at least 7 pixels wide, more than the half extents 6 and 4 of
            // the first two regions, so no pixel there has full weight inside.
            for (double blend : {0.0, 2.5, 6.0}) {
                Scene s = WideBand();
                s.region = choice;
                s.regionLeft = c.left;
                s.regionTop = c.top;
                s.regionRight = c.right;
                s.regionBottom = c.bottom;
                s.regionBlend = blend;
                CompareScenes(s, {0, 20}, {0, 60});
            }
        }
    }
}

TEST_F(BandLightModel2, EmptyAndCoveringRegionsMatchTheModel)
{
    Scene s = WideBand();
    s.region = 1;  // an empty Outside region chooses nothing either
    // Equal left and right make the extent exactly 1, the largest value still treated as empty.
    s.regionLeft = 12;
    s.regionRight = 12;
    CompareScenes(s, {0, 12}, {0});
    s.region = 0;  // the whole layer with its soft edge outside: everything chosen
    s.regionLeft = -5;
    s.regionTop = -5;
    s.regionRight = 28;
    s.regionBottom = 22;
    s.regionBlend = 4;
    CompareScenes(s, {0, 12}, {0});
}

TEST_F(BandLightModel2, BothMasksTogetherMatchTheModel)
{
    Scene s = WideBand();
    s.maskFrom = 1;
    s.blackLevel = 20;
    s.whiteLevel = 220;
    s.region = 2;
    s.regionLeft = 2;
    s.regionTop = 1;
    s.regionRight = 20;
    s.regionBottom = 15;
    s.regionBlend = 3;
    s.intensity = 150;  // weights above 256 before the masks
    CompareScenes(s, kSomeModes, {0, 30, 135});
    s.shadow = true;
    s.ambient = 70;
    s.falloff = 30;
    CompareScenes(s, kSomeModes, {30, -90});
}

TEST_F(BandLightModel2, GelAndMatteMatchTheModel)
{
    for (int32_t gel = 1; gel <= 4; ++gel) {
        SCOPED_TRACE(kGelNames[gel]);
        Scene s;
        s.gel = gel;
        s.coneWidth = 14;
        CompareScenes(s, {0, 1, 3, 12, 17, 20, 21, 22}, {0, 30, 100});
        s.intensity = 160;  // the gel colour brightens above 100 %
        s.ambient = 60;
        // A mix below 100 % is what brings the mixing branches of GelSpanPixel into play; at 100
        // they are passed over.
        s.mix = 70;
        CompareScenes(s, {0, 4, 12, 20}, {0, 45});
        s.shadow = true;
        s.ambient = 100;
        s.mix = 100;
        CompareScenes(s, {0, 5, 21}, {30});
    }
}

TEST_F(BandLightModel2, GelWithFalloffAndShapeMatchesTheModel)
{
    for (int32_t gel = 1; gel <= 4; ++gel) {
        SCOPED_TRACE(kGelNames[gel]);
        Scene s;
        s.gel = gel;
        s.coneWidth = 20;
        s.falloff = 30;
        // A centre between pixels gives distances with fractions, so the separate truncations in
        // Geometry take part.
        s.centerX = 6.25;
        s.centerY = 5.5;
        for (double shape : {0.0, 12.0, 60.0}) {
            s.shape = shape;
            CompareScenes(s, {0, 12}, {0, 30, 200});
        }
    }
}

TEST_F(BandLightModel2, GelWithMasksMatchesTheModel)
{
    for (int32_t gel = 1; gel <= 4; ++gel) {
        SCOPED_TRACE(kGelNames[gel]);
        Scene s = WideBand();
        s.gel = gel;
        s.maskFrom = 2;
        s.blackLevel = 60;
        s.whiteLevel = 190;
        s.region = 3;
        s.regionLeft = 4;
        s.regionTop = 3;
        s.regionRight = 17;
        s.regionBottom = 12;
        s.regionBlend = 2;
        CompareScenes(s, {0, 3, 20}, {0, 30});
    }
}

TEST(BandLightModel2Edges, BoxBlurLineGivesTheWorkedValues)
{
    // Radius 0.5: weight 256 on the value, 128 on each neighbour; 384 at the two ends.
    const Plane o = BlurLine({0, 512, 0, 0, 0, 0}, 1, 128);
    // The window is cut at the start: only 256 on the 0 and 128 on the 512 remain, and 65536 / 384
    // is 170.
    EXPECT_EQ(o[0], (128 * 512) / 384);
    // The first complete window, still divided exactly: 131072 / 512 = 256.
    EXPECT_EQ(o[1], (256 * 512) / 512);
    // Interior: reciprocal 524288 / 512 = 1024, (1024 x 128 x 512) >> 19 = 128.
    EXPECT_EQ(o[2], 128);
    EXPECT_EQ(o[5], 0);
}

TEST_F(BandLightModel2, EdgeLightMatchesTheModel)
{
    for (int32_t from = 0; from < 5; ++from) {
        SCOPED_TRACE(kEdgeNames[from]);
        Scene s;
        s.coneWidth = 16;
        s.edgesFrom = from;
        s.edgeIntensity = 40;
        // -20 stands for 340 degrees, where the last kernel is blended with the first, and 135
        // falls exactly on a kernel.
        CompareScenes(s, {0, 12, 21}, {0, 30, -20, 135});
        s.edgeThreshold = 10;
        s.edgePostBlur = 1.3;  // divisor 920: the reciprocal falls short of the quotient
        // With the light itself off, this also checks that edge light overrides the base model's
        // early return.
        s.intensity = 0;  // the edges alone light
        CompareScenes(s, {0, 3}, {0, 30});
        s.intensity = 50;
        s.falloff = 40;
        s.shadow = true;
        s.shape = 30;
        CompareScenes(s, {0, 12}, {45, 200});
    }
}

TEST_F(BandLightModel2, EdgeLightWithMasksAndGelMatchesTheModel)
{
    // Edges from alpha carry a separate value through the masks into the result's alpha; edges
    // from luma act through the intensity alone.
    for (int32_t from : {0, 1}) {
        for (int32_t gel : {0, 1, 3, 4}) {
            SCOPED_TRACE(kGelNames[gel]);
            Scene s = WideBand();
            s.edgesFrom = from;
            s.edgeIntensity = 25;
            s.edgePostBlur = 0.7;
            s.gel = gel;
            s.maskFrom = 1;
            s.blackLevel = 30;
            s.whiteLevel = 200;
            s.region = 2;
            s.regionLeft = 2;
            s.regionTop = 1;
            s.regionRight = 20;
            s.regionBottom = 15;
            s.regionBlend = 2;
            CompareScenes(s, {0, 20}, {0, 30});
        }
    }
}

TEST_F(BandLightModel2, HalfResolutionMatchesTheModel)
{
    // A 46 x 34 layer at half resolution: the corners are fractions of the frame, the blend is
    // not scaled, the post blur is (2.6 becomes 1.3 pixels).
    Scene s = WideBand();
    s.downsample = 2;
    s.coneWidth = 40;
    s.region = 2;
    s.regionLeft = 4;
    s.regionTop = 2;
    s.regionRight = 19;
    s.regionBottom = 14;
    s.regionBlend = 2.5;
    // Black 10 and white 160 become lo 30 and softness 150 for this kind, so full weight begins at
    // a difference of 180.
    s.maskFrom = 9;
    s.blackLevel = 10;
    s.whiteLevel = 160;
    s.maskColor = ArgbPixel(255, 90, 200, 30);
    s.edgeIntensity = 30;
    s.edgePostBlur = 2.6;
    for (int32_t from : {0, 2}) {
        s.edgesFrom = from;
        CompareScenes(s, {0, 12}, {0, 30});
    }
}

TEST_F(BandLightModel2, OtherChannelsAndFractionalLevelsMatchTheModel)
{
    for (int32_t kind : {3, 4, 8}) {
        for (bool invert : {false, true}) {
            Scene s = WideBand();
            s.maskFrom = kind;
            s.blackLevel = 12.7;  // softness 127.5, used as 127
            s.whiteLevel = 140.2;
            // Inverted, the high level is 140 and the ramp 127 wide, so weight is full up to 13.
            // Not inverted, it starts at 12 and is full from 139.
            s.invertMask = invert;
            CompareScenes(s, {0, 3}, {0, 30});
        }
    }
}

TEST_F(BandLightModel2, GelAndMaskLayersTogetherMatchTheModel)
{
    // Both layers are the second picture: the mask measures its alpha, the gel colours the light.
    for (int32_t gel = 1; gel <= 4; ++gel) {
        SCOPED_TRACE(kGelNames[gel]);
        Scene s = WideBand();
        s.gel = gel;
        s.maskFrom = 5;
        s.blackLevel = 50;
        // Softness is 205, so the picture's alphas spread over the ramp: 60 gives (10 x 256) / 205
        // = 12, 128 gives 97, 254 gives 254 and 255 is full.
        s.whiteLevel = 255;
        s.maskLayer = true;
        // Keeps many intensities above 256 after the mask, so the brightening of the gel colour
        // and the caps at 256 are used.
        s.intensity = 300;
        CompareScenes(s, {0, 12, 20}, {0, 150});
    }
}

TEST_F(BandLightModel2, ViewEdgesOnlyMatchesTheModel)
{
    for (int32_t from = 0; from < 5; ++from) {
        SCOPED_TRACE(kEdgeNames[from]);
        Scene s;
        s.viewEdgesOnly = true;
        s.edgesFrom = from;
        s.edgeIntensity = 180;
        s.edgeThreshold = 5;
        s.edgePostBlur = 0.7;
        s.maskFrom = 1;  // the masks do not reach the grey picture
        s.blackLevel = 100;
        CompareScenes(s, {0}, {0, 30, -20});
    }
    Scene s;  // no edge intensity: black
    s.viewEdgesOnly = true;
    CompareScenes(s, {0}, {0});
}

}  // namespace
