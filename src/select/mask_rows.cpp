// Mask rows, the precomputed weight plane and the "View Selectrix" display.
#include <algorithm>
#include <cstring>

#include "image/cpu_features.h"
#include "image/int_plane.h"
#include "host/messages.h"
#include "image/pixel_math.h"
#include "image/tqx_world.h"
#include "select/mask_internal.h"
#include "select/mask_row_loops.h"
#include "select/selectrix_mask.h"

using namespace selectrix_detail;

// y is passed on unchecked; FillWeightRow and FillHardRow compare it with height before they call
// this.
const ArgbPixel* SelectrixMask::SourceRow(int32_t y) const { return RowAt(*source, y); }

// The smaller of both widths, so a loop up to it stays within the image row as well as within
// softRow.
int32_t SelectrixMask::RowSpan(const TQXWorld* image) const
{
    return image->width < width ? image->width : width;
}

// Computes the weights of all rows once and keeps them in a plane, which later calls read instead
// of working from the source. The prepared flag is set only at the end, so that FillWeightRow
// computes rows during the build rather than copying them from the plane.
void SelectrixMask::Prepare(int32_t /*ignored*/)
{
    // A second call would only rebuild the same plane.
    if (prepared || kind == kNone || kind == kNothing || !ok || width <= 0 || height <= 0) return;
    IntPlane* plane = new IntPlane(height, width, interlaced != 0, true);
    if (!plane->ready) {
        // Rows stay on demand: MultiplyWeightRow and the others compute them from the source.
        delete plane;
        AlertOutOfMemory();
        return;
    }
    MakeRowTables();
    for (int32_t y = 0; y < height; ++y) {
        int32_t* out = plane->Row(y);
        if (softWeights) {
            // Made in the plane's row itself.
            int32_t* const own = softRow;
            // FillWeightRow writes through softRow, so pointing it at the plane's row saves a
            // copy. The mask's own buffer must be put back before the next use.
            softRow = out;
            FillWeightRow(y);
            softRow = own;
        } else {
            FillHardRow(y);
            // A hard row holds 0 or 1 per pixel; the plane stores weights on the soft scale, where
            // 256 is full.
            for (int32_t x = 0; x < width; ++x) out[x] = hardRow[x] * 256;
        }
    }
    // The tables serve only this build; once the plane exists, rows are read from it.
    FreeRowTables();
    weights = plane;
    // GetWeightRow and ApplyToRow test allChosen before they look at the plane, so it has to be
    // cleared for the plane to count. From here on a hard mask is treated as a soft one too.
    allChosen = 0;
    softWeights = 1;
    prepared = 1;
}

// Builds at most one table: 256 weights for a byte level, or one weight per sixteenth of a pixel
// for an oval. Other kinds and variants get none.
void SelectrixMask::MakeRowTables()
{
    FreeRowTables();
    if (variant != kAbove && variant != kAtOrBelow && variant != kWithin && variant != kOutside) return;
    const bool byteLevel = channelRows && (kind == kLuma || kind == kRed || kind == kGreen || kind == kBlue ||
                                           kind == kAlpha || kind == kLightness);
    // Roots past the far edge all weigh alike; a wider oval keeps its rows per pixel.
    const int64_t reach = (std::max<int64_t>({shapeHigh256, shapeHighPlusEdge256, 0}) >> 4) + 1;
    // A far edge at 100 pixels is 25600 in 24.8, so reach is 1600 + 1 = 1601 and the table has
    // 1602 entries. The limit of 2^18 corresponds to 16384 pixels and bounds the size of the
    // table.
    const bool oval = shapeRows && kind == kOval && reach < (int64_t{1} << 18);
    try {
        if (byteLevel) {
            levelWeights = FxNewArray<int32_t>(256);
            for (int32_t v = 0; v < 256; ++v) {
                switch (variant) {
                    case kAbove: SoftAbove(&levelWeights[v], v); break;
                    case kAtOrBelow: SoftAtOrBelow(&levelWeights[v], v); break;
                    case kWithin: SoftWithin(&levelWeights[v], v); break;
                    default: SoftOutside(&levelWeights[v], v); break;
                }
            }
        } else if (oval) {
            ovalWeightsLast = static_cast<int32_t>(reach);
            ovalWeights = FxNewArray<int32_t>(static_cast<std::size_t>(reach) + 1);
            // r counts sixteenths of a pixel while ShapeWeight takes 1/256 pixels, hence the
            // factor 16.
            for (int32_t r = 0; r <= ovalWeightsLast; ++r) ovalWeights[r] = ShapeWeight(16 * r);
            // Finds the longest run of equal weights. The loop goes one step past the last entry
            // to close the final run, and the range test comes first so that nothing is read
            // there. Weights 256, 256, 256, 128, 0, 0 give the run 0 to 2; of equally long runs
            // the first is kept.
            for (int32_t first = 0, r = 1; r <= ovalWeightsLast + 1; ++r) {
                if (r <= ovalWeightsLast && ovalWeights[r] == ovalWeights[first]) continue;
                if (r - 1 - first > ovalRunLast - ovalRunFirst) ovalRunFirst = first, ovalRunLast = r - 1;
                first = r;
            }
        }
    } catch (const CMemoryException&) {
        FreeRowTables();  // the rows are then made pixel by pixel
    }
}

