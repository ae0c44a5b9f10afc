#pragma once
// Pixel selection and shape masks. A SelectrixMask decides for every pixel of a source image how
// strongly it is chosen: by a channel level, a colour distance from a reference colour, or the
// pixel's place relative to a shape (oval, rectangle, border, wedge) with a soft edge.
//
// Conventions shared by every operation here:
// - weights are integers 0..256 (256 = fully chosen); a hard row holds bytes 0 and 1 (1 = 256);
// - image row y is addressed as the image's storage order says (bottom-up honoured), and rows only
//   ever cover the smaller of the mask's and the image's width and height;
// - shape positions are 24.8 fixed point with the pixel centre at +0.5; Wedge angles 24.8 or 16.16.
// Masks are used on one thread; they own their rows and weight plane and borrow their source.
#include <cstdint>

#include "composite/hsl_color.h"
#include "image/pixel.h"
#include "select/wedge_edges.h"

class TQXWorld;
class IntPlane;

enum class SelectrixKind : int32_t {
    None = 0,
    Luma = 1,
    Red = 2,
    Green = 3,
    Blue = 4,
    Alpha = 5,
    Saturation = 6,
    Hue = 7,
    Lightness = 8,
    RGBDiff = 9,
    Reserved = 10,  // no builder makes it; the constructor turns it into Nothing
    Oval = 11,
    Rectangle = 12,
    Border = 13,
    Wedge = 14,
    HSLDiff = 15,
    ChromaDiff = 16,
    HueDiff = 17,
    Nothing = 99,
};

// How a measured value v compares with the levels low and high.
enum class SelectrixVariant : int32_t {
    Above = 0,      // v > high
    AtOrBelow = 1,  // v <= high
    Within = 2,     // low <= v <= high
    Outside = 3,    // v < low or v > high
};

// The by-value settings of a mask.
struct SelectrixSettings
{
    float centerRow = 0.0f;     // shape centre, image row (pixels)
    float centerColumn = 0.0f;  // shape centre, image column (pixels)
    int32_t kind = 0;           // a SelectrixKind value
    float low = 0.0f;           // pixels for a shape, degrees for the Wedge
    float high = 0.0f;
    float softness = 0.0f;  // soft-edge width in the levels' units
    ArgbPixel color;        // reference colour of the distance kinds (opaque black)
    uint8_t invert = 0;
    float aspect = 0.0f;  // a ratio (vertical / horizontal) or an amount (aspectIsAmount)
    float scale = 1.0f;   // factor on a shape's levels and softness
    uint8_t aspectIsAmount = 1;

    // The open level end of the levels form, sqrt(2^23) / 2, well above every channel value.
    static constexpr float kOpenLevelEnd = 1448.15466f;

    // Defaults of both forms: kind None, every level 0, scale 1, aspect an amount of 0.
    SelectrixSettings() = default;
    // The levels form: black <= white gives low = black, high = the open end, softness = white -
    // black; otherwise low = -open end, high = black, softness = black - white.
    SelectrixSettings(int32_t kind, float blackLevel, float whiteLevel, ArgbPixel color);
    // The region form; choice is the 0-based "Region of Interest" item (0 Inside Rectangle,
    // 1 Outside Rectangle, 2 Inside Oval, 3 Outside Oval, 4 All; any other acts as All). Corners in
    // pixels. Resets every field first.
    void SetRegion(int32_t choice, float top, float left, float bottom, float right, float blend);
};

class SelectrixMask
{
  public:
    // An empty mask of kind Nothing over no image (ok 0: no rows), to be built by InitRegion.
    SelectrixMask();
    // The main constructor. A kind outside the defined ones acts as Nothing (rows zero-filled).
    SelectrixMask(uint8_t interlaced, SelectrixSettings settings, TQXWorld* source);
    // The levels constructor: SelectrixSettings(kind, blackLevel, whiteLevel, color), then the main
    // constructor. The caller tests ok.
    SelectrixMask(uint8_t interlaced, int32_t kind, float blackLevel, float whiteLevel, ArgbPixel color,
                  TQXWorld* source);
    ~SelectrixMask();
    SelectrixMask(const SelectrixMask&) = delete;
    SelectrixMask& operator=(const SelectrixMask&) = delete;

    // (Re)constructs this mask as the region of interest: SetRegion, the main constructor, then the
    // Inside Rectangle shortcut that turns a rectangle covering the image with its soft edge into None.
    void InitRegion(uint8_t interlaced, int32_t choice, float top, float left, float bottom, float right,
                    float blend, TQXWorld* source);

