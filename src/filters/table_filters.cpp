/*
 * Builds 256-entry byte tables for gain, levels and contrast and runs them over an image through a
 * selection mask. Each masked entry point hands RunProcessorFilter three callbacks: one fills the
 * tables or offsets, one runs the rows without soft weights, and one finishes with the mask.
 * Levels and contrast share a single table for the three colours and then copy back the unwanted
 * channels or form a difference. That last step reads the destination as already filtered, so it
 * has to follow the row pass. Gain has a table or an offset for each colour and no channel choice.
 */
#include "filters/table_filters.h"

#include <cmath>

#include "filters/channel_planes.h"
#include "filters/colour_filter_steps.h"
#include "filters/mask_row_processor.h"
#include "host/host_services.h"
#include "image/tqx_world.h"

using namespace colour_filter_steps;

// Over amounts of -255..255 the result runs from about 1/8 to about 8. It is never zero there, so
// BuildGainTables can divide by it.
long double GainFromAmount(long double amount)
{
    if (amount == 0.0L) return 1.0L;
    constexpr float kPerLevel = 1.0f / 85.0f;  // the single-precision constant 0.0117647061
    return std::pow(2.0L, amount * static_cast<long double>(kPerLevel));
}

void BuildGainTables(MaskRowProcessor& processor, float red, float green, float blue, int32_t form)
{
    const bool fromBlack = form == static_cast<int32_t>(GainCurve::ScaleFromBlack);
    const bool fromWhite = form == static_cast<int32_t>(GainCurve::ScaleFromWhite);
    if (!fromBlack && !fromWhite) return;
    // Both forms brighten for a positive amount. With amount 85 (gain about 2), level 101 becomes
    // 202 from black; from white its distance 154 shrinks to 77, which gives 178. The 0.5 rounds
    // to the nearest level, and in the second form it rounds the distance, not the level.
    auto fill = [&](uint8_t* table, float amount) {
        const long double gain = GainFromAmount(amount);
        for (int32_t i = 0; i < 256; ++i) {
            if (fromBlack)
                table[i] = TableByte(i * gain + 0.5L);
            else
                table[i] = static_cast<uint8_t>(255 - TableByte((255 - i) / gain + 0.5L));
        }
    };
    fill(processor.lutRed, red);
    fill(processor.lutGreen, green);
    fill(processor.lutBlue, blue);
}

void BuildLevelsTable(uint8_t table[256], float inputBlack, float inputWhite, float gamma, float outputBlack,
                      float outputWhite)
{
    // Output levels outside 0..255 are held there like every other entry (a plain truncation
    // would store their low byte: output black 300 would give 44).
    const uint8_t black = TableByte(outputBlack);
    const uint8_t white = TableByte(outputWhite);
    // Equal output levels give a flat table whatever the inputs and gamma are, so this case never
    // reaches the formula.
    if (static_cast<long double>(outputWhite) - outputBlack == 0.0L) {
        for (int32_t i = 0; i < 256; ++i) table[i] = black;
        return;
    }
    // The ends are truncated for the comparisons, while the curve keeps the fractions. An entry
    // between them therefore lies strictly inside the input range, and pow gets a base above 0 and
    // below 1. If the two inputs coincide or are crossed, no entry falls between them, so a zero
    // or negative span is never divided by.
    const int32_t low = TruncHeld(inputBlack);
    const int32_t high = TruncHeld(inputWhite);
    const long double iB = inputBlack, span = static_cast<long double>(inputWhite) - inputBlack;
    const long double exponent = 1.0L / static_cast<long double>(gamma);
    const long double oB = outputBlack, outSpan = static_cast<long double>(outputWhite) - outputBlack;
    for (int32_t i = 0; i < 256; ++i) {
        // The black test comes first, so with both inputs at 100, level 100 gives black and 101
        // gives white. With inputs and outputs 0..255 and gamma 2, level 64 becomes 255 * sqrt(64
        // / 255) + 0.5, about 128.25, stored as 128. An output black above the output white makes
        // outSpan negative and gives a falling ramp.
        if (i <= low)
            table[i] = black;
        else if (i >= high)
            table[i] = white;
        else
            table[i] = TableByte(std::pow((i - iB) / span, exponent) * outSpan + oB + 0.5L);
    }
}

void BuildContrastTable(uint8_t table[256], float brightness, float contrast)
{
    // The slope below would divide by zero at contrast 100, so this case has its own table, in
    // which brightness plays no part.
    if (contrast == 100.0f) {
        for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i < 128 ? 0 : 255);
        return;
    }
    const long double a = brightness, c = contrast;
    // Using 101 keeps both parts above zero over the whole range: brightness 100 gives 201, 0
    // gives 1 and -100 gives 1/201.
    const long double f = (101.0L + a) / (101.0L - a);
    // The two slope formulas meet at 1 for contrast 0. Contrast 50 gives slope 2, -50 gives about
    // 0.5, and -100 gives 0, a flat grey.
    const long double k = c > 0.0L ? 100.0L / (100.0L - c) : (100.0L + c) * static_cast<long double>(0.01f);
    // Contrast turns about level 128 first, then brightness scales the result from 0, so the order
    // matters. With brightness 0 and contrast 50, level 100 becomes -28 * 2 + 128 = 72.
    for (int32_t x = 0; x < 256; ++x) table[x] = TableByte(((x - 128) * k + 128.0L) * f + 0.5L);
}

