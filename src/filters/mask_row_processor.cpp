/*
 * Walks an image row by row and writes the processed pixel, the source pixel or a mix of both, as
 * a mask decides. The soft and hard loops take processed pixels from the row buffer, which
 * FillRowBuffer fills per row, or from the output itself in Processed mode. The table loops bypass
 * the row buffer and map source pixels straight into the output. Tables, offsets and
 * colouriseSource are plain members read as they stand, so they must be set before a loop starts.
 * The mask's row arrays are reused, so a row is blended before the next is computed.
 */
#include "filters/mask_row_processor.h"

#include <algorithm>
#include <cmath>

#include "filters/channel_planes.h"
#include "host/host_services.h"
#include "host/messages.h"
#include "image/tqx_world.h"
#include "memory_exception.h"
#include "select/selectrix_mask.h"

MaskRowProcessor::MaskRowProcessor(TQXWorld* sourceIn, TQXWorld* outputIn, TQXWorld* maskSourceIn,
                                   float mixIn, int16_t modeIn, SelectrixMask* maskIn, uint8_t alphaOnlyIn)
{
    Construct(sourceIn, outputIn, maskSourceIn, mixIn, modeIn, maskIn, alphaOnlyIn);
}

MaskRowProcessor::MaskRowProcessor(TQXWorld* sourceIn, TQXWorld* outputIn, TQXWorld* maskSourceIn,
                                   float mixIn, int16_t modeIn, SelectrixMask* maskIn, uint8_t alphaOnlyIn,
                                   int32_t colouriseSourceIn)
{
    Construct(sourceIn, outputIn, maskSourceIn, mixIn, modeIn, maskIn, alphaOnlyIn);
    colouriseSource = colouriseSourceIn;
}

MaskRowProcessor::MaskRowProcessor(TQXWorld* sourceIn, TQXWorld* outputIn, TQXWorld* maskSourceIn,
                                   float mixIn, int16_t modeIn, SelectrixMask* maskIn, uint8_t alphaOnlyIn,
                                   TQXWorld* temporary, int32_t /*radiusH*/, int32_t /*radiusV*/)
{
    Construct(sourceIn, outputIn, maskSourceIn, mixIn, modeIn, maskIn, alphaOnlyIn);
    // The temporary image is only tested for null and not kept. Clearing ready makes the row loops
    // return before they touch a pixel.
    if (ready && temporary == nullptr) {
        AlertOutOfMemory();
        ready = 0;
    }
}

void MaskRowProcessor::Construct(TQXWorld* sourceIn, TQXWorld* outputIn, TQXWorld* maskSourceIn, float mixIn,
                                 int16_t modeIn, SelectrixMask* maskIn, uint8_t alphaOnlyIn)
{
    source = sourceIn;
    output = outputIn;
    maskSource = maskSourceIn;
    mix = mixIn;
    mode = modeIn;
    mask = maskIn;
    alphaOnly = alphaOnlyIn;
    // A null source gives width 0 and an empty row buffer rather than a failed construction.
    width = source != nullptr ? source->width : 0;
    // Opaque black to start with (the pixel's default); the allocator raises its exception on failure.
    rowBuffer = FxNewArray<ArgbPixel>(static_cast<std::size_t>(std::max(width, 0)));
    // Reached only when the allocation did not raise, so a ready processor has its row buffer.
    ready = 1;
}

MaskRowProcessor::~MaskRowProcessor() { FxDeleteArray(rowBuffer); }

namespace {

// v of a source pixel by ColouriseSource; -1 when the source writes nothing.
inline int ColouriseValue(int32_t from, const ArgbPixel& p)
{
    // The weights add up to 256, so white gives exactly 255 and the result always fits a 256-entry
    // table. Red 200, green 100, blue 50 sum to 31850, which shifts down to 124; case 4 then gives
    // 131.
    const int luma = (77 * p.red + 150 * p.green + 29 * p.blue) >> 8;
    switch (from) {
        case 0:
            return luma;
        case 1:
            return p.red;
        case 2:
            return p.green;
        case 3:
            return p.blue;
        case 4:
            return 255 - luma;
        case 5:
            return 255 - p.red;
        case 6:
            return 255 - p.green;
        case 7:
            return 255 - p.blue;
        default:
            return -1;
    }
}

}  // namespace

