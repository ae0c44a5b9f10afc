/*
 * Applies two colour changes, inversion by mode and an HSL shift, and lets a selection mask and a
 * mix decide how much of the result reaches the destination. Both procedures check the images,
 * build the mask and allocate a working row before they write anything. For each row, soft weights
 * then blend source and processed pixels, hard bytes choose between them, and a mask that chooses
 * everything takes the processed pixels directly. Progress is asked at rows 0, 64, 128 and so on;
 * a non-zero answer stops there and leaves the remaining rows as they were.
 */
#include "filters/colour_filters.h"

#include <array>
#include <cmath>
#include <memory>

#include "composite/hsl_color.h"
#include "filters/colour_filter_steps.h"
#include "host/host_services.h"
#include "host/messages.h"
#include "image/tqx_world.h"
#include "memory_exception.h"

using namespace colour_filter_steps;

namespace {

// Memory from FxNewArray has to go back through FxDeleteArray; the default deleter of unique_ptr
// would call delete[] instead.
struct PixelArrayFree
{
    void operator()(ArgbPixel* p) const { FxDeleteArray(p); }
};
using PixelArray = std::unique_ptr<ArgbPixel[], PixelArrayFree>;

// count pixels of opaque black, or null after the out-of-memory alert.
PixelArray NewOpaqueBlackRow(int32_t count)
{
    try {
        return PixelArray(FxNewArray<ArgbPixel>(static_cast<std::size_t>(count > 0 ? count : 0)));
    } catch (const CMemoryException&) {
        // The exception ends here: callers see a null row and return before touching the
        // destination.
        AlertOutOfMemory();
        return PixelArray();
    }
}

inline uint8_t Inv(uint8_t v) { return static_cast<uint8_t>(255 - v); }

inline ArgbPixel InvertRgb(const ArgbPixel& p) { return ArgbPixel(p.alpha, Inv(p.red), Inv(p.green), Inv(p.blue)); }

// Y' = 255 - Y of the YIQ space, I and Q kept; constants single precision, sums in long double.
ArgbPixel InvertLuminance(const ArgbPixel& p)
{
    const long double r = p.red, g = p.green, b = p.blue;
    const long double y = static_cast<long double>(0.299f) * r + static_cast<long double>(0.587f) * g +
                          static_cast<long double>(0.114f) * b;
    const long double i = static_cast<long double>(0.596f) * r - static_cast<long double>(0.275f) * g -
                          static_cast<long double>(0.321f) * b;
    const long double q = static_cast<long double>(0.212f) * r - static_cast<long double>(0.528f) * g +
                          static_cast<long double>(0.311f) * b;
    const long double y2 = 255.0L - y;
    // Pure red (255, 0, 0) has y 76.245, i 151.98 and q 54.06, so y2 is 178.755 and the sums are
    // about 357.3, 102.8 and 102.0 (just below), giving (255, 102, 101). Sums outside 0..255 are
    // normal for strong colours, hence the clamp.
    const long double r2 = y2 + static_cast<long double>(0.955f) * i + static_cast<long double>(0.618f) * q;
    const long double g2 = y2 - static_cast<long double>(0.271f) * i - static_cast<long double>(0.644f) * q;
    const long double b2 = y2 - static_cast<long double>(1.11f) * i + static_cast<long double>(1.70f) * q;
    // Truncated first, then held: -0.9 gives 0 and 254.9 gives 254.
    auto held = [](long double v) { return ClampByte(static_cast<int32_t>(v)); };
    return ArgbPixel(p.alpha, held(r2), held(g2), held(b2));
}

template <int32_t M>
ArgbPixel InvertPixel(const ArgbPixel& p)
{
    // M is known at compile time, so each instantiation keeps just its own branch and the mode
    // costs nothing per pixel.
    if constexpr (M == 0) return InvertRgb(p);
    if constexpr (M == 1) return ArgbPixel(Inv(p.alpha), Inv(p.red), Inv(p.green), Inv(p.blue));
    if constexpr (M == 2) return ArgbPixel(Inv(p.alpha), p.red, p.green, p.blue);
    if constexpr (M == 3) return ArgbPixel(p.alpha, Inv(p.red), p.green, p.blue);
    if constexpr (M == 4) return ArgbPixel(p.alpha, p.red, Inv(p.green), p.blue);
    if constexpr (M == 5) return ArgbPixel(p.alpha, p.red, p.green, Inv(p.blue));
    if constexpr (M == 6) return ArgbPixel(p.alpha, Inv(p.red), Inv(p.green), p.blue);
    if constexpr (M == 7) return ArgbPixel(p.alpha, Inv(p.red), p.green, Inv(p.blue));
    if constexpr (M == 8) return ArgbPixel(p.alpha, p.red, Inv(p.green), Inv(p.blue));
    if constexpr (M == 9) return InvertLuminance(p);
    if constexpr (M >= 10) {
        HslColor hsl;
        hsl.FromPixel(p);
        // Hue 0 becomes 360 and is passed on to ToPixel without wrapping.
        if constexpr (M == 10) hsl.hue = 360.0f - hsl.hue;
        if constexpr (M == 11) hsl.saturation = 1.0f - hsl.saturation;
        // Full saturation and none change places, so a grey, with saturation 0, goes to ToPixel
        // with saturation 1.
        if constexpr (M == 12) hsl.lightness = 255.0f - hsl.lightness;
        hsl.alpha = p.alpha;
        ArgbPixel out;
        hsl.ToPixel(out);
        return out;
    }
}

template <int32_t M>
void InvertRow(const ArgbPixel* source, ArgbPixel* out, int32_t count)
{
    for (int32_t x = 0; x < count; ++x) out[x] = InvertPixel<M>(source[x]);
}

using InvertRowFn = void (*)(const ArgbPixel*, ArgbPixel*, int32_t);
// Entry k of the table is InvertRow<k>. Raising kInvertModeCount adds an entry by itself, but the
// new mode also needs a branch in InvertPixel: without one it falls into M >= 10 and is converted
// to HSL and back with no change between.
template <std::size_t... I>
constexpr std::array<InvertRowFn, sizeof...(I)> MakeInvertRows(std::index_sequence<I...>)
{
    return {&InvertRow<static_cast<int32_t>(I)>...};
}
constexpr auto kInvertRows = MakeInvertRows(std::make_index_sequence<kInvertModeCount>{});

}  // namespace