// Also resets the run to 0 .. -1, which is empty. MakeRowTables relies on that: its first run,
// even of a single entry, is then longer than the stored one.
void SelectrixMask::FreeRowTables()
{
    FxDeleteArrayAndClear(levelWeights);
    FxDeleteArrayAndClear(ovalWeights);
    ovalWeightsLast = 0;
    ovalRunFirst = 0;
    ovalRunLast = -1;
}

// Leaves the weights of row y in softRow, overwriting what was there. The plane is tried first,
// then the cases that need no computing; shape rows depend on y alone, while channel rows need the
// source pixels.
void SelectrixMask::FillWeightRow(int32_t y)
{
    if (!ok) return;
    if (y < 0 || y >= height) {
        ClearSoftRow();  // no image row there: nothing chosen
        return;
    }
    if (prepared && weights != nullptr) {
        std::memcpy(softRow, weights->Row(y), static_cast<std::size_t>(width) * sizeof(int32_t));
    } else if (kind == kNothing) {
        ClearSoftRow();
    } else if (allChosen) {
        ResetWeights();  // no caller should ask, but a None mask's answer is full weight
    } else if (shapeRows) {
        ComputeShapeRow(y);
    } else {
        ComputeSoftRow(SourceRow(y));
    }
}

// Here allChosen is tested before the range of y, so such a mask also chooses rows outside the
// image. FillWeightRow tests the range first and clears those rows.
void SelectrixMask::FillHardRow(int32_t y)
{
    if (!ok) return;
    if (allChosen)
        ChooseAllHardRow();
    else if (y < 0 || y >= height)
        ClearHardRow();
    else
        ComputeHardRow(SourceRow(y));
}

void SelectrixMask::ResetWeights()
{
    if (!ok) return;
    std::fill(softRow, softRow + width, 256);
}

// a has 8 fraction bits: 128 turns a weight of 256 into 128. Only softRow changes, so the next
// FillWeightRow undoes the scaling.
void SelectrixMask::ScaleWeights(int32_t a)
{
    if (!ok) return;
    for (int32_t x = 0; x < width; ++x)
        softRow[x] = static_cast<int32_t>((static_cast<int64_t>(a) * softRow[x]) >> 8);
}

// out needs room for width entries, or width + 1 when repeatLast is set. The order of the tests
// matters: allChosen gives full weight even for rows outside the image, which otherwise weigh 0.
void SelectrixMask::GetWeightRow(int32_t y, int32_t* out, uint8_t repeatLast)
{
    if (!ok || kind == kNothing || (!allChosen && (y < 0 || y >= height))) {
        std::fill(out, out + width, 0);
    } else if (allChosen) {
        std::fill(out, out + width, 256);  // also for a None mask whose fix-up left softWeights set
    } else if (prepared && weights != nullptr) {
        std::memcpy(out, weights->Row(y), static_cast<std::size_t>(width) * sizeof(int32_t));
    } else if (!softWeights) {
        FillHardRow(y);
        for (int32_t x = 0; x < width; ++x) out[x] = hardRow[x] * 256;
    } else {
        FillWeightRow(y);
        std::memcpy(out, softRow, static_cast<std::size_t>(width) * sizeof(int32_t));
    }
    // In every case, also on a prepared mask.
    if (repeatLast) out[width] = width > 0 ? out[width - 1] : 0;
}

