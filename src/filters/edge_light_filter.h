#pragma once
// The light's edge map: one channel of an image convolved with a 3x3 compass kernel chosen by the
// light direction, written as signed responses into an IntPlane. Also the heads that every filter
// object shares (FilterBase, Kernel1D) and the 2-D integer kernel (ConvolutionKernel, 3x3 form).
#include <cstdint>
#include <vector>

#include "composite/apply_mode.h"
#include "image/pixel.h"
#include "memory_exception.h"
#include "workers/band_runner.h"

class HostServices;
class TQXWorld;
class IntPlane;
class KernelLineJob;

// The "Edges from" popup, 0-based. Channel values are bytes; Luma is (77 R + 150 G + 29 B) >> 8.
// Any other number contributes nothing.
enum class EdgeChannel : int32_t { Alpha = 0, Luma = 1, Red = 2, Green = 3, Blue = 4 };

// A filter's way of running (read by the general filter run).
enum class FilterMode : int32_t {
    Rows = 0,
    Columns = 1,
    RowsThenColumns = 2,
    ColumnsThenRows = 3,
    Rotated = 4,
    Kernel3x3 = 5,
};

// Eight 3x3 kernels, rows top to bottom, columns left to right. Kernel i has its +100 side toward
// image direction i x 45 degrees, counted from +x (right) toward +y (down); centre -200, five +100,
// three -100, sum 0. A pixel brighter on the +100 side than on the -100 side responds positively.
extern const int32_t CompassKernels[8][9];

// A 1-D kernel container of fixed capacity; the kernel builder fills it.
class Kernel1D
{
  public:
    static constexpr int32_t kCapacity = 3999;

    Kernel1D();
    virtual ~Kernel1D();
    Kernel1D(const Kernel1D&) = delete;
    Kernel1D& operator=(const Kernel1D&) = delete;

    int32_t* taps = nullptr;  // kCapacity entries, owned
    int32_t length = 0;       // taps in use
    int32_t halfLength = 0;   // taps from the centre to one end (at most 2000)
    int32_t centre = 0;
    int32_t offset = 0;
    int32_t sum = 0;
    int32_t absSum = 0;
    uint8_t allNonNegative = 0;
    uint8_t mirrored = 0;
};

class ConvolutionKernel;

// The head of every filter object.
class FilterBase
{
  public:
    FilterBase(HostServices* host, TQXWorld* source, TQXWorld* destination, FilterMode mode,
               ApplyMode applyMode, int mix, int amount);
    ~FilterBase();
    FilterBase(const FilterBase&) = delete;
    FilterBase& operator=(const FilterBase&) = delete;

    HostServices* host = nullptr;
    Kernel1D horizontalKernel;
    Kernel1D verticalKernel;
    uint8_t symmetric = 0;
    uint8_t separateVertical = 0;
    int32_t* profile = nullptr;  // not owned
    int32_t profileLength = 0;
    uint8_t ready = 0;
    int32_t mode = 0;  // a FilterMode value
    TQXWorld* source = nullptr;
    TQXWorld* destination = nullptr;
    int32_t passCount = 1;
    int32_t amount = 256;  // 0..256
    uint8_t nearest = 0;
    int32_t applyMode = 0;  // an ApplyMode value
    float angle = 0.0f;
    int32_t compositeOption = 2;
    int32_t mix = 0;                      // 0..256
    ConvolutionKernel* kernel = nullptr;  // owned
};

// A 2-D integer kernel; here its 3x3 form, which convolves one channel of an image into a plane.
// Made with the class library's allocator; the filter that holds it deletes it.
class ConvolutionKernel : public CObject
{
  public:
    // weights9 row-major; the bounds image fixes the lines (its bounds) and the convolution's W and H.
    ConvolutionKernel(HostServices* host, const int* weights9, float angle, TQXWorld* boundsImage,
                      IntPlane* plane, EdgeChannel channel);
    // Virtual: the rotated form derives from it and FilterBase deletes its kernel through this type.
    virtual ~ConvolutionKernel();
    ConvolutionKernel(const ConvolutionKernel&) = delete;
    ConvolutionKernel& operator=(const ConvolutionKernel&) = delete;

