#pragma once
// The row engine of the masked filters: walks the image rows, asks the mask for each row's soft
// weights or hard choice, lets the mode fill a processed row, and writes into the output the
// processed pixel where the pixel is chosen, the source pixel where it is not, a weighted mix between.
// All images given to one processor have the same size; the loops clip to the smallest anyway.
#include <cstdint>

#include "image/pixel.h"

class HostServices;
class TQXWorld;
class SelectrixMask;
class ChannelPlanes;

// The processor's mode (what fills the row buffer from a source row).
enum class RowMode : int16_t {
    Processed = 2,             // the output already holds the processed image
    AlphaTable = 8,            // alphaOnly: alpha through lutRed; else red, green, blue through lutRed
    Contrast = 10,             // as 8
    GainCurves = 11,           // curveForm 2: offsets; else one table per colour
    TwoColourGradient = 12,    // ColouriseRow
    ThreeColourGradient = 13,  // ColouriseRow
    Levels = 14,               // as 8
    ChannelShuffle = 16,       // SelectChannelSources on planes
    CustomAlpha = 18,          // CustomAlphaRow, then alpha through lutRed
    Custom = 1000,             // CustomRow
    GreyTable = 1001,          // red, green, blue through lutRed
    ColourTables = 1002,       // one table per colour
    CustomOther = 1003,        // CustomRow
};

class MaskRowProcessor
{
  public:
    // General form. Shows the out-of-memory alert and stays not ready when the row buffer is missing.
    MaskRowProcessor(TQXWorld* source, TQXWorld* output, TQXWorld* maskSource, float mix, int16_t mode,
                     SelectrixMask* mask, uint8_t alphaOnly);
    // Gradient form.
    MaskRowProcessor(TQXWorld* source, TQXWorld* output, TQXWorld* maskSource, float mix, int16_t mode,
                     SelectrixMask* mask, uint8_t alphaOnly, int32_t colouriseSource);
    // Box-blur form: also not ready without the temporary image. The radii play no further part.
    MaskRowProcessor(TQXWorld* source, TQXWorld* output, TQXWorld* maskSource, float mix, int16_t mode,
                     SelectrixMask* mask, uint8_t alphaOnly, TQXWorld* temporary, int32_t radiusH,
                     int32_t radiusV);
    virtual ~MaskRowProcessor();
    MaskRowProcessor(const MaskRowProcessor&) = delete;
    MaskRowProcessor& operator=(const MaskRowProcessor&) = delete;

    virtual void ColouriseRow(const ArgbPixel* sourceRow, ArgbPixel* outRow);
    virtual void CustomRow(const ArgbPixel* sourceRow, ArgbPixel* rowBuffer, int32_t y);
    virtual void CustomAlphaRow(const ArgbPixel* sourceRow, ArgbPixel* rowBuffer, int32_t y);
    // Output = rowBuffer mixed over the source by the mask's soft row.
    virtual void MixByWeights(const ArgbPixel* sourceRow, ArgbPixel* outputRow);
    // Output = rowBuffer where the mask's hard byte is set, else the source pixel.
    virtual void SelectByMask(const ArgbPixel* sourceRow, ArgbPixel* outputRow);

    // Soft-weight loop over the whole image; asks the host before every 64th row, stops on non-zero.
    void RunMaskedRows(HostServices* host);
    // Hard-choice loop over the whole image, same progress rule.
    void RunHardMaskedRows(HostServices* host);
    // rowBuffer from one source row by mode.
    void FillRowBuffer(const ArgbPixel* sourceRow, int32_t y);

    // The three tables as a gradient: low at 0, middle at midpoint (0..256 scale, held within
    // 0.1..255.9), high at 256, straight ramps between; frequency scales the position, wrap (0
    // mirror, 1 repeat into 0..256 whatever the sign, other none) folds it when frequency is not 1.
    void FillThreeColorGradient(const ArgbPixel* low, const ArgbPixel* middle, const ArgbPixel* high,
                                float midpoint, float frequency, int32_t wrap);
    // Table loops for masks without soft weights, straight into the output: chosen pixels through
    // the kernel, the others the source pixel. Same walk and progress rule as RunHardMaskedRows.
    void RunHardAlphaLutRows(HostServices* host);   // alpha through lutRed; colours of the output kept
    void RunHardLutRows(HostServices* host);        // red, green, blue through lutRed; source alpha
    void RunHardLut3Rows(HostServices* host);       // one table per colour; source alpha
    void RunHardColouriseRows(HostServices* host);  // ColouriseRow mapping

    ChannelPlanes* planes = nullptr;  // not owned; mode 16 only
    int32_t width = 0;
    uint8_t lutRed[256] = {};
    uint8_t lutGreen[256] = {};
    uint8_t lutBlue[256] = {};
    int32_t colouriseSource = 0;
    TQXWorld* source = nullptr;      // not owned
    TQXWorld* output = nullptr;      // not owned
    ArgbPixel* rowBuffer = nullptr;  // width pixels, owned
    SelectrixMask* mask = nullptr;   // not owned
    uint8_t alphaOnly = 0;
    uint8_t ready = 0;
    TQXWorld* maskSource = nullptr;  // not owned
    float mix = 0.0f;
    int16_t mode = 0;  // a RowMode value
    int32_t curveForm = 0;
    uint8_t chooseAll = 0;
    int32_t offsets[4] = {};  // alpha, red, green, blue

  private:
    template <class Kernel>
    void RunHardTableRows(HostServices* host, bool colourise, Kernel kernel);
    void Construct(TQXWorld* sourceIn, TQXWorld* outputIn, TQXWorld* maskSourceIn, float mixIn,
                   int16_t modeIn, SelectrixMask* maskIn, uint8_t alphaOnlyIn);
    int32_t RowCount() const;
};