    // The rectangle that can hold chosen pixels (the source's bounds unless an inside oval/rectangle).
    void GetBounds(Rect& out) const;

    // --- rows, weights and display ---
    // Builds the whole-image weight plane once (a second call does nothing). None, Nothing and a
    // mask that is not ok build nothing. A plane that comes back not ready is dropped with the alert
    // and rows stay on demand; the allocator's memory exception passes through.
    void Prepare(int32_t ignored);
    void FillWeightRow(int32_t y);  // softRow = weights of image row y
    void FillHardRow(int32_t y);    // hardRow for image row y
    void ResetWeights();            // softRow all 256
    void ScaleWeights(int32_t a);   // softRow[x] = (a * softRow[x]) >> 8
    // out[0 .. width-1] = weights of row y; with repeatLast also out[width] = out[width - 1] (out
    // must then hold width + 1 entries).
    void GetWeightRow(int32_t y, int32_t* out, uint8_t repeatLast);
    // Weights at pixel corners for rows firstRow .. endRow - 1, width + 1 entries per row.
    void GetCornerWeights(int32_t* out, int32_t firstRow, int32_t endRow);
    // values[x] = (w(x, y) * values[x]) >> 8 for x < width; None leaves the row, Nothing zeroes it.
    // Rows outside the mask's height count as weight 0.
    void MultiplyWeightRow(int32_t* values, int32_t y);
    // The same for a caller row of count entries: entries from the mask's width on count as weight 0
    // (left unchanged by a None mask), so a mask narrower than the row never reads or writes past it.
    void MultiplyWeightRow(int32_t* values, int32_t y, int32_t count);
    // True when MultiplyWeightRow only reads (the prepared plane, or nothing at all), so that
    // several threads may call it at once; on-demand rows go through the mask's one row buffer.
    bool WeightRowsReadOnly() const;
    // Mixes processed back toward unprocessed by the weights of row y; pixels is the source row the
    // channel kinds measure.
    void ApplyToRow(const ArgbPixel* unprocessed, ArgbPixel* processed, const ArgbPixel* pixels, int32_t y);
    // The shape kinds have no hard row: does nothing.
    void ComputeShapeHardRow(int32_t y, int32_t unused);
    // The two passes of ShowPixelsChosen.
    void PaintWeights(TQXWorld* image);
    void MultiplyByWeights(TQXWorld* image);

    // --- channel rows (pixels: the first of width source pixels) ---
    void ComputeHardRow(const ArgbPixel* row);
    void ChooseAllHardRow();
    void ClearHardRow();
    void HueInRange(uint8_t* out, int32_t hue) const;
    void ComputeSoftRow(const ArgbPixel* row);
    void ClearSoftRow();
    int32_t RgbDistance(const ArgbPixel* p) const;
    int32_t HueDiffLevel(const ArgbPixel* p) const;
    int32_t ChromaDiffLevel(const ArgbPixel* p) const;
    int32_t HslDiffLevel(const ArgbPixel* p) const;
    void SoftAbove(int32_t* out, int32_t level) const;
    void SoftAtOrBelow(int32_t* out, int32_t level) const;
    void SoftWithin(int32_t* out, int32_t level) const;
    void SoftOutside(int32_t* out, int32_t level) const;

    // --- shape rows ---
    void ComputeShapeRow(int32_t y);  // softRow for image row y (Oval, Rectangle, Border, Wedge)
    void MakeRowTables();              // levelWeights / ovalWeights where they serve this mask
    void FreeRowTables();
    void SoftInside(int32_t* out, int32_t d) const;
    int32_t SoftBand(int32_t v) const;
    void SoftBand(int32_t* out, int32_t v) const;

    // --- Wedge ---
    void BuildWedgeEdges();
    // The runs of row y; runs must hold kWedgeRunCapacity entries.
    void ScanWedgeSpans(int32_t y, WedgeRun* runs, int32_t* count) const;
    // Share 0..256 of pixel (x, y) inside the high ray (which 0) or the low ray (which 1).
    int32_t WedgeCoverage(int32_t y, int32_t x, uint8_t which) const;

