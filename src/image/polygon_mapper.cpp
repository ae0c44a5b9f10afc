// The polygon mapper's set-up: the four drawing operations of TQXWorld, the vertex walk that cuts
// a shape into row bands of at most one pixel, and the distribution of bands to the worker pool.
#include "image/polygon_mapper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "filters/box_blur.h"
#include "host/host_services.h"
#include "host/messages.h"
#include "image/mapper_pixels.h"
#include "image/surface_lighting.h"

namespace {

// Coordinates beyond this are refused: far outside any world, and still fine enough in float for
// the walk to advance by its band heights.
constexpr float kMaxMapCoordinate = 1048576.0f;

bool UsablePoints(const MapPoint* points, int n)
{
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(points[i].v) <= kMaxMapCoordinate) || !(std::fabs(points[i].h) <= kMaxMapCoordinate))
            return false;
    return true;
}

// A position on one side of the shape and the source point under it.
struct SideValue
{
    float h = 0;
    float sourceV = 0;
    float sourceH = 0;
};

// The walk down the two sides of a shape from its top vertex: side A visits the vertices in
// decreasing index order, side B in increasing order; each side advances at most one vertex per
// band.
class ShapeWalk
{
  public:
    ShapeWalk(const MapPoint* dest, const MapPoint* src, int n) : dest_(dest), src_(src), n_(n)
    {
        int top = 0;
        vMin_ = dest[0].v;
        vMax_ = dest[0].v;
        for (int i = 1; i < n; ++i) {
            if (dest[i].v < vMin_) {
                vMin_ = dest[i].v;
                top = i;
            }
            vMax_ = std::max(vMax_, dest[i].v);
        }
        startA_ = top;
        endA_ = Lower(top);
        startB_ = top;
        endB_ = Higher(top);
        // A flat top edge is skipped: the sides start at its two ends.
        if (dest[endA_].v == vMin_) {
            startA_ = endA_;
            endA_ = Lower(endA_);
        }
        if (vMin_ == dest[endB_].v) {
            startB_ = endB_;
            endB_ = Higher(endB_);
        }
    }

    float FirstEdgeHeightA() const { return dest_[endA_].v - dest_[startA_].v; }
    float FirstEdgeHeightB() const { return dest_[endB_].v - dest_[startB_].v; }

    // band(vTop, bandHeight, side A at top, at bottom, side B at top, at bottom) for every band.
    template <class Band>
    void Run(Band&& band)
    {
        float vTop = vMin_;
        SideValue topA = At(startA_, endA_, vTop);
        SideValue topB = At(startB_, endB_, vTop);
        float height = std::ceil(vMin_) - vMin_;
        if (height == 0) height = 1.0f;
        // A shape lower than its first band ends within it.
        height = std::min(height, vMax_ - vMin_);
        for (;;) {
            const float vBottom = vTop + height;
            if (endA_ != endB_ && dest_[endA_].v < vBottom) {
                startA_ = endA_;
                endA_ = Lower(endA_);
            }
            if (endA_ != endB_ && dest_[endB_].v < vBottom) {
                startB_ = endB_;
                endB_ = Higher(endB_);
            }
            const SideValue bottomA = At(startA_, endA_, vBottom);
            const SideValue bottomB = At(startB_, endB_, vBottom);
            band(vTop, height, topA, bottomA, topB, bottomB);
            const float next = vTop + height;
            if (!(next > vTop)) break;  // a band too thin to move the walk on
            vTop = next;
            if (vMax_ <= vTop) break;
            height = 1.0f;
            if (vMax_ - vTop <= height) height = vMax_ - vTop;
            topA = bottomA;
            topB = bottomB;
        }
    }

  private:
    int Lower(int i) const { return i == 0 ? n_ - 1 : i - 1; }
    int Higher(int i) const { return i == n_ - 1 ? 0 : i + 1; }

    static float Lerp(float ps, float pe, float dv, float height) { return ps + (pe - ps) * dv / height; }

    // The side's values at v along its edge from vertex s to vertex e.
    SideValue At(int s, int e, float v) const
    {
        const float height = dest_[e].v - dest_[s].v;
        SideValue out;
        if (height == 0) {
            out.h = dest_[e].h;
            if (src_ != nullptr) {
                out.sourceV = src_[e].v;
                out.sourceH = src_[e].h;
            }
            return out;
        }
        const float dv = std::min(v - dest_[s].v, height);
        out.h = Lerp(dest_[s].h, dest_[e].h, dv, height);
        if (src_ != nullptr) {
            out.sourceV = Lerp(src_[s].v, src_[e].v, dv, height);
            out.sourceH = Lerp(src_[s].h, src_[e].h, dv, height);
        }
        return out;
    }

    const MapPoint* dest_;
    const MapPoint* src_;
    int n_;
    float vMin_ = 0;
    float vMax_ = 0;
    int startA_ = 0, endA_ = 0, startB_ = 0, endB_ = 0;
};