// Writes width + 1 values per row, each the mean of neighbouring pixel weights from two rows; out
// must hold (endRow - firstRow) x (width + 1) entries. If the buffers cannot be allocated, out is
// left unwritten.
void SelectrixMask::GetCornerWeights(int32_t* out, int32_t firstRow, int32_t endRow)
{
    int32_t* a = nullptr;
    int32_t* b = nullptr;
    try {
        a = FxNewArray<int32_t>(static_cast<std::size_t>(width) + 1);
        b = FxNewArray<int32_t>(static_cast<std::size_t>(width) + 1);
    } catch (const CMemoryException&) {
        FxDeleteArray(a);
        AlertOutOfMemory();
        return;
    }
    for (int32_t y = firstRow; y < endRow; ++y) {
        if (y == firstRow) {
            GetWeightRow(y, a, 1);
            // A range that starts at the last row has no successor: average the row with itself.
            if (y >= height - 1) std::memcpy(b, a, (static_cast<std::size_t>(width) + 1) * sizeof(int32_t));
        }
        if (y < height - 1) GetWeightRow(y + 1, b, 1);
        int32_t* row = out + static_cast<int64_t>(y - firstRow) * (width + 1);
        // The extra entry requested through repeatLast makes a[x + 1] valid for the last pixel.
        // Weights of 256, 256 above 0, 0 give 512 >> 2 = 128.
        for (int32_t x = 0; x < width; ++x) row[x] = (a[x] + a[x + 1] + b[x] + b[x + 1]) >> 2;
        row[width] = (a[width] + b[width]) >> 1;
        // The lower row becomes the upper row of the next step, so it need not be fetched again.
        if (y < height - 1) std::swap(a, b);
    }
    FxDeleteArray(a);
    FxDeleteArray(b);
}

void SelectrixMask::MultiplyWeightRow(int32_t* values, int32_t y) { MultiplyWeightRow(values, y, width); }

// Multiplies the values in place. A None mask leaves them untouched; otherwise entries at or
// beyond the mask's width become 0, as they have no weight.
void SelectrixMask::MultiplyWeightRow(int32_t* values, int32_t y, int32_t count)
{
    if (kind == kNone || count <= 0) return;
    const int32_t n = count < width ? count : width;
    const int32_t* w = nullptr;
    // When this test fails w stays null, and the whole row is cleared below.
    if (ok && kind != kNothing && y >= 0 && y < height) {
        if (prepared && weights != nullptr) {
            w = weights->Row(y);
        } else if (softWeights) {
            // Not prepared (or its plane could not be made): the row on demand.
            FillWeightRow(y);
            w = softRow;
        } else {
            FillHardRow(y);
            for (int32_t x = 0; x < n; ++x) values[x] = hardRow[x] ? values[x] : 0;
            std::fill(values + n, values + count, 0);
            return;
        }
    }
    if (w == nullptr) {
        std::fill(values, values + count, 0);
        return;
    }
    WeightedValuesRow(UseAvx2(), values, w, n);
    std::fill(values + n, values + count, 0);
}

// True when MultiplyWeightRow writes to nothing but the caller's values. Otherwise it fills
// softRow or hardRow on the way, so two calls on the same mask at the same time would overwrite
// each other's row.
bool SelectrixMask::WeightRowsReadOnly() const
{
    return kind == kNone || kind == kNothing || !ok || (prepared && weights != nullptr);
}

// Mixes the processed row with the unprocessed one by weight, in place in processed. A mask that
// is not ok brings the unprocessed pixels back. A prepared mask takes its weights from the plane
// and ignores pixels.
void SelectrixMask::ApplyToRow(const ArgbPixel* unprocessed, ArgbPixel* processed, const ArgbPixel* pixels,
                               int32_t y)
{
    if (allChosen) return;
    if (!ok) {
        std::memcpy(static_cast<void*>(processed), unprocessed,
                    static_cast<std::size_t>(width) * sizeof(ArgbPixel));
        return;
    }
    const int32_t* w;
    if (prepared && weights != nullptr) {
        if (y < 0 || y >= height) {
            std::memcpy(static_cast<void*>(processed), unprocessed,
                        static_cast<std::size_t>(width) * sizeof(ArgbPixel));
            return;
        }
        w = weights->Row(y);
    } else if (!softWeights) {
        if (channelRows) ComputeHardRow(pixels);
        for (int32_t x = 0; x < width; ++x)
            if (hardRow[x] == 0) processed[x] = unprocessed[x];
        return;
    } else {
        // Channel weights are measured on the row passed in, not on the source, so y matters only
        // to shapes.
        if (channelRows)
            ComputeSoftRow(pixels);
        else if (y >= 0 && y < height)
            ComputeShapeRow(y);
        else
            ClearSoftRow();
        w = softRow;
    }
    for (int32_t x = 0; x < width; ++x) {
        const int32_t wx = w[x];
        const ArgbPixel u = unprocessed[x];
        ArgbPixel& p = processed[x];
        p.alpha = static_cast<uint8_t>(Weighted(u.alpha, p.alpha, wx));
        p.red = static_cast<uint8_t>(Weighted(u.red, p.red, wx));
        p.green = static_cast<uint8_t>(Weighted(u.green, p.green, wx));
        p.blue = static_cast<uint8_t>(Weighted(u.blue, p.blue, wx));
    }
}

