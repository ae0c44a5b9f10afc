/*
 * Turns a mask's settings into the thresholds, flags and buffers that its row methods work from,
 * and reports which part of the image the mask can reach. Settings arrive either as black and
 * white levels or as a region of interest; both constructors hand them to Construct, which picks
 * the final kind and variant, converts levels to integers and 24.8 fixed point, and allocates the
 * rows last. Degenerate ranges are reduced there to Nothing or None, so the kind stored in a mask
 * can differ from the one requested. InitRegion destroys and rebuilds the mask in place, because
 * Construct expects freshly initialised members. Allocation failure raises an alert and leaves ok
 * at 0, which callers must test.
 */
#include "select/selectrix_mask.h"

#include <cmath>
#include <new>

#include "image/lookup_table.h"
#include "image/int_plane.h"
#include "host/messages.h"
#include "image/array_helpers.h"
#include "image/tqx_world.h"
#include "memory_exception.h"
#include "select/mask_internal.h"
#include "select/wave_table.h"

using namespace selectrix_detail;

SelectrixSettings::SelectrixSettings(int32_t kindIn, float blackLevel, float whiteLevel, ArgbPixel colorIn)
    : kind(kindIn), color(colorIn)
{
    // The order of the two levels picks the direction. Black 50 and white 80 give low 50, an open
    // high end and softness 30; black 80 and white 50 give an open low end, high 80 and the same
    // softness 30.
    if (blackLevel <= whiteLevel) {
        low = blackLevel;
        high = kOpenLevelEnd;
        softness = whiteLevel - blackLevel;
    } else {
        low = -kOpenLevelEnd;
        high = blackLevel;
        softness = blackLevel - whiteLevel;
    }
}

void SelectrixSettings::SetRegion(int32_t choice, float top, float left, float bottom, float right,
                                  float blend)
{
    *this = SelectrixSettings();
    // An item the popup does not have (the host's 0 arrives as 255) counts as All.
    if (choice < 0 || choice > 3) return;
    // Each corner pushed out by half a pixel.
    const float h = (right + 0.5f) - (left - 0.5f);
    const float v = (bottom + 0.5f) - (top - 0.5f);
    // Equal edges give exactly 1 (left = right = 10 gives 10.5 - 9.5), so a region without extent
    // is caught here along with swapped corners. Writing the test as !(x > 1) also catches NaN.
    if (!(h > 1.0f) || !(v > 1.0f)) {
        kind = static_cast<int32_t>(SelectrixKind::Nothing);  // an empty region chooses nothing, Outside too
        return;
    }
    kind = choice <= 1 ? kRectangle : kOval;
    centerColumn = (left + right) / 2.0f;
    centerRow = (top + bottom) / 2.0f;
    const float ratio = std::fabs(v) / std::fabs(h);
    aspect = ratio;
    // Makes Construct read aspect as the ratio height / width instead of as an amount.
    aspectIsAmount = 0;
    // The radius is measured along the shorter side, and Construct's stretch widens the longer
    // one. Columns 10..19 and rows 20..24 give h = 10, v = 5, aspect 0.5 and high 2.5; 2.5 / 0.5
    // is then the 5 pixel half width.
    high = ratio > 1.0f ? h / 2.0f : v / 2.0f;  // half the shorter extent
    softness = blend;
    // Cancels the softness in Construct's test of softness + lowLevel > 0, so a region becomes
    // AtOrBelow, or Above when inverted, and has no inner edge.
    low = -blend;
    invert = (choice == 1 || choice == 3) ? 1 : 0;
}

SelectrixMask::SelectrixMask() = default;

SelectrixMask::SelectrixMask(uint8_t interlacedIn, SelectrixSettings settings, TQXWorld* sourceIn)
{
    Construct(interlacedIn, settings, sourceIn);
}

SelectrixMask::SelectrixMask(uint8_t interlacedIn, int32_t kindIn, float blackLevel, float whiteLevel,
                             ArgbPixel color, TQXWorld* sourceIn)
{
    Construct(interlacedIn, SelectrixSettings(kindIn, blackLevel, whiteLevel, color), sourceIn);
}

SelectrixMask::~SelectrixMask() { Release(); }

// Frees what the mask owns; source is borrowed and left alone. The pointers are cleared so that a
// repeated call finds nothing to free.
void SelectrixMask::Release()
{
    FxDeleteArray(hardRow);
    FxDeleteArray(softRow);
    FxDeleteArray(wedgeRows);
    FreeRowTables();
    delete weights;
    hardRow = nullptr;
    softRow = nullptr;
    wedgeRows = nullptr;
    weights = nullptr;
}