void MaskRowProcessor::ColouriseRow(const ArgbPixel* sourceRow, ArgbPixel* outRow)
{
    // Leaving on an unknown source keeps the -1 of ColouriseValue from becoming a table index.
    if (colouriseSource < 0 || colouriseSource > 7 || output == nullptr) return;
    // The output's width, held to the rows the processor was built for.
    const int n = std::max(0, std::min<int>(output->width, width));
    for (int i = 0; i < n; ++i) {
        const int v = ColouriseValue(colouriseSource, sourceRow[i]);
        outRow[i] = ArgbPixel(sourceRow[i].alpha, lutRed[v], lutGreen[v], lutBlue[v]);
    }
}

// The base hooks write nothing, so the row buffer keeps its earlier pixels. Modes 1000 and 1003
// get their pixels from an override of CustomRow, mode 18 its alpha from an override of
// CustomAlphaRow.
void MaskRowProcessor::CustomRow(const ArgbPixel*, ArgbPixel*, int32_t) {}

void MaskRowProcessor::CustomAlphaRow(const ArgbPixel*, ArgbPixel*, int32_t) {}

namespace {

// c + (((b - c) x w) >> 8) on all four bytes, the shift arithmetic (floors).
inline ArgbPixel MixPixel(const ArgbPixel& c, const ArgbPixel& b, int32_t w)
{
    // Flooring makes halves fall downward in both directions: at w 128, going from 100 to 101
    // gives 100, and going from 101 to 100 also gives 100. For w between 1 and 255 the result
    // stays between the two bytes, so the cast loses nothing.
    auto mixByte = [w](int32_t cv, int32_t bv) { return static_cast<uint8_t>(cv + (((bv - cv) * w) >> 8)); };
    return ArgbPixel(mixByte(c.alpha, b.alpha), mixByte(c.red, b.red), mixByte(c.green, b.green),
                     mixByte(c.blue, b.blue));
}

// The processed pixel laid over the source pixel by weight w (0..256).
inline void MixRow(const ArgbPixel* sourceRow, const ArgbPixel* processed, ArgbPixel* out, const int32_t* w,
                   int n)
{
    for (int x = 0; x < n; ++x) {
        // Weights outside 0..256 are held to plain copies here, so MixPixel sees only 1..255.
        // Pixel x depends on index x alone, which lets out be the same row as processed.
        if (w[x] >= 256)
            out[x] = processed[x];
        else if (w[x] <= 0)
            out[x] = sourceRow[x];
        else
            out[x] = MixPixel(sourceRow[x], processed[x], w[x]);
    }
}

// Pixels the mask's rows cover: the row buffer, the mask and the output clip it.
int CoveredWidth(const MaskRowProcessor& p)
{
    // Output pixels to the right of this width are left untouched by the callers.
    int n = p.width;
    if (p.mask != nullptr) n = std::min<int>(n, p.mask->width);
    if (p.output != nullptr) n = std::min<int>(n, p.output->width);
    return std::max(n, 0);
}

}  // namespace

void MaskRowProcessor::MixByWeights(const ArgbPixel* sourceRow, ArgbPixel* outputRow)
{
    // Without a soft row the output row keeps what it held.
    if (mask == nullptr || mask->softRow == nullptr) return;
    MixRow(sourceRow, rowBuffer, outputRow, mask->softRow, CoveredWidth(*this));
}