void InvertRowOp::Apply(const ArgbPixel* sourceRow, ArgbPixel* outRow) const
{
    // Tested before the cast, because a negative mode would become a huge table index.
    if (mode < 0 || mode >= kInvertModeCount) return;
    kInvertRows[static_cast<std::size_t>(mode)](sourceRow, outRow, width);
}

void MaskedInvert(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                  SelectrixSettings settings, float mix, int32_t mode, uint8_t interlaced)
{
    // Unknown modes would lay the buffer's opaque black over the chosen pixels: do nothing instead.
    if (mode < 0 || mode >= kInvertModeCount) return;
    TQXWorld* measured = MeasuredImage(maskImage, source);
    if (!ImagesUsable(source, destination, measured)) return;
    SelectrixMask mask(interlaced, settings, measured);
    if (!mask.ok) return;
    const int32_t mixWeight = MixWeightOf(mix);
    const int32_t width = destination->width;
    PixelArray buffer = NewOpaqueBlackRow(width);
    if (!buffer) return;
    const InvertRowOp op{width, mode};
    // Hard bytes cannot leave a share of the source in a pixel, so a mix that reaches weight 1
    // forces the soft path even for a hard mask. Mix 50 gives 128 and scales the mask's weights by
    // 128; mix 0.3 gives trunc(0.768) = 0 and stays on the hard path.
    const bool soft = mask.softWeights || mixWeight >= 1;
    const bool rgb = mode == static_cast<int32_t>(InvertMode::Rgb);
    for (int32_t y = 0; y < destination->height; ++y) {
        if ((y & 63) == 0 && host != nullptr && host->Progress(0, 0) != 0) break;
        const ArgbPixel* s = RowAt(*source, y);
        ArgbPixel* o = RowAt(*destination, y);
        const ArgbPixel* m = RowAt(*measured, y);
        if (soft) {
            FillSoftRow(mask, m, y, mixWeight);
            // The inverted row goes to the buffer because the mix still needs the source pixels,
            // which writing to o first would destroy if both images shared their storage.
            op.Apply(s, buffer.get());
            MixRowBySoftWeights(s, buffer.get(), o, mask.softRow, width);
        } else if (!rgb) {
            if (mask.allChosen) {
                // With everything chosen there is nothing to select, so the row goes straight to
                // the destination without the buffer.
                op.Apply(s, o);
                continue;
            }
            if (mask.channelRows)
                mask.ComputeHardRow(m);
            else
                mask.ComputeShapeHardRow(y, 0);
            op.Apply(s, buffer.get());
            SelectRowByHardBytes(s, buffer.get(), o, mask.hardRow, width);
        } else if (mask.allChosen) {
            for (int32_t x = 0; x < width; ++x) o[x] = InvertRgb(s[x]);
        } else if (mask.channelRows || mask.shapeRows) {
            if (mask.channelRows)
                mask.ComputeHardRow(m);
            else
                mask.ComputeShapeHardRow(y, 0);
            const uint8_t* hard = mask.hardRow;
            // Unchosen pixels are copied from the source, so the row is complete whatever the
            // destination held before.
            for (int32_t x = 0; x < width; ++x) o[x] = hard[x] == 0 ? s[x] : InvertRgb(s[x]);
        }
        // A mask with none of the three row kinds leaves the destination row unwritten.
    }
}

