#pragma once
// The polygon mapper: texture-maps a source image onto a quadrilateral of a destination world, or
// fills a polygon with one colour, with exact-area anti-aliasing. The shape is cut into row bands of
// at most one pixel (one destination row each); a band of a textured quad is one QuadMapJob, run on
// the services' own worker pool when there is one.
//
// Coordinates are floats in pixel units, v (row, growing downwards) then h; pixel (x, y) covers x to
// x + 1 and y to y + 1. Shapes are expected to be convex: every band has one left and one right side.
// Source positions inside the sampler are 16.16.
#include <cstdint>

#include "image/tqx_world.h"
#include "memory_exception.h"
#include "workers/worker_pool.h"

class HostServices;
class SurfaceLight;

struct MapPoint
{
    float v = 0;
    float h = 0;
};

// The last argument of TQXWorld::MapQuad.
enum QuadMapMode : int16_t {
    kQuadMapOutline = 0,  // the four edges as one-pixel white lines; the source is not read
    kQuadMapNearest = 1,  // one row of nearest source pixels per band, no edge anti-aliasing
    kQuadMapArea = 2,     // exact area coverage and a box-filtered source footprint
};

// (top, left), (top, right), (bottom, right), (bottom, left).
void RectToCorners(const Rect& rect, MapPoint corners[4]);

struct QuadMapJob;

// The context of one TQXWorld::MapQuad call; every band of the call reads it, none changes it.
struct QuadMapper
{
    HostServices* services = nullptr;
    uint16_t opacity = 255;  // 0..255, multiplied by each pixel's coverage
    int16_t pixelMode = 1;   // PixelWriteMode
    ArgbPixel fixedColour;   // alpha forced to 255
    int16_t alphaOnly = 0;
    uint8_t lightingOn = 0;
    uint8_t useFixedColour = 0;
    uint8_t nearest = 0;
    SurfaceLight* light = nullptr;
    int16_t destLeft = 0;
    int16_t destRight = 0;
    int16_t sourceHeight = 0;
    int16_t sourceWidth = 0;
    int32_t sourceHeightFixed = 0;  // 16.16
    int32_t sourceWidthFixed = 0;
    TQXWorld* source = nullptr;
    RowCursor sourceRow0;
    QuadMapJob* jobs = nullptr;

    // Walks the destination quad band by band (dest and src indexed 0..3, point i to point i).
    void Map(TQXWorld& destination, TQXWorld* mask, const MapPoint* src, const MapPoint* dest);
};

// One row band of a textured quad.
struct QuadMapJob : public PoolJob, public CObject
{
    QuadMapper* mapper = nullptr;
    ArgbPixel* destRow = nullptr;        // destination image row floor(vTop)
    ArgbPixel* maskRow = nullptr;        // mask image row floor(vTop), or null
    float bandHeight = 0;                // vBottom - vTop, 0 < bandHeight <= 1
    float a0 = 0, a1 = 0;                // h of side A at the band's top and bottom
    float b0 = 0, b1 = 0;                // h of side B
    float sourceHA1 = 0, sourceHA0 = 0;  // source h under side A at bottom and top
    float sourceHB1 = 0, sourceHB0 = 0;
    float sourceVA0 = 0, sourceVA1 = 0;  // source v under side A at top and bottom
    float sourceVB0 = 0, sourceVB1 = 0;

    QuadMapJob() = default;
    QuadMapJob(const QuadMapJob&) = default;
    QuadMapJob& operator=(const QuadMapJob&) = default;

    // Nothing for an empty band; else ScanBand (nearest) or RenderBand.
    void Execute() override;
    // Area coverage of every pixel and its box-filtered source footprint.
    void RenderBand();
    // The fast path: one row of nearest source pixels from the band's top line, full coverage.
    void ScanBand();
    // Execute with every pixel written through WritePixel, which settles the writing options per
    // pixel: the reference that the band renderers' specialised writers must equal.
    void ExecutePlain();

    // The band renderers for one writer (defined and instantiated in mapper_band.cpp).
    template <class Writer>
    void RenderBandWith();
    template <class Writer>
    void ScanBandWith();

    // Box filter of the source under the bounding box of the four corners (any order), lit when
    // the mapper's lighting is on.
    ArgbPixel& SampleFootprint(ArgbPixel& out, const MapPoint& topLeft, const MapPoint& topRight,
                               const MapPoint& bottomLeft, const MapPoint& bottomRight) const;
    // Writes a sample with its coverage (0..255) through the mapper's writing options.
    void WritePixel(int index, ArgbPixel pixel, uint16_t coverage) const;
};

// The context of one TQXWorld::FillPolygon call.
struct PolygonFiller
{
    HostServices* services = nullptr;
    uint16_t opacity = 255;
    ArgbPixel colour;  // its alpha becomes each pixel's coverage
    float bandHeight = 0;
    uint8_t blendColour = 0;  // 0: coverage into the alpha byte only; 1: the colour laid over
    int32_t count = 0;
    float a0 = 0, a1 = 0, b0 = 0, b1 = 0;

    // Walks the polygon band by band.
    void Fill(TQXWorld& destination, TQXWorld* mask, const MapPoint* points);
    // One band into one destination row.
    void FillBand(ArgbPixel* destRow, ArgbPixel* maskRow, int16_t destLeft, int16_t destRight);
};