void MaskRowProcessor::SelectByMask(const ArgbPixel* sourceRow, ArgbPixel* outputRow)
{
    if (mask == nullptr || mask->hardRow == nullptr) return;
    const uint8_t* hard = mask->hardRow;
    const int n = CoveredWidth(*this);
    for (int x = 0; x < n; ++x) outputRow[x] = hard[x] == 0 ? sourceRow[x] : rowBuffer[x];
}

int32_t MaskRowProcessor::RowCount() const
{
    // Returning 0 keeps the row loops from running at all, so their bodies can use source and
    // output without testing them again.
    if (source == nullptr || output == nullptr || source->pixels == nullptr || output->pixels == nullptr)
        return 0;
    int32_t h = std::min<int32_t>(output->height, source->height);
    if (maskSource != nullptr && maskSource->pixels != nullptr) h = std::min<int32_t>(h, maskSource->height);
    return h;
}

void MaskRowProcessor::RunMaskedRows(HostServices* host)
{
    if (!ready) return;
    // A mix that is NaN or infinite counts as 0, which leaves the processed image at full
    // strength. The clamp keeps the product below within int32_t.
    const float m = std::isfinite(mix) ? std::clamp(mix, -1.0e6f, 1.0e6f) : 0.0f;
    // Turns the percentage into 256ths: 50 gives 128, and 100 gives 256, which leaves the
    // processed image a weight of 0. A negative mix pushes the weight above 256, where it counts
    // as full.
    const int32_t mixWeight = static_cast<int32_t>(static_cast<double>(m) * 2.56);
    const bool everyPixel = mask == nullptr || mask->allChosen || chooseAll;
    // Channel masks measure the separate mask image when it has pixels, otherwise the source
    // itself.
    const TQXWorld* measured = maskSource != nullptr && maskSource->pixels != nullptr ? maskSource : source;
    for (int32_t y = 0; y < RowCount(); ++y) {
        // Row 0 is included, so the host can stop the loop before anything is written. A later
        // stop keeps the finished rows and leaves the rest as they were.
        if ((y & 63) == 0 && host != nullptr && host->Progress(0, 0) != 0) return;
        const ArgbPixel* sourceRow = RowAt(*source, y);
        ArgbPixel* outputRow = RowAt(*output, y);
        if (mask == nullptr) {
            // Without a mask every pixel is chosen: only the mix lays the source back.
            const int32_t w = 256 - mixWeight;
            const int n = std::min<int>(width, output->width);
            // In Processed mode the output row is itself the processed input and is blended in
            // place, so the row buffer is filled only for the other modes.
            if (mode != static_cast<int16_t>(RowMode::Processed)) FillRowBuffer(sourceRow, y);
            const ArgbPixel* processed =
                mode == static_cast<int16_t>(RowMode::Processed) ? outputRow : rowBuffer;
            for (int x = 0; x < n; ++x)
                outputRow[x] = w >= 256 ? processed[x]
                                        : (w <= 0 ? sourceRow[x] : MixPixel(sourceRow[x], processed[x], w));
            continue;
        }
        // The weights are set anew on every row, even when all pixels are chosen, ahead of the
        // ScaleWeights call for that row. Shape masks need only the row number; channel masks need
        // the pixels of the measured row.
        if (everyPixel)
            mask->ResetWeights();
        else if (!mask->channelRows)
            mask->ComputeShapeRow(y);
        else
            mask->ComputeSoftRow(RowAt(*measured, y));
        // A mix of 0 would scale by 256, the full weight, so the call is skipped.
        if (mixWeight != 0) mask->ScaleWeights(256 - mixWeight);
        if (mode == static_cast<int16_t>(RowMode::Processed)) {
            // The output row is both the processed input and the target; MixRow allows this
            // because it never looks at a neighbouring pixel.
            MixRow(sourceRow, outputRow, outputRow, mask->softRow, CoveredWidth(*this));
        } else {
            // The buffer must be filled first, since MixByWeights takes its processed pixels from
            // there.
            FillRowBuffer(sourceRow, y);
            MixByWeights(sourceRow, outputRow);
        }
    }
}