HslShift::HslShift(float hueOffsetIn, float saturationOffsetIn, float lightnessOffsetIn, int32_t countIn)
    : count(countIn > 0 ? countIn : 0),
      hueOffset(hueOffsetIn),
      saturationOffset(saturationOffsetIn),
      lightnessOffset(lightnessOffsetIn)
{
    try {
        buffer = FxNewArray<ArgbPixel>(static_cast<std::size_t>(count));  // opaque black
        ok = 1;
    } catch (const CMemoryException&) {
        buffer = nullptr;
        AlertOutOfMemory();
        ok = 0;
    }
}

// This runs after a failed allocation too, since the constructor catches the exception and
// finishes; buffer is then null.
HslShift::~HslShift() { FxDeleteArray(buffer); }

ArgbPixel HslShift::ShiftPixel(const ArgbPixel& p) const
{
    HslColor hsl;
    hsl.FromPixel(p);
    hsl.hue += hueOffset;
    if (hsl.saturation > 0.0f) {
        // A grey has no hue to saturate: it stays grey.
        hsl.saturation += saturationOffset;
        // Held here because the offset can carry it past either end: saturation 0.8 with offset
        // 0.5 would reach 1.3 and becomes 1.
        if (hsl.saturation < 0.0f) hsl.saturation = 0.0f;
        if (hsl.saturation > 1.0f) hsl.saturation = 1.0f;
    }
    // Unlike saturation, lightness also shifts for greys, so they get lighter or darker while
    // staying grey.
    hsl.lightness += lightnessOffset;
    if (hsl.lightness < 0.0f) hsl.lightness = 0.0f;
    if (hsl.lightness > 255.0f) hsl.lightness = 255.0f;
    hsl.alpha = p.alpha;
    ArgbPixel out;
    hsl.ToPixel(out);
    return out;
}

void HslShift::ApplyRow(const ArgbPixel* sourceRow, ArgbPixel* outRow) const
{
    for (int32_t x = 0; x < count; ++x) outRow[x] = ShiftPixel(sourceRow[x]);
}

void MaskedHslShift(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                    SelectrixSettings settings, float mix, float hueShift, float saturationShift,
                    float lightnessShift, uint8_t interlaced)
{
    TQXWorld* measured = MeasuredImage(maskImage, source);
    if (!ImagesUsable(source, destination, measured)) return;
    SelectrixMask mask(interlaced, settings, source);
    if (!mask.ok) return;
    const int32_t mixWeight = MixWeightOf(mix);
    // Percent to the HslColor scales; a shift that is not a number shifts nothing (the conversion
    // back would have to truncate a NaN).
    auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const float hueOffset = finite(hueShift);
    // Saturation -50 becomes an offset of -0.5 and lightness 20 becomes 51; hue is already in
    // degrees and needs no factor.
    const float saturationOffset = finite(saturationShift) * 0.01f;
    const float lightnessOffset = finite(lightnessShift) * 2.55f;
    const int32_t width = destination->width;
    const HslShift shift(hueOffset, saturationOffset, lightnessOffset, width);
    if (!shift.ok) return;
    const bool soft = mask.softWeights || mixWeight >= 1;
    for (int32_t y = 0; y < destination->height; ++y) {
        if ((y & 63) == 0 && host != nullptr && host->Progress(0, 0) != 0) break;
        const ArgbPixel* s = RowAt(*source, y);
        ArgbPixel* o = RowAt(*destination, y);
        const ArgbPixel* m = RowAt(*measured, y);
        if (soft) {
            FillSoftRow(mask, m, y, mixWeight);
            // shift is const, but that fixes only the pointer it holds; the pixels of its buffer
            // stay writable and are overwritten for each soft row.
            shift.ApplyRow(s, shift.buffer);
            MixRowBySoftWeights(s, shift.buffer, o, mask.softRow, width);
        } else if (mask.allChosen) {
            // ShiftPixel returns a finished pixel before it is stored, so this also works when s
            // and o are the same row.
            shift.ApplyRow(s, o);
        } else if (mask.channelRows || mask.shapeRows) {
            if (mask.channelRows)
                mask.ComputeHardRow(m);
            else
                mask.ComputeShapeHardRow(y, 0);
            const uint8_t* hard = mask.hardRow;
            // Only chosen pixels take the trip through HSL; the others keep their exact source
            // bytes instead of a rounded round trip.
            for (int32_t x = 0; x < width; ++x) o[x] = hard[x] == 0 ? s[x] : shift.ShiftPixel(s[x]);
        }
        // A mask with none of the three row kinds leaves the destination row unwritten.
    }
}