    // Head normaliser and the partial-kernel tables of the four borders.
    void ComputeNormalisation();
    // Convolves every line of bounds into the plane; asks the host before and after each 64th line
    // and stops on a non-zero answer (the lines not reached keep what the plane held). With the
    // render's worker pool the lines run in bands, after the calling thread has asked the same
    // checks: the lines convolved are those the loop without a pool convolves. Answers the end of
    // the lines reached: lines [bounds.top, end) were convolved.
    int32_t Run(TQXWorld* source);
    // Plane row y = the nine weighted channel values around each pixel of row y.
    void ConvolveLine(TQXWorld* source, int y);

    // Where a convolution reads its source: row sy (0 .. height - 1) of an image `width` pixels
    // wide. An owner may make the rows band by band (the light's pre-blurred input).
    class SourceRows
    {
      public:
        virtual ~SourceRows() = default;
        virtual const ArgbPixel* Row(int32_t sy) const = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    // Channel values of source rows, one padded line (W + 2) per kernel row; a line that the
    // previous plane row of the same band extracted is reused.
    struct LineCache
    {
        ScratchBuffer<int32_t> values;
        std::size_t size = 0;
        int32_t cachedRow[3] = {-1, -1, -1};
    };
    void ConvolveLine(TQXWorld* source, int y, LineCache& cache) const;
    // Plane row y convolved from rows into out (the plane's width of values), for y within the
    // bounds image's lines; answers the values written (the first ones of the row; the rest are
    // not touched).
    int32_t ConvolveRowFrom(const SourceRows& rows, int y, LineCache& cache, int32_t* out) const;

    int32_t reciprocal = 0;
    int32_t remainder255 = 0;
    uint8_t allNonNegative = 0;
    int32_t shift = 16;
    int32_t premultiplied = 0;
    HostServices* host = nullptr;
    uint8_t ready = 0;
    KernelLineJob* jobs = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    float angle = 0.0f;
    uint8_t interlaced = 0;
    int32_t kernelWidth = 3;
    int32_t kernelHeight = 3;
    int32_t tapCount = 9;
    int32_t originY = 1;
    int32_t originX = 1;
    std::vector<int32_t> weights;  // tapCount weights, row-major
    std::vector<int32_t*> rows;    // one pointer per kernel row into weights
    int32_t startY = 0;
    int32_t startX = 0;
    int32_t firstY = -1;
    int32_t firstX = -1;
    int32_t topCount = 0;
    int32_t bottomCount = 0;
    int32_t leftCount = 0;
    int32_t rightCount = 0;
    std::vector<int32_t> leftRemainder, leftReciprocal, rightRemainder, rightReciprocal;
    std::vector<int32_t> topRemainder, topReciprocal, bottomRemainder, bottomReciprocal;
    std::vector<int32_t> sparseRows, sparseColumns, sparseWeights;  // the non-zero taps
    int32_t sparseCount = 0;
    uint8_t boundsGiven = 0;
    Rect bounds;
    int32_t boundsWidth = 0;
    IntPlane* plane = nullptr;  // not owned
    EdgeChannel channel = EdgeChannel::Alpha;

  private:
    LineCache lines;
    bool IsPlaneRow(int y) const;
    const int32_t* ChannelLine(const SourceRows& source, int sy, int count, LineCache& cache) const;
};

// The light's edge filter: blends the two compass kernels nearest the direction and convolves the
// chosen channel of the source into the plane over the destination's bounds.
class EdgeLightFilter : public FilterBase
{
  public:
    EdgeLightFilter(HostServices* host, TQXWorld* source, TQXWorld* destination, int reserved0, int reserved1,
                    EdgeChannel channel, float direction, float edgeIntensity, float edgeThreshold,
                    float preBlur, float postBlur, IntPlane* plane);
    ~EdgeLightFilter() = default;

    // The end of the lines convolved, as ConvolutionKernel::Run (0 when no kernel runs).
    int32_t Run();

    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    EdgeChannel channel = EdgeChannel::Alpha;
    float direction = 0.0f;
    float edgeIntensity = 0.0f;
    float edgeThreshold = 0.0f;
    float preBlur = 0.0f;
    float postBlur = 0.0f;
};

// The blend of compass kernels I and I + 1 for a direction in degrees (any finite value; a
// direction that is not finite counts as 0), as the edge filter builds it. interlaced applies the
// half-height field correction.
void BlendCompassKernel(float direction, bool interlaced, int32_t out[9]);