// Does not read mix, so a caller that wants a mix has to use RunMaskedRows, as MaskedBoxBlur does
// when mix is above 0.
void MaskRowProcessor::RunHardMaskedRows(HostServices* host)
{
    if (!ready) return;
    const bool everyPixel = mask == nullptr || mask->allChosen || chooseAll;
    const TQXWorld* measured = maskSource != nullptr && maskSource->pixels != nullptr ? maskSource : source;
    if (mask != nullptr && everyPixel && mode == static_cast<int16_t>(RowMode::Processed)) {
        // Every pixel chosen: the processed rows stay as they are (every hard row is all ones);
        // only the progress checks are left.
        for (int32_t y = 0; y < RowCount(); ++y) {
            if ((y & 63) == 0 && host != nullptr && host->Progress(0, 0) != 0) return;
            if (y == 0) mask->ChooseAllHardRow();
        }
        return;
    }
    for (int32_t y = 0; y < RowCount(); ++y) {
        if ((y & 63) == 0 && host != nullptr && host->Progress(0, 0) != 0) return;
        const ArgbPixel* sourceRow = RowAt(*source, y);
        ArgbPixel* outputRow = RowAt(*output, y);
        if (mask == nullptr) {
            // With no mask, Processed mode has nothing to write, because the output already holds
            // the result.
            if (mode != static_cast<int16_t>(RowMode::Processed)) {
                FillRowBuffer(sourceRow, y);
                std::copy(rowBuffer, rowBuffer + std::min<int>(width, output->width), outputRow);
            }
            continue;
        }
        if (everyPixel)
            mask->ChooseAllHardRow();
        else if (!mask->channelRows)
            mask->ComputeShapeHardRow(y, 0);
        else
            mask->ComputeHardRow(RowAt(*measured, y));
        // Chosen pixels already hold the processed value, so only the rejected ones are
        // overwritten with the source.
        if (mode == static_cast<int16_t>(RowMode::Processed)) {
            const uint8_t* hard = mask->hardRow;
            if (hard == nullptr) continue;
            const int n = CoveredWidth(*this);
            for (int x = 0; x < n; ++x)
                if (hard[x] == 0) outputRow[x] = sourceRow[x];
        } else {
            FillRowBuffer(sourceRow, y);
            SelectByMask(sourceRow, outputRow);
        }
    }
}

// Fills by the processor's width, not the output's, so the source row must hold at least width
// pixels. Clipping to the output happens later, when the buffer is blended or copied.
void MaskRowProcessor::FillRowBuffer(const ArgbPixel* sourceRow, int32_t y)
{
    const int n = std::max(width, 0);
    ArgbPixel* out = rowBuffer;
    auto greyTable = [&]() {
        for (int x = 0; x < n; ++x)
            out[x] = ArgbPixel(sourceRow[x].alpha, lutRed[sourceRow[x].red], lutRed[sourceRow[x].green],
                               lutRed[sourceRow[x].blue]);
    };
    auto colourTables = [&]() {
        for (int x = 0; x < n; ++x)
            out[x] = ArgbPixel(sourceRow[x].alpha, lutRed[sourceRow[x].red], lutGreen[sourceRow[x].green],
                               lutBlue[sourceRow[x].blue]);
    };
    switch (mode) {
        case 8:
        case 10:
        case 14:
            if (alphaOnly) {
                for (int x = 0; x < n; ++x) out[x].alpha = lutRed[sourceRow[x].alpha];
            } else {
                greyTable();
            }
            break;
        case 11:
            if (curveForm == 2) {
                // The sum is formed in 64 bits because a large offset could overflow 32. The
                // result is held to a byte: 200 + 100 gives 255 and 20 - 50 gives 0.
                auto offset = [](int32_t v, int32_t d) {
                    const int64_t s = static_cast<int64_t>(v) + d;
                    return static_cast<uint8_t>(s < 0 ? 0 : (s >= 255 ? 255 : s));
                };
                // Alpha is copied as it is; offsets[0], the alpha entry, is not used here.
                for (int x = 0; x < n; ++x)
                    out[x] = ArgbPixel(sourceRow[x].alpha, offset(sourceRow[x].red, offsets[1]),
                                       offset(sourceRow[x].green, offsets[2]),
                                       offset(sourceRow[x].blue, offsets[3]));
            } else {
                colourTables();
            }
            break;
        case 12:
        case 13:
            ColouriseRow(sourceRow, out);
            break;
        case 16:
            // The planes write their own count of pixels: only when the row buffer can hold them.
            if (planes != nullptr && planes->ready && planes->count <= width)
                planes->SelectChannelSources(sourceRow, out);
            break;
        case 18:
            // The hook must run before the table, which is applied to the alpha it leaves in the
            // buffer rather than to the source alpha.
            CustomAlphaRow(sourceRow, out, y);
            for (int x = 0; x < n; ++x) out[x].alpha = lutRed[out[x].alpha];
            break;
        case 1000:
        case 1003:
            CustomRow(sourceRow, out, y);
            break;
        case 1001:
            greyTable();
            break;
        case 1002:
            colourTables();
            break;
        default:
            break;  // the row buffer keeps what it held
    }
}