    // --- Wedge state (meaningful for the Wedge kind only) ---
    int32_t wedgeBandCode[2][2] = {};
    int32_t wedgeBandCount[2] = {};
    float wedgeSortedAngles[4] = {};
    WedgeLineRecord* wedgeRows = nullptr;  // height + 1 records, owned
    float wedgeHalfAngles[2][4] = {};
    int32_t wedgeLow256 = 0;
    int32_t wedgeMid256 = 0;
    int32_t wedgeSpan256 = 0;
    int32_t wedgeHalfSpan256 = 0;
    int32_t wedgeSoft256 = 0;
    int32_t wedgeSpanMinusSoft256 = 0;
    int32_t wedgeSpanMinusTwoSoft256 = 0;
    float wedgeAngles[4] = {};
    int32_t wedgeAngle256[2] = {};
    float wedgeLow = 0.0f;
    float wedgeHigh = 0.0f;
    float wedgeSpan = 0.0f;
    float wedgeSoft = 0.0f;
    float wedgeMid = 0.0f;
    int32_t wedgeSortedCount = 0;
    uint8_t wedgeFull = 0;
    uint8_t wedgeBandsOverlap = 0;
    uint8_t wedgeHalfOutside[2] = {};
    uint8_t wedgeHalfInside[2] = {};
    uint8_t wedgeHalfBand[2] = {};

    uint8_t interlaced = 0;
    float centerRow = 0.0f;
    float centerColumn = 0.0f;
    int32_t centerRow256 = 0;  // trunc((centre - 0.5) * 256)
    int32_t centerColumn256 = 0;
    TQXWorld* source = nullptr;  // not owned
    int32_t kind = 99;           // a SelectrixKind value, after the fix-ups
    int32_t variant = 0;         // a SelectrixVariant value
    uint8_t* hardRow = nullptr;  // width bytes, owned
    int32_t* softRow = nullptr;  // width entries, owned
    // Weight tables that Prepare makes for its rows and frees after them (owned): by byte level for
    // the soft channel rows (256 entries), by whole root r = d / 16 of the oval's distance
    // (ovalWeightsLast + 1 entries, the last standing for every larger root).
    int32_t* levelWeights = nullptr;
    int32_t* ovalWeights = nullptr;
    int32_t ovalWeightsLast = 0;
    int32_t ovalRunFirst = 0;  // the longest run of equal entries: roots ovalRunFirst .. ovalRunLast
    int32_t ovalRunLast = -1;
    uint8_t ok = 0;              // 1 when the rows were obtained
    float low = 0.0f;
    float high = 0.0f;
    uint8_t stretchRows = 0;
    uint8_t stretchColumns = 0;
    int32_t stretch16 = 65536;
    float stretch = 1.0f;
    int32_t softness = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t lowLevel = 0;
    int32_t highLevel = 0;
    int32_t midLevel = 0;
    int32_t highPlusSoft = 0;
    int32_t highMinusSoft = 0;
    int32_t lowPlusSoft = 0;
    int32_t lowMinusSoft = 0;
    int32_t shapeHigh256 = 0;
    int32_t shapeLow256 = 0;
    int32_t shapeMid256 = 0;
    int32_t shapeHighPlusEdge256 = 0;
    int32_t shapeLowPlusEdge256 = 0;
    int32_t shapeHighMinusEdge256 = 0;
    int32_t shapeLowMinusEdge256 = 0;
    int64_t shapeHighSquared256 = 0;  // 64 bits: radii past ~2896 px would wrap 32
    int64_t shapeOuterSquared = 0;
    int32_t levelSpan = 0;
    int32_t midSpan = 0;
    int32_t innerSpan = 0;
    int32_t lowLevel256 = 0;
    int32_t highLevel256 = 0;
    ArgbPixel refColor;
    HslColor refHsl;
    uint8_t allChosen = 0;    // 1 exactly when the kind is None
    uint8_t channelRows = 0;  // rows come from the channel code
    uint8_t softWeights = 0;  // soft rows 0..256, else hard rows
    uint8_t shapeRows = 0;    // rows come from the shape code
    float scale = 1.0f;
    IntPlane* weights = nullptr;  // owned, null until Prepare
    uint8_t prepared = 0;

  private:
    void Construct(uint8_t interlacedIn, const SelectrixSettings& settings, TQXWorld* sourceIn);
    void Release();
    void ShapeOvalRow(int32_t y);
    void ShapeRectangleRow(int32_t y);
    void ShapeBorderRow(int32_t y);
    void ShapeWedgeRow(int32_t y);
    int32_t ShapeWeight(int32_t d) const;
    const ArgbPixel* SourceRow(int32_t y) const;
    int32_t RowSpan(const TQXWorld* image) const;
};

// Paints the masks (in list order) into image: white where every mask chooses fully, black where any
// chooses nothing, grey between. Masks with allChosen are skipped; none left fills white.
void ShowPixelsChosen(SelectrixMask** masks, int32_t count, TQXWorld* image);