namespace {

// Bytes (alpha, red, green, blue) that a FilterChannels value copies back from the source.
constexpr uint8_t kCopyBack[9][4] = {
    {0, 0, 0, 0},           // 0 All
    {0, 0, 0xff, 0xff},     // 1 Red: green and blue back
    {0, 0xff, 0, 0xff},     // 2 Green: red and blue back
    {0, 0xff, 0xff, 0},     // 3 Blue: red and green back
    {0, 0, 0, 0xff},        // 4 RedGreen: blue back
    {0, 0, 0xff, 0},        // 5 RedBlue: green back
    {0, 0xff, 0, 0},        // 6 GreenBlue: red back
    {0, 0, 0, 0},           // 7 Difference (its own loop)
    {0, 0xff, 0xff, 0xff},  // 8 Alpha: the colours back
};

inline uint8_t AbsDiff(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a > b ? a - b : b - a); }

}  // namespace

void RestoreFilterChannels(ChannelPlanes& planes, SelectrixMask* mask)
{
    const int32_t choice = planes.filterChannels;
    // All needs no work, and any value outside the enum is turned away here, because choice
    // indexes the nine rows of kCopyBack below.
    if (choice < 1 || choice > 8) return;
    TQXWorld* source = planes.source;
    TQXWorld* output = planes.output;
    if (!HasPixels(source) || !HasPixels(output)) return;
    TQXWorld* measured = MeasuredImage(planes.maskSource, source);
    int32_t rows = output->height < source->height ? output->height : source->height;
    int32_t n = planes.count;
    if (n > source->width) n = source->width;
    if (n > output->width) n = output->width;
    if (n <= 0) return;
    // These choices do not use the mask: the source bytes come back in every pixel, chosen or not.
    if (choice != static_cast<int32_t>(FilterChannels::Difference)) {
        const uint8_t* back = kCopyBack[choice];
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* s = reinterpret_cast<const uint8_t*>(RowAt(*source, y));
            uint8_t* o = reinterpret_cast<uint8_t*>(RowAt(*output, y));
            for (int32_t i = 0; i < 4 * n; ++i) {
                // Bytes repeat as alpha, red, green, blue, and each entry is 0 or 0xff, so whole
                // bytes are taken from one side. For Red, bytes 2 and 3 of each pixel come from
                // the source, while alpha and red stay filtered.
                const uint8_t m = back[i & 3];
                o[i] = static_cast<uint8_t>((o[i] & ~m) | (s[i] & m));
            }
        }
        return;
    }
    // The mask mixes whole rows of its own width: it may act only where every image has them.
    const bool maskFits = mask != nullptr && mask->width <= n && mask->width <= measured->width;
    // The measured image limits the rows only when the mask is going to read it.
    if (maskFits && measured->height < rows) rows = measured->height;
    for (int32_t y = 0; y < rows; ++y) {
        const ArgbPixel* s = RowAt(*source, y);
        ArgbPixel* o = RowAt(*output, y);
        for (int32_t x = 0; x < n; ++x) {
            // The filtered level is read from o and overwritten, so this may run only once per
            // row: source 200 and filtered 150 give 50, but a second run would give 150. Alpha
            // stays as filtered.
            o[x].red = AbsDiff(s[x].red, o[x].red);
            o[x].green = AbsDiff(s[x].green, o[x].green);
            o[x].blue = AbsDiff(s[x].blue, o[x].blue);
        }
        // The mask comes after the whole row is a difference, since it mixes the finished row with
        // the source. Without a fitting mask the difference stands in every pixel.
        if (maskFits) mask->ApplyToRow(s, o, RowAt(*measured, y), y);
    }
}