namespace {

// Truncated toward zero, low 8 bits; a value no integer holds (or NaN) gives 0.
uint8_t LowByte(long double v)
{
    // Converting a floating value that int64_t cannot hold is undefined, so the range is tested
    // first. The negated test also catches NaN, for which both comparisons are false. Values in
    // range wrap instead of saturating: 300 becomes 44.
    if (!(v > -9.0e18L && v < 9.0e18L)) return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xff);
}

}  // namespace

// Each table entry i is turned into a position t, folded if asked, then placed on the ramp below
// or above the midpoint. With low 0, middle 200, high 100 and midpoint 128, entry 64 becomes 100
// and entry 192 becomes 150. The high colour belongs to position 256, so at frequency 1 entry 255
// stops just short of it.
void MaskRowProcessor::FillThreeColorGradient(const ArgbPixel* low, const ArgbPixel* middle,
                                              const ArgbPixel* high, float midpoint, float frequency,
                                              int32_t wrap)
{
    float m = midpoint;
    // Written as a negated test so that a NaN midpoint also becomes 0.1. The two limits keep both
    // ramp lengths, M and R, above zero for the divisions below.
    if (!(m > 0.1f)) m = 0.1f;
    if (m >= 255.9f) m = 255.9f;
    const long double M = m, R = 256.0f - m;
    const long double invM = 1.0L / M, invR = 1.0L / R;
    for (int i = 0; i < 256; ++i) {
        long double t = i;
        if (frequency != 1.0f) {
            double d = i * static_cast<double>(frequency);
            // Mirroring has a period of 512: at frequency 2, entry 200 lands on 400 and folds back
            // to 112, while repeating would give 144. Negative positions mirror too, so -100
            // becomes 412 and then 100.
            if (wrap == 0) {
                d = d >= 0.0 ? std::fmod(d, 512.0) : 512.0 - std::fmod(-d, 512.0);
                if (d >= 256.0) d = 512.0 - d;
            } else if (wrap == 1) {
                // fmod keeps the sign: a negative frequency would leave t below the low colour.
                d = std::fmod(d, 256.0);
                if (d < 0.0) d += 256.0;
            }
            t = d;
        }
        // Blends two colours by the distance of t from each end of its ramp. Without folding t can
        // leave 0..256; the ramp then runs on past its end colour and LowByte wraps the result.
        auto component = [&](int lo, int mid, int hi) {
            if (t <= M) return LowByte((mid * t + lo * (M - t)) * invM);
            return LowByte((mid * (R - (t - M)) + hi * (t - M)) * invR);
        };
        lutRed[i] = component(low->red, middle->red, high->red);
        lutGreen[i] = component(low->green, middle->green, high->green);
        lutBlue[i] = component(low->blue, middle->blue, high->blue);
    }
}