void SelectrixMask::InitRegion(uint8_t interlacedIn, int32_t choice, float top, float left, float bottom,
                               float right, float blend, TQXWorld* sourceIn)
{
    SelectrixSettings settings;
    settings.SetRegion(choice, top, left, bottom, right, blend);
    // Running the destructor and then the constructor in the same storage resets every member,
    // including prepared and the weight plane, so nothing of an earlier region survives. The
    // settings are in a local and are not affected.
    this->~SelectrixMask();
    ::new (static_cast<void*>(this)) SelectrixMask(interlacedIn, settings, sourceIn);

    // Inside Rectangle covering the image with its whole soft edge outside: everything is chosen.
    // Only while the mask is still a rectangle, so that an empty region stays Nothing.
    if (choice == 0 && kind == kRectangle) {
        const float b = blend;
        const float w = static_cast<float>(width);
        const float hgt = static_cast<float>(height);
        // The edges have to clear the image by the blend width on all four sides. For a 100 x 80
        // image and blend 5, left and top must be at most -5, right at least 105 and bottom at
        // least 85.
        if ((left + b <= 0.0f || right + b <= 0.0f) && (top + b <= 0.0f || bottom + b <= 0.0f) &&
            (left - b >= w || right - b >= w) && (top - b >= hgt || bottom - b >= hgt)) {
            kind = kNone;
            allChosen = 1;
        }
    }
}