void SelectrixMask::ComputeShapeHardRow(int32_t /*y*/, int32_t /*unused*/) {}

namespace {

void FillWorld(TQXWorld* image, ArgbPixel value)
{
    Rect bounds;
    image->FillRect(image->GetBounds(bounds), value);
}

}  // namespace

void SelectrixMask::PaintWeights(TQXWorld* image)
{
    if (image == nullptr || image->pixels == nullptr) return;
    if (kind == kNone) {
        FillWorld(image, WhitePixel);
        return;
    }
    if (kind == kNothing || !ok) {
        FillWorld(image, BlackPixel);
        return;
    }
    // Pixels beyond the mask's rows or columns have no weight: they are painted as not chosen.
    const int32_t n = RowSpan(image);
    for (int32_t y = 0; y < image->height; ++y) {
        ArgbPixel* row = RowAt(*image, y);
        if (y >= height) {
            std::fill(row, row + image->width, BlackPixel);
            continue;
        }
        FillWeightRow(y);
        for (int32_t x = 0; x < n; ++x) {
            const int32_t w = softRow[x];
            const uint8_t g = static_cast<uint8_t>(w);
            // Full weight is 256, which would wrap to 0 in the byte g, so weights of 255 and above
            // are painted white directly.
            row[x] = w >= 255 ? WhitePixel : ArgbPixel{255, g, g, g};
        }
        std::fill(row + n, row + image->width, BlackPixel);
    }
}

// Darkens the colours by the weights and leaves alpha as it is, except where the mask chooses
// nothing and the image is filled with black.
void SelectrixMask::MultiplyByWeights(TQXWorld* image)
{
    if (image == nullptr || image->pixels == nullptr) return;
    if (kind == kNothing || !ok) {
        FillWorld(image, BlackPixel);
        return;
    }
    const int32_t n = RowSpan(image);
    for (int32_t y = 0; y < image->height; ++y) {
        ArgbPixel* row = RowAt(*image, y);
        int32_t from = 0;
        if (y < height) {
            FillWeightRow(y);
            for (int32_t x = 0; x < n; ++x) {
                const int32_t w = softRow[x];
                // 255 counts as full weight too; multiplying by it would turn a channel of 255
                // into 65025 >> 8 = 254.
                if (w >= 255) continue;
                row[x].red = static_cast<uint8_t>((row[x].red * w) >> 8);
                row[x].green = static_cast<uint8_t>((row[x].green * w) >> 8);
                row[x].blue = static_cast<uint8_t>((row[x].blue * w) >> 8);
            }
            from = n;
        }
        // from is still 0 for rows below the mask, so the whole row is blackened; in other rows
        // only the columns past the mask are.
        for (int32_t x = from; x < image->width; ++x) row[x].red = row[x].green = row[x].blue = 0;
    }
}

// The first mask that limits anything paints over the image and each later one multiplies into it,
// so the result is the product of the weights: 128 followed by 128 leaves a grey of 64. Null masks
// and those that choose everything are skipped; if none remain, the image becomes white.
void ShowPixelsChosen(SelectrixMask** masks, int32_t count, TQXWorld* image)
{
    if (image == nullptr || image->pixels == nullptr) return;
    bool painted = false;
    for (int32_t i = 0; i < count; ++i) {
        SelectrixMask* mask = masks[i];
        if (mask == nullptr || mask->allChosen) continue;
        if (!painted) {
            mask->PaintWeights(image);
            painted = true;
        } else {
            mask->MultiplyByWeights(image);
        }
    }
    if (!painted) {
        Rect bounds;
        image->FillRect(image->GetBounds(bounds), WhitePixel);
    }
}