// Shared walk of the four table loops. The kernel receives a source pixel and the output pixel to
// change, so it decides which channels of the output survive. Neither mode nor mix is read, and
// the row buffer is not used.
template <class Kernel>
void MaskRowProcessor::RunHardTableRows(HostServices* host, bool colourise, Kernel kernel)
{
    if (!ready || source == nullptr || output == nullptr || source->pixels == nullptr ||
        output->pixels == nullptr)
        return;
    // Also guarantees that the colourise kernel never sees the -1 of ColouriseValue.
    if (colourise && (colouriseSource < 0 || colouriseSource > 7)) return;  // no pixel of any row is written
    const bool everyPixel = mask == nullptr || mask->allChosen || chooseAll;
    const TQXWorld* measured = maskSource != nullptr && maskSource->pixels != nullptr ? maskSource : source;
    for (int32_t y = 0; y < RowCount(); ++y) {
        if ((y & 63) == 0 && host != nullptr && host->Progress(0, 0) != 0) return;
        const ArgbPixel* s = RowAt(*source, y);
        ArgbPixel* o = RowAt(*output, y);
        const int n = std::max(0, std::min<int>({output->width, source->width, width}));
        if (everyPixel) {
            // This path goes through the virtual ColouriseRow, so an override takes effect here;
            // partly chosen rows use the kernel instead. A change to the mapping has to cover
            // both.
            if (colourise) {
                ColouriseRow(s, o);
            } else {
                for (int x = 0; x < n; ++x) kernel(s[x], o[x]);
            }
            continue;
        }
        // Channel rows take precedence over shape rows. With neither flag set, a colourise run
        // still asks for a shape row, while the other table loops leave the output row alone.
        if (mask->channelRows)
            mask->ComputeHardRow(RowAt(*measured, y));
        else if (mask->shapeRows || colourise)
            mask->ComputeShapeHardRow(y, 0);
        else
            continue;  // the row stays as it is
        const uint8_t* hard = mask->hardRow;
        if (hard == nullptr) continue;
        // The hard row is read only as far as the mask's width; output pixels beyond it are not
        // written.
        const int chosen = std::min<int>(n, mask->width);
        for (int x = 0; x < chosen; ++x) {
            if (hard[x] == 0)
                o[x] = s[x];
            else
                kernel(s[x], o[x]);
        }
    }
}

void MaskRowProcessor::RunHardAlphaLutRows(HostServices* host)
{
    // Assigns alpha alone, so a chosen pixel keeps the colours already in the output, while a
    // rejected one is replaced whole by the source pixel.
    RunHardTableRows(host, false, [this](const ArgbPixel& s, ArgbPixel& o) { o.alpha = lutRed[s.alpha]; });
}

void MaskRowProcessor::RunHardLutRows(HostServices* host)
{
    RunHardTableRows(host, false, [this](const ArgbPixel& s, ArgbPixel& o) {
        o = ArgbPixel(s.alpha, lutRed[s.red], lutRed[s.green], lutRed[s.blue]);
    });
}

void MaskRowProcessor::RunHardLut3Rows(HostServices* host)
{
    RunHardTableRows(host, false, [this](const ArgbPixel& s, ArgbPixel& o) {
        o = ArgbPixel(s.alpha, lutRed[s.red], lutGreen[s.green], lutBlue[s.blue]);
    });
}

void MaskRowProcessor::RunHardColouriseRows(HostServices* host)
{
    // Repeats the mapping of ColouriseRow one pixel at a time, for rows where the mask picks only
    // some pixels.
    RunHardTableRows(host, true, [this](const ArgbPixel& s, ArgbPixel& o) {
        const int v = ColouriseValue(colouriseSource, s);
        o = ArgbPixel(s.alpha, lutRed[v], lutGreen[v], lutBlue[v]);
    });
}