// Must run once on a fresh object: several members, such as stretchRows and stretchColumns, are
// only ever set here and rely on their initialisers for the other case. The steps depend on their
// order, since later ones read values that earlier ones converted or scaled.
void SelectrixMask::Construct(uint8_t interlacedIn, const SelectrixSettings& settings, TQXWorld* sourceIn)
{
    // 1. Initial state (the rest is zero by the member initialisers).
    interlaced = interlacedIn;
    source = sourceIn;
    scale = settings.scale;
    centerRow = settings.centerRow;
    centerColumn = settings.centerColumn;
    refColor = ArgbPixel();
    refHsl = HslColor();
    refHsl.alpha = 255;
    // Without a usable source, width and height stay 0 and the rows below are requested with no
    // entries.
    if (source != nullptr && source->pixels != nullptr && source->width > 0 && source->height > 0) {
        width = source->width;
        height = source->height;
    }
    // Taking off half a pixel makes 0 the centre of the first pixel: a centre of 14.5 becomes 14 *
    // 256 = 3584.
    centerRow256 = TruncSat((static_cast<double>(centerRow) - 0.5) * 256.0, kShapeLimit256);
    centerColumn256 = TruncSat((static_cast<double>(centerColumn) - 0.5) * 256.0, kShapeLimit256);

    // 2. Kind. Nothing (and any kind that no row code serves) is a complete mask with zero rows.
    kind = settings.kind;
    const bool known = kind == kNone || IsChannelKind(kind) || IsShapeKind(kind);
    if (!known) {
        kind = kNothing;
        channelRows = 1;
    } else {
        bool inverted = settings.invert != 0;

        // 3. Levels.
        float lowS = settings.low;
        float highS = settings.high;
        // Only the two levels are tripled; softness keeps the value that was set.
        if (kind == kRGBDiff) {
            lowS *= 3.0f;
            highS *= 3.0f;
        }
        low = lowS;
        high = highS;
        softness = TruncSat(settings.softness, kLevelLimit);
        refColor = settings.color;

        // 4. Reference colour in HSL (hue not wrapped).
        refHsl.FromPixel(refColor);

        // 5. Channel thresholds.
        lowLevel = TruncSat(low, kLevelLimit);
        highLevel = TruncSat(high, kLevelLimit);
        midLevel = (lowLevel + highLevel) / 2;
        highPlusSoft = highLevel + softness;
        highMinusSoft = highLevel - softness;
        lowPlusSoft = lowLevel + softness;
        lowMinusSoft = lowLevel - softness;
        levelSpan = highLevel - lowLevel;
        midSpan = midLevel - lowLevel;
        innerSpan = highMinusSoft - lowLevel;
        lowLevel256 = lowLevel * 256;
        highLevel256 = highLevel * 256;

        // 6. By kind.
        channelRows = 0;
        softWeights = 0;
        shapeRows = 0;
        if (kind == kNone) {
            allChosen = 1;
        } else if (IsChannelKind(kind)) {
            allChosen = 0;
            channelRows = 1;
            // Softness has already been truncated to a whole number, so a setting of 0.9 still
            // gives hard rows.
            softWeights = softness > 0 ? 1 : 0;
            // Decides whether the lower end matters. Low 50 with softness 30 sums to 80 and gives
            // Within; the open low end of about -1448 stays negative and gives AtOrBelow, which
            // tests the high end alone.
            if (static_cast<float>(softness) + low > 0.0f)
                variant = inverted ? kOutside : kWithin;
            else
                variant = inverted ? kAbove : kAtOrBelow;
        } else if (kind == kWedge) {
            // FixedAtan2 reads this table, so it has to be filled before any wedge angle is
            // computed.
            AtanTable16.FillAtan16();
            if (inverted) {
                // The complement: the wedge from the high ray round to the low one.
                const float oldLow = low;
                // A wedge from 30 to 90 degrees becomes one from 90 to 390. Clearing inverted
                // afterwards keeps the variant choice and the fix-ups from inverting it a second
                // time.
                low = high;
                high = oldLow + 360.0f;
                inverted = false;
            }
            ForeshortenAngle(&low, scale);
            ForeshortenAngle(&high, scale);
            MakeWaveTable(&SineWaveTable, 0, 0);
            shapeRows = 1;
        } else {
            if (kind == kOval) MakeWaveTable(&SineWaveTable, 0, 0);
            low *= scale;
            high *= scale;
            // Truncated a second time: a setting of 3.9 is already 3 here, and scale 0.5 makes it
            // 1. The edge width in step 7 goes back to the untruncated setting instead.
            softness = TruncSat(static_cast<double>(softness) * scale, kLevelLimit);
            shapeRows = 1;
        }

        // 7. Shape geometry.
        if (shapeRows) {
            softWeights = 1;
            allChosen = 0;
            shapeLow256 = TruncSat(256.0 * low, kShapeLimit256);
            shapeHigh256 = TruncSat(256.0 * high, kShapeLimit256);
            // 64 bits: the square of a radius past ~2896 px does not fit 32.
            shapeHighSquared256 = TruncSat64(static_cast<double>(high) * high * 256.0, 4.0e18);
            shapeMid256 = (shapeHigh256 + shapeLow256) / 2;
            // One pixel of soft edge beyond the settings' softness (1.66 for the Oval), unscaled.
            const double extra = kind == kOval ? 1.66 : 1.0;
            int32_t e = TruncSat((static_cast<double>(settings.softness) + extra) * 256.0, kShapeLimit256);
            if (e < 1) e = 1;  // a negative softness must not leave an empty ramp to divide by
            shapeHighPlusEdge256 = shapeHigh256 + e;
            // Dropping four bits leaves the radius in 1/16 pixel, so its square is in 1/256 square
            // pixel, the unit of shapeHighSquared256. An Oval with high 10 and softness 0 has e =
            // 424, giving 2984 >> 4 = 186 and 186 * 186 = 34596.
            const int64_t outer16 = shapeHighPlusEdge256 >> 4;
            shapeOuterSquared = outer16 * outer16;
            shapeHighMinusEdge256 = shapeHigh256 - e;
            shapeLowPlusEdge256 = shapeLow256 + e;
            shapeLowMinusEdge256 = shapeLow256 - e;

            const int32_t h256 = TruncSat(256.0 * high, kShapeLimit256);
            wedgeLow256 = TruncSat(256.0 * low, kShapeLimit256);
            wedgeMid256 = (wedgeLow256 + h256) / 2;
            wedgeSpan256 = h256 - wedgeLow256;
            wedgeHalfSpan256 = wedgeMid256 - wedgeLow256;
            // The added 1 keeps the width above 0 when softness is 0; wedgeSoft adds the same
            // 1/256 in floating point.
            wedgeSoft256 = TruncSat(256.0 * settings.softness, kShapeLimit256) + 1;
            wedgeSpanMinusSoft256 = wedgeSpan256 - wedgeSoft256;
            wedgeSpanMinusTwoSoft256 = wedgeSpan256 - 2 * wedgeSoft256;
            wedgeLow = low;
            wedgeHigh = high;
            wedgeMid = (high + low) * 0.5f;
            wedgeSpan = high - low;
            wedgeSoft = settings.softness + 1.0f / 256.0f;

            // Both forms end in one flagged axis and a factor of at most 1. As a ratio, 0.5 flags
            // columns and 2 flags rows, each with stretch 0.5. As an amount, 10 flags columns and
            // -10 flags rows, each with 1 / 1.33; an amount of 0 flags rows with a factor of 1,
            // which changes nothing.
            if (settings.aspectIsAmount == 0) {
                if (settings.aspect < 1.0f) {
                    stretchColumns = 1;
                    stretch = settings.aspect;
                } else {
                    stretchRows = 1;
                    stretch = 1.0f / settings.aspect;
                }
            } else if (settings.aspect > 0.0f) {
                stretchColumns = 1;
                stretch = 1.0f / (1.0f + 0.033f * settings.aspect);
            } else {
                stretchRows = 1;
                stretch = 1.0f / (1.0f - 0.033f * settings.aspect);
            }
            // A ratio of 0 or less (only callers' own settings) would divide by zero: no stretch.
            if (!(stretch > 0.0f)) stretch = 1.0f;
            // The floor keeps stretch16 at 1 or more and bounds the division by stretch in
            // GetBounds.
            if (stretch < 1.0f / 65536.0f) stretch = 1.0f / 65536.0f;
            stretch16 = TruncSat(65536.0 * stretch);

            if (softness + lowLevel > 0)
                variant = inverted ? kOutside : kWithin;
            else
                variant = inverted ? kAbove : kAtOrBelow;
        }

        // 8. Angular kinds.
        if (IsAngularKind(kind)) variant = inverted ? kOutside : kWithin;

        // 9. Fix-ups.
        const double span = static_cast<double>(high) - static_cast<double>(low);
        if (!inverted) {
            // Equal levels count as empty too: low = high = 100 gives Nothing, not the single
            // level 100.
            if (!(low < high) && kind != kNone) {
                kind = kNothing;
                shapeRows = 0;
                channelRows = 1;
            }
            // A hue range that covers the whole circle with its ramps chooses everything.
            if (IsAngularKind(kind) && span >= 2.0 * softness + 359.99) {
                kind = kNone;
                allChosen = 1;
            }
        } else {
            if (low == 0.0f && !IsShapeKind(kind) && !IsAngularKind(kind) && high >= 256.0f &&
                kind != kNone) {
                kind = kNothing;  // the outside of the full 0..255 range is empty
                channelRows = 1;
            }
            // This needs low above high by at least twice the softness. Low 100, high 60 and
            // softness 20 just meet it (40 + 60 <= 100); softness 21 does not.
            if (2.0 * softness + high <= low) {
                kind = kNone;  // the band to exclude is empty
                allChosen = 1;
            }
            if (IsAngularKind(kind) && span > 360.0 && kind != kNone) {
                kind = kNothing;
                channelRows = 1;
            }
        }
    }

    // 10. Rows, zero-filled so that no row is ever read unwritten.
    ok = 1;
    try {
        hardRow = FxNewArray<uint8_t>(static_cast<std::size_t>(width));
        softRow = FxNewArray<int32_t>(static_cast<std::size_t>(width));
    } catch (const CMemoryException&) {
        // The second allocation can fail after the first succeeded, so both are freed; a pointer
        // not yet assigned is still null. Clearing them keeps Release from freeing the same memory
        // again.
        FxDeleteArray(hardRow);
        FxDeleteArray(softRow);
        hardRow = nullptr;
        softRow = nullptr;
        AlertOutOfMemory();
        ok = 0;
        return;
    }
    // Tests the kind after the fix-ups, so a wedge reduced to Nothing or None gets no edge
    // records. If this allocation fails, the two rows stay allocated until Release.
    if (kind == kWedge) {
        try {
            wedgeRows = FxNewArray<WedgeLineRecord>(static_cast<std::size_t>(height) + 1);
        } catch (const CMemoryException&) {
            wedgeRows = nullptr;
            AlertOutOfMemory();
            ok = 0;
            return;
        }
        BuildWedgeEdges();
    }
}