namespace {

// Levels and contrast: one table on red, green and blue (or on alpha alone), then the channel choice.
void RunOneTableFilter(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                       const SelectrixSettings& settings, float mix, RowMode mode, const uint8_t table[256],
                       int32_t channels, uint8_t interlaced)
{
    TQXWorld* measured = MeasuredImage(maskImage, source);
    if (!ImagesUsable(source, destination, measured)) return;
    const bool alphaOnly = channels == static_cast<int32_t>(FilterChannels::Alpha);
    RunProcessorFilter(
        host, source, destination, measured, settings, mix, static_cast<int16_t>(mode),
        static_cast<uint8_t>(alphaOnly), std::nullopt, interlaced,
        [&](MaskRowProcessor& p) {
            // Only lutRed is filled: this one table serves all three colours, or alpha alone.
            for (int32_t i = 0; i < 256; ++i) p.lutRed[i] = table[i];
            // Difference has its mask applied later, by RestoreFilterChannels, once the
            // differences exist.
            p.chooseAll = static_cast<uint8_t>(channels == static_cast<int32_t>(FilterChannels::Difference));
            return true;
        },
        [&](MaskRowProcessor& p) {
            if (alphaOnly)
                p.RunHardAlphaLutRows(host);
            else
                p.RunHardLutRows(host);
        },
        [&](MaskRowProcessor&, SelectrixMask& mask) {
            // A channel value outside the enum also goes through here and is turned away by
            // RestoreFilterChannels.
            if (channels != static_cast<int32_t>(FilterChannels::All))
                RestoreWorldChannels(source, destination, measured, channels, mask);
        });
}

// offsets[0] is not read, and alpha passes through. The sums are made in int, so 250 plus 10
// reaches ClampByte as 260 and has not wrapped to 4.
inline ArgbPixel OffsetPixel(const ArgbPixel& p, const int32_t offsets[4])
{
    return ArgbPixel(p.alpha, ClampByte(p.red + offsets[1]), ClampByte(p.green + offsets[2]),
                     ClampByte(p.blue + offsets[3]));
}

// The offset form without soft weights: chosen pixels offset straight into the destination.
void RunHardOffsetRows(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* measured,
                       SelectrixMask& mask, const int32_t offsets[4])
{
    const int32_t width = destination->width;
    for (int32_t y = 0; y < destination->height; ++y) {
        // The host is asked before rows 0, 64, 128 and so on. A non-zero answer stops the pass,
        // and the rows from there down stay unwritten.
        if ((y & 63) == 0 && host != nullptr && host->Progress(0, 0) != 0) return;
        const ArgbPixel* s = RowAt(*source, y);
        ArgbPixel* o = RowAt(*destination, y);
        if (mask.allChosen) {
            for (int32_t x = 0; x < width; ++x) o[x] = OffsetPixel(s[x], offsets);
            continue;
        }
        // Channel rows take precedence over shape rows. Either call has to fill hardRow for this y
        // before it is read below.
        if (mask.channelRows)
            mask.ComputeHardRow(RowAt(*measured, y));
        else if (mask.shapeRows)
            mask.ComputeShapeHardRow(y, 0);
        else
            continue;  // the row is not written
        const uint8_t* hard = mask.hardRow;
        // Pixels that are not chosen are copied from the source, so a row that is reached is
        // written in full.
        for (int32_t x = 0; x < width; ++x) o[x] = hard[x] == 0 ? s[x] : OffsetPixel(s[x], offsets);
    }
}

}  // namespace

void MaskedChannelGain(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                       SelectrixSettings settings, float mix, float red, float green, float blue, int32_t form,
                       uint8_t interlaced)
{
    // Other forms have no tables: the destination is left as it is.
    if (form < 0 || form > 2) return;
    TQXWorld* measured = MeasuredImage(maskImage, source);
    if (!ImagesUsable(source, destination, measured)) return;
    const bool addOffset = form == static_cast<int32_t>(GainCurve::AddOffset);
    RunProcessorFilter(
        host, source, destination, measured, settings, mix, static_cast<int16_t>(RowMode::GainCurves), 0,
        std::nullopt, interlaced,
        [&](MaskRowProcessor& p) {
            p.curveForm = form;
            if (addOffset) {
                p.offsets[0] = 0;
                // Truncation goes toward zero: 10.9 gives an offset of 10, and -0.9 gives none.
                p.offsets[1] = TruncHeld(red);
                p.offsets[2] = TruncHeld(green);
                p.offsets[3] = TruncHeld(blue);
            } else {
                BuildGainTables(p, red, green, blue, form);
            }
            return true;
        },
        [&](MaskRowProcessor& p) {
            if (addOffset)
                RunHardOffsetRows(host, source, destination, measured, *p.mask, p.offsets);
            else
                p.RunHardLut3Rows(host);
        },
        [](MaskRowProcessor&, SelectrixMask&) {});
}

void MaskedLevels(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                  SelectrixSettings settings, float mix, float inputBlack, float inputWhite, float gamma,
                  float outputBlack, float outputWhite, int32_t channels, uint8_t interlaced)
{
    // The table lives on this stack frame; the setup callback in RunOneTableFilter copies it into
    // the processor.
    uint8_t table[256];
    BuildLevelsTable(table, inputBlack, inputWhite, gamma, outputBlack, outputWhite);
    RunOneTableFilter(host, source, destination, maskImage, settings, mix, RowMode::Levels, table, channels,
                      interlaced);
}

void MaskedContrast(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                    SelectrixSettings settings, float mix, float brightness, float contrast, int32_t channels,
                    uint8_t interlaced)
{
    uint8_t table[256];
    BuildContrastTable(table, brightness, contrast);
    RunOneTableFilter(host, source, destination, maskImage, settings, mix, RowMode::Contrast, table, channels,
                      interlaced);
}

void RestoreWorldChannels(TQXWorld* source, TQXWorld* destination, TQXWorld* maskSource, int32_t channels,
                          SelectrixMask& mask)
{
    // A temporary record with the fields RestoreFilterChannels reads. If that function comes to
    // read another field, it has to be set here too.
    ChannelPlanes planes;
    planes.source = source;
    planes.output = destination;
    planes.maskSource = maskSource;
    planes.filterChannels = channels;
    planes.count = destination->width;
    RestoreFilterChannels(planes, &mask);
}