int16_t TruncToInt16(float x)
{
    if (!(x > -32768.0f)) return x != x ? 0 : INT16_MIN;
    if (x >= 32767.0f) return INT16_MAX;
    return static_cast<int16_t>(x);
}

// A mask must cover the whole destination; a smaller one would be read past its rows.
bool UsableMask(const TQXWorld* mask, const TQXWorld& destination)
{
    return mask == nullptr || (mask->pixels != nullptr && mask->width >= destination.width &&
                               mask->height >= destination.height);
}

}  // namespace

void RectToCorners(const Rect& rect, MapPoint corners[4])
{
    corners[0] = MapPoint{static_cast<float>(rect.top), static_cast<float>(rect.left)};
    corners[1] = MapPoint{static_cast<float>(rect.top), static_cast<float>(rect.right)};
    corners[2] = MapPoint{static_cast<float>(rect.bottom), static_cast<float>(rect.right)};
    corners[3] = MapPoint{static_cast<float>(rect.bottom), static_cast<float>(rect.left)};
}

void QuadMapper::Map(TQXWorld& destination, TQXWorld* mask, const MapPoint* src, const MapPoint* dest)
{
    ShapeWalk walk(dest, src, 4);
    const float guard = 10.0f * static_cast<float>(sourceHeight);
    if (walk.FirstEdgeHeightA() > guard || walk.FirstEdgeHeightB() > guard) return;

    Rect bounds;
    destination.GetBounds(bounds);
    // Only a pool that the services object made itself takes the bands; a lent one does not.
    WorkerPool* pool = services != nullptr ? services->ownPool : nullptr;
    const int32_t jobCount = bounds.Height();
    jobs = nullptr;
    if (pool != nullptr && jobCount > 0) {
        try {
            jobs = new QuadMapJob[static_cast<size_t>(jobCount)];
        } catch (const CMemoryException&) {
            AlertOutOfMemory();
            return;
        }
    }
    int32_t used = 0;
    int32_t posted = 0;

    walk.Run([&](float vTop, float height, const SideValue& topA, const SideValue& bottomA,
                 const SideValue& topB, const SideValue& bottomB) {
        if (!(bounds.top <= vTop && vTop < bounds.bottom)) return;
        const int y = static_cast<int>(std::floor(vTop));
        QuadMapJob record;
        record.mapper = this;
        record.destRow = RowAt(destination, y);
        record.maskRow = mask != nullptr ? RowAt(*mask, y) : nullptr;
        record.bandHeight = height;
        record.a0 = topA.h;
        record.a1 = bottomA.h;
        record.b0 = topB.h;
        record.b1 = bottomB.h;
        record.sourceHA1 = bottomA.sourceH;
        record.sourceHA0 = topA.sourceH;
        record.sourceHB1 = bottomB.sourceH;
        record.sourceHB0 = topB.sourceH;
        record.sourceVA0 = topA.sourceV;
        record.sourceVA1 = bottomA.sourceV;
        record.sourceVB0 = topB.sourceV;
        record.sourceVB1 = bottomB.sourceV;
        if (pool != nullptr && jobs != nullptr && used < jobCount) {
            QuadMapJob& job = jobs[used++];
            job = record;
            if (pool->PostJob(&job) == 0) {
                ++posted;
                return;
            }
            // Nothing was queued (no reply will come): draw the band here.
        }
        record.Execute();
        if (services != nullptr) services->Progress(0, 0);
    });

    if (pool != nullptr) {
        pool->WaitReplies(posted);
        delete[] jobs;
        jobs = nullptr;
    }
}

void PolygonFiller::Fill(TQXWorld& destination, TQXWorld* mask, const MapPoint* points)
{
    Rect bounds;
    destination.GetBounds(bounds);
    ShapeWalk walk(points, nullptr, count);
    walk.Run([&](float vTop, float height, const SideValue& topA, const SideValue& bottomA,
                 const SideValue& topB, const SideValue& bottomB) {
        if (!(bounds.top <= vTop && vTop < bounds.bottom)) return;
        const int y = static_cast<int>(std::floor(vTop));
        bandHeight = height;
        a0 = topA.h;
        a1 = bottomA.h;
        b0 = topB.h;
        b1 = bottomB.h;
        FillBand(RowAt(destination, y), mask != nullptr ? RowAt(*mask, y) : nullptr, bounds.left,
                 bounds.right);
    });
}