void SelectrixMask::GetBounds(Rect& out) const
{
    out = Rect{};
    if (width > 0 && height > 0) {
        out.bottom = static_cast<int16_t>(height);
        out.right = static_cast<int16_t>(width);
    }
    // Anything but an inside Oval or Rectangle keeps the full image bounds set above.
    if (allChosen || channelRows || (kind != kOval && kind != kRectangle) ||
        (variant != kAtOrBelow && variant != kWithin))
        return;
    auto clampTo = [](int32_t v, int32_t hi) { return static_cast<int16_t>(v < 0 ? 0 : (v > hi ? hi : v)); };
    // For the region of columns 10..19 and rows 20..24, r is 640 and the column centre 3584.
    // Dividing by stretch 0.5 gives 1280, so left is 2304 / 256 = 9 and right is 4864 / 256 + 1 =
    // 20.
    int32_t r = shapeHigh256;
    if (stretchColumns) r = TruncSat(r / static_cast<double>(stretch));
    out.left = clampTo((centerColumn256 - r) / 256, width);
    out.right = clampTo((centerColumn256 + r) / 256 + 1, width);
    r = shapeHigh256;
    // Interlacing halves the vertical reach only; the columns above keep the full radius.
    if (interlaced) r /= 2;
    if (stretchRows) r = TruncSat(r / static_cast<double>(stretch));
    out.top = clampTo((centerRow256 - r) / 256, height);
    out.bottom = clampTo((centerRow256 + r) / 256 + 1, height);
}