void TQXWorld::MapQuad(HostServices* services, TQXWorld* source, const MapPoint* sourceQuad,
                       const MapPoint* destinationQuad, uint16_t opacity, int16_t pixelMode,
                       int16_t alphaOnly, uint8_t useFixedColour, ArgbPixel fixedColour, TQXWorld* mask,
                       SurfaceLight* light, int16_t mode)
{
    if (pixels == nullptr || destinationQuad == nullptr) return;
    if (mode == kQuadMapOutline) {
        for (int i = 0; i < 4; ++i) {
            const MapPoint& from = destinationQuad[i];
            const MapPoint& to = destinationQuad[(i + 1) % 4];
            DrawLine(WorldPoint{TruncToInt16(from.v), TruncToInt16(from.h)},
                     WorldPoint{TruncToInt16(to.v), TruncToInt16(to.h)}, WhitePixel);
        }
        return;
    }
    if (mode != kQuadMapNearest && mode != kQuadMapArea) return;
    if (source == nullptr || source->pixels == nullptr || source->width <= 0 || source->height <= 0 ||
        sourceQuad == nullptr || !UsablePoints(destinationQuad, 4) || !UsablePoints(sourceQuad, 4) ||
        !UsableMask(mask, *this))
        return;

    QuadMapper mapper;
    mapper.services = services;
    mapper.opacity = std::min<uint16_t>(opacity, 255);
    mapper.pixelMode = pixelMode;
    mapper.fixedColour = fixedColour;
    mapper.fixedColour.alpha = 255;
    mapper.alphaOnly = alphaOnly;
    mapper.lightingOn = static_cast<uint8_t>(light != nullptr && light->SwitchedOn());
    mapper.useFixedColour = useFixedColour;
    mapper.nearest = static_cast<uint8_t>(mode == kQuadMapNearest);
    mapper.light = light;
    Rect bounds;
    GetBounds(bounds);
    mapper.destLeft = bounds.left;
    mapper.destRight = bounds.right;
    Rect sourceBounds;
    source->GetBounds(sourceBounds);
    mapper.sourceHeight = sourceBounds.Height();
    mapper.sourceWidth = sourceBounds.Width();
    mapper.sourceHeightFixed = static_cast<int32_t>(mapper.sourceHeight) << 16;
    mapper.sourceWidthFixed = static_cast<int32_t>(mapper.sourceWidth) << 16;
    mapper.source = source;
    source->GetRowCursor(mapper.sourceRow0, 0);
    mapper.jobs = nullptr;
    mapper.Map(*this, mask, sourceQuad, destinationQuad);
}

void TQXWorld::FillPolygon(HostServices* services, const MapPoint* points, int16_t count, ArgbPixel colour,
                           uint16_t opacity, TQXWorld* mask, uint8_t blendColour)
{
    if (pixels == nullptr || points == nullptr || count <= 0 || !UsablePoints(points, count) ||
        !UsableMask(mask, *this))
        return;
    PolygonFiller filler;
    filler.services = services;
    filler.opacity = std::min<uint16_t>(opacity, 255);
    filler.colour = colour;
    filler.blendColour = blendColour;
    filler.count = count;
    filler.Fill(*this, mask, points);
}

namespace {

// The blur radius in 1/256 pixel: trunc(radius x 65536) >> 8. A negative radius blurs by its size.
int BlurRadius256(float radius)
{
    double r = std::fabs(static_cast<double>(radius)) * 65536.0;
    if (!(r < 2147483647.0)) r = r != r ? 0 : 2147483647.0;
    return static_cast<int32_t>(r) >> 8;
}

// Renders into a transparent scratch world of this world's size, blurs its alpha and lays the
// colour onto the destination through it.
template <class Render>
void CompositeThroughScratch(TQXWorld& destination, HostServices* services, ArgbPixel colour,
                             float blurRadius, TQXWorld* mask, Render&& render)
{
    if (destination.pixels == nullptr) return;
    Rect bounds;
    destination.GetBounds(bounds);
    TQXWorld scratch;
    if (!scratch.Resize(bounds) || scratch.pixels == nullptr) return;
    scratch.SetAlpha(0);
    render(scratch);
    if (blurRadius != 0) {
        const int r = BlurRadius256(blurRadius);
        const uint8_t interlaced = static_cast<uint8_t>(services != nullptr && services->IsInterlaced());
        BoxBlurWorld(&scratch, r, r, interlaced);
    }
    scratch.CompositeCentered(destination, mask, colour);
}

}  // namespace

void TQXWorld::CompositeBlurredQuad(HostServices* services, TQXWorld* source, const MapPoint* sourceQuad,
                                    const MapPoint* destinationQuad, ArgbPixel colour, uint16_t opacity,
                                    float blurRadius, TQXWorld* mask, int16_t mode)
{
    CompositeThroughScratch(*this, services, colour, blurRadius, mask, [&](TQXWorld& scratch) {
        scratch.MapQuad(services, source, sourceQuad, destinationQuad, opacity, kPixelWriteAsIs, 0, 1, colour,
                        mask, nullptr, mode);
    });
}

void TQXWorld::CompositeBlurredPolygon(HostServices* services, const MapPoint* points, int16_t count,
                                       ArgbPixel colour, uint16_t opacity, float blurRadius, TQXWorld* mask)
{
    CompositeThroughScratch(*this, services, colour, blurRadius, mask, [&](TQXWorld& scratch) {
        scratch.FillPolygon(services, points, count, colour, opacity, mask, 0);
    });
}
