// The Wedge: its per-grid-line table, its rows split into runs of one class, and the area coverage
// of pixels cut by a boundary ray. Angles: 0 points right, 90 down (y grows downward).
#include "select/wedge_edges.h"

#include <algorithm>
#include <cmath>

#include "image/array_helpers.h"
#include "select/mask_internal.h"
#include "select/selection_math.h"
#include "select/selectrix_mask.h"

using namespace selectrix_detail;

namespace {

constexpr int32_t kInside = static_cast<int32_t>(WedgeClass::Inside);
constexpr int32_t kOut = static_cast<int32_t>(WedgeClass::Outside);
constexpr int32_t kBand = static_cast<int32_t>(WedgeClass::Band);
constexpr int32_t kBoundary = static_cast<int32_t>(WedgeClass::Boundary);

// Stands for a crossing at infinity. It compares correctly with any column, and ClassAt limits it
// to the width before converting to an integer.
constexpr float kFar = 1e20f;
constexpr float kDegToRad = 0.0174532924f;  // pi/180 as a float
constexpr int32_t kTurn256 = 92160;         // 360 degrees in 24.8
constexpr int32_t kHalfTurn256 = 46080;

// Into -180..180 (both ends kept), by a remainder rather than a loop, so huge angles cannot hang.
float NormAngle(float v)
{
    // Leaves -180 and 180 distinct, which matters later: one belongs to the upper half's angles
    // and the other to the lower half's.
    if (v >= -180.0f && v <= 180.0f) return v;
    float r = std::fmod(v, 360.0f);
    if (r < -180.0f)
        r += 360.0f;
    else if (r > 180.0f)
        r -= 360.0f;
    // fmod keeps the sign and stays under one turn, so a single correction is enough: 190 becomes
    // -170 and -190 becomes 170.
    return r;
}

// Classes on the two sides of a band, by band code (index 0 unused; -1 = none).
constexpr int32_t kClassBefore[9] = {kBand, kOut, kInside, kOut, kInside, -1, -1, kOut, kInside};
// Read with growing x, code 1 goes outside, band, inside and code 2 the reverse. Codes 3 and 4 end
// in the band, 5 and 6 begin in it, and 7 and 8 have the same class on both sides.
constexpr int32_t kClassAfter[9] = {kBand, kInside, kOut, kBand, kBand, kOut, kInside, kOut, kInside};

inline int32_t CodeIndex(int32_t code) { return (code >= 1 && code <= 8) ? code : 0; }

// x where the ray at angle t crosses the grid line dy below the centre.
float CrossingX(float t, double dy, float centerColumn)
{
    // A ray along the grid line does not cross it at a finite x, so it counts as meeting it far
    // right (angle 0) or far left (180). Elsewhere, 45 degrees with dy 10 and centre column 50
    // gives 60, and 135 degrees gives 40.
    if (std::fabs(t) < 0.001f) return kFar;
    if (std::fabs(t) >= 179.999f) return -kFar;
    const double x = dy / std::tan(static_cast<double>(t) * kDegToRad) + centerColumn;
    // Written as a negated comparison so that NaN lands here too and becomes 0.
    if (!(x < 1e20)) return x != x ? 0.0f : kFar;
    if (x <= -1e20) return -kFar;
    return static_cast<float>(x);
}

// Area of the unit square [x0, x0+1] x [y0, y0+1] on the side a*px + b*py <= c, by clipping it.
double ClippedArea(double x0, double y0, double a, double b, double c)
{
    // Four sides add at most two points apiece, so eight entries are enough.
    double px[8], py[8];
    const double sx[4] = {x0, x0 + 1.0, x0 + 1.0, x0};
    const double sy[4] = {y0, y0, y0 + 1.0, y0 + 1.0};
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) & 3;
        const double fi = a * sx[i] + b * sy[i] - c;
        const double fj = a * sx[j] + b * sy[j] - c;
        if (fi <= 0.0) {
            px[n] = sx[i];
            py[n] = sy[i];
            ++n;
        }
        // The strict signs keep a corner lying on the line, already added above, from being added
        // twice, and they keep the divisor below from being 0.
        if ((fi < 0.0 && fj > 0.0) || (fi > 0.0 && fj < 0.0)) {
            const double t = fi / (fi - fj);
            px[n] = sx[i] + t * (sx[j] - sx[i]);
            py[n] = sy[i] + t * (sy[j] - sy[i]);
            ++n;
        }
    }
    // Shoelace sum over the clipped polygon. With no points the loop does not run, so the modulo
    // by n is not reached and the area is 0.
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        area += px[i] * py[j] - px[j] * py[i];
    }
    area = std::fabs(area) * 0.5;
    return area > 1.0 ? 1.0 : area;
}

}  // namespace

// Finds the class at x on this grid line and the column where it stops holding. Edges are searched
// as start, end, start, end, so they must be in ascending x, and with two bands the class after
// the first must equal the class before the second.
void WedgeLineRecord::ClassAt(WedgeRun* out, int32_t x, int32_t width) const
{
    if (bandCount <= 0) {
        out->end = width;
        out->cls = allInside ? kInside : (allOutside ? kOut : kBand);
        return;
    }
    const float fx = static_cast<float>(x);
    const int32_t count = std::min(bandCount, 2);
    for (int32_t e = 0; e < count; ++e) {
        const WedgeBand& band = bands[e];
        const float edges[2] = {band.start, band.end};
        for (int k = 0; k < 2; ++k) {
            const float v = edges[k];
            if (v > fx) {
                const float lim = std::min(v, static_cast<float>(width));
                // The edge is truncated, so the end may equal x itself: an edge at 7.6 asked about
                // from column 7 gives 7. ScanWedgeSpans relies on its own step forward in that
                // case.
                out->end = static_cast<int32_t>(lim);
                if (k == 1) {
                    out->cls = kBand;
                } else {
                    const int32_t before = kClassBefore[CodeIndex(band.code)];
                    // Codes that begin in the band have no class before it, so everything left of
                    // the start is band.
                    out->cls = before < 0 ? kBand : before;
                }
                return;
            }
        }
    }
    out->end = width;
    out->cls = kClassAfter[CodeIndex(bands[count - 1].code)];
}

// Looks in column x for an edge that borders the outside. Kind 1 means the outside lies to the
// left of the crossing, at a band's start; kind 2 means it lies to the right, at a band's end.
// Edges between band and inside are ignored.
void WedgeLineRecord::FindOuterCrossing(WedgeCrossing* out, int32_t x) const
{
    out->kind = 0;
    out->x = 0.0f;
    const float x0 = static_cast<float>(x);
    const float x1 = static_cast<float>(x + 1);
    const int32_t count = std::min(bandCount, 2);
    for (int32_t e = 0; e < count; ++e) {
        const WedgeBand& band = bands[e];
        if (band.code == 1 || band.code == 3 || band.code == 7) {
            // Half open, so an edge exactly on a grid column belongs to one pixel, the one on its
            // left.
            if (x0 < band.start && band.start <= x1) {
                out->kind = 1;
                out->x = band.start;
                return;
            }
        }
        // A code-7 band whose start did not qualify may still end within the column.
        if (band.code == 2 || band.code == 5 || band.code == 7) {
            if (x0 < band.end && band.end <= x1) {
                out->kind = 2;
                out->x = band.end;
                return;
            }
        }
    }
}

// Corners that disagree and include outside need area coverage. A mix of inside and band can be
// treated as band, because the angular ramp also handles the fully inside part.
int32_t MergeCornerClasses(const int32_t* a, const int32_t* b, const int32_t* c, const int32_t* d)
{
    if (*a == *b && *a == *c && *a == *d) return *a;
    if (*a == kOut || *b == kOut || *c == kOut || *d == kOut) return kBoundary;
    return kBand;
}

// Derives all the wedge tables from wedgeLow, wedgeHigh, wedgeMid, wedgeSpan and wedgeSoft, which
// must be set first. The order matters: the whole-half flags and seam classes choose the band
// codes, the sorted angles supply their edges, and the last step turns both into x positions per
// grid line.
void SelectrixMask::BuildWedgeEdges()
{
    const float R = wedgeSpan;
    const float S = wedgeSoft;
    // 1. Normalised angles.
    const float L = NormAngle(wedgeLow);
    const float H = NormAngle(wedgeHigh);
    const float M = NormAngle(wedgeMid);
    const float Li = NormAngle(wedgeLow + S);
    const float Hi = NormAngle(wedgeHigh - S);
    wedgeAngles[0] = L;
    wedgeAngles[1] = H;
    wedgeAngles[2] = Li;
    wedgeAngles[3] = Hi;
    // 2, 3.
    const bool full = R >= 360.0f;
    // The two soft bands meet before any fully chosen sector is left: a span of 90 with softness
    // 50 overlaps, with 45 it does not.
    const bool overlap = R - 2.0f * S < 0.0f;
    wedgeFull = full ? 1 : 0;
    wedgeBandsOverlap = overlap ? 1 : 0;
    // Index 0 is the high ray and 1 the low ray, the order WedgeCoverage uses for which and the
    // reverse of wedgeAngles.
    wedgeAngle256[0] = TruncSat(256.0 * H);
    wedgeAngle256[1] = TruncSat(256.0 * L);

    // 4. Boundary angles in ascending order (equal values in list order).
    float list[4];
    int32_t count = 0;
    // A full turn has no outer rays, and overlapping bands have no inner ones, so the list holds
    // four, two or no angles.
    if (!full) {
        list[count++] = L;
        list[count++] = H;
    }
    if (!overlap) {
        list[count++] = Li;
        list[count++] = Hi;
    }
    wedgeSortedCount = count;
    uint8_t used[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < count; ++i) wedgeSortedAngles[i] = PickSmallestUnused(list, used, count);

    // 5. Whole-half flags (0 upper, 1 lower).
    wedgeHalfOutside[0] = (L >= 0.0f && L + R < 180.0f) ? 1 : 0;
    wedgeHalfOutside[1] = (H <= 0.0f && H - R > -180.0f) ? 1 : 0;
    // The inner sector must wrap right across the half. Low 100, high 400 and softness 10
    // normalise to L 100, H 40, Li 110 and Hi 30, so the sector from 110 to 390 covers the whole
    // upper half.
    wedgeHalfInside[0] =
        (L > 0.0f && Li > 0.0f && Hi > 0.0f && H > 0.0f && Hi < Li && R > S + 180.0f) ? 1 : 0;
    wedgeHalfInside[1] =
        (L < 0.0f && Li < 0.0f && H < 0.0f && Hi < 0.0f && Hi < Li && R > S + 180.0f) ? 1 : 0;
    // With neither outer rays nor a fully chosen sector there is no boundary to locate, so the
    // angular ramp handles every pixel.
    if (full && overlap) {
        wedgeHalfBand[0] = wedgeHalfBand[1] = 1;
    } else {
        bool upper, lower;
        if (!full && !overlap) {
            upper = M > 0.0f && Li > 0.0f && Hi > 0.0f && L >= 0.0f && H > 0.0f;
            lower = M <= 0.0f && Li < 0.0f && Hi < 0.0f && L < 0.0f && H < 0.0f;
        } else if (full) {
            upper = Li >= 0.0f && Hi > 0.0f;
            lower = Li <= 0.0f && Hi < 0.0f;
        } else {
            // Overlapping bands have no inside, so a half the wedge spans completely is all band:
            // L 150 with span 250 reaches 400 and covers 180 to 360.
            upper = L >= 0.0f && R + L > 360.0f;
            lower = L <= 0.0f && R + L > 180.0f;
        }
        wedgeHalfBand[0] = (!wedgeHalfOutside[0] && !wedgeHalfInside[0] && upper) ? 1 : 0;
        wedgeHalfBand[1] = (!wedgeHalfOutside[1] && !wedgeHalfInside[1] && lower) ? 1 : 0;
    }

    // 6. What the points of the two seam rays are.
    int32_t seam180;
    // A grid line's far left approaches the 180 degree ray and its far right the 0 degree ray, so
    // these two classes tell how the line begins and ends. With L -30 and H 30 the wedge does not
    // reach 180, which makes that seam outside.
    if (H > L && !full)
        seam180 = kOut;
    else if (Hi > Li || overlap)
        seam180 = kBand;
    else
        seam180 = kInside;
    int32_t seam0;
    if (!full &&
        ((L <= 0.0f && H <= 0.0f && H > L) || (L >= 0.0f && H >= 0.0f && H > L) || (L >= 0.0f && H <= 0.0f)))
        seam0 = kOut;
    else if ((Hi >= 0.0f && Li <= 0.0f) || (Hi < 0.0f && Hi <= Li && Li <= 0.0f) ||
             (Hi >= 0.0f && Li > 0.0f && Li >= Hi))
        seam0 = kInside;
    else
        seam0 = kBand;

    // 7. Bands per half.
    wedgeBandCount[0] = wedgeBandCount[1] = 0;
    // Picks codes whose first class matches the left seam and whose last class matches the right
    // one. Two bands are used when the line passes through a third region between them.
    for (int h = 0; h < 2; ++h) {
        if (wedgeHalfOutside[h] || wedgeHalfInside[h] || wedgeHalfBand[h]) continue;
        auto inHalf = [h](float v) { return h == 1 ? v > 0.0f : v <= 0.0f; };
        int32_t c0 = 0, c1 = 0, n = 1;
        if (seam180 == kInside && seam0 == kInside) {
            if (full)
                c0 = 8;
            else {
                // The outside gap lies in the middle: inside, band, outside, band, inside.
                n = 2;
                c0 = 2;
                c1 = 1;
            }
        } else if (seam180 == kInside && seam0 == kOut) {
            c0 = 2;
        } else if (seam180 == kInside) {
            // Both outer rays in this half put the outside gap between the inside on the left and
            // the band on the right.
            if (!full && inHalf(L) && inHalf(H)) {
                n = 2;
                c0 = 2;
                c1 = 3;
            } else
                c0 = 4;
        } else if (seam180 == kOut && seam0 == kInside) {
            c0 = 1;
        } else if (seam180 == kOut && seam0 == kOut) {
            // Without overlap the line reaches the fully chosen sector between two soft bands;
            // with overlap it stays in one band and comes out again.
            if (!overlap) {
                n = 2;
                c0 = 1;
                c1 = 2;
            } else
                c0 = 7;
        } else if (seam180 == kOut) {
            if (!overlap && inHalf(Li) && inHalf(Hi)) {
                n = 2;
                c0 = 1;
                c1 = 4;
            } else
                c0 = 3;
        } else if (seam0 == kInside) {
            if (!full && inHalf(L) && inHalf(H)) {
                n = 2;
                c0 = 5;
                c1 = 1;
            } else
                c0 = 6;
        } else if (seam0 == kOut) {
            if (!overlap && inHalf(Li) && inHalf(Hi)) {
                n = 2;
                c0 = 6;
                c1 = 2;
            } else
                c0 = 5;
        } else {
            n = 2;
            // With band at both ends, the middle is the inside when the outer low ray is not in
            // this half, otherwise the outside.
            if (!overlap && !inHalf(L)) {
                c0 = 6;
                c1 = 4;
            } else {
                c0 = 5;
                c1 = 3;
            }
        }
        wedgeBandCount[h] = n;
        wedgeBandCode[h][0] = c0;
        wedgeBandCode[h][1] = n == 2 ? c1 : 0;
    }

    // 8. Each half's boundary angles in order of growing x along its lines.
    if (wedgeSortedCount > 0) {
        // Left to right, angles rise from -180 to 0 above the centre and fall from 180 to 0 below
        // it, hence the two scan directions. Every two entries form one band's start and end.
        int32_t k = 0;
        auto push = [this](int half, int32_t& at, float v) {
            if (at < 4) wedgeHalfAngles[half][at++] = v;
        };
        // A band that already covers the seam has no ray to start from, so the seam angle stands
        // in and CrossingX moves that edge off to the far left; 0 does the same on the right.
        if (seam180 == kBand) push(0, k, -180.0f);
        for (int32_t i = 0; i < wedgeSortedCount && wedgeSortedAngles[i] <= 0.0f; ++i)
            push(0, k, wedgeSortedAngles[i]);
        if (seam0 == kBand) push(0, k, 0.0f);
        k = 0;
        if (seam180 == kBand) push(1, k, 180.0f);
        for (int32_t i = wedgeSortedCount - 1; i >= 0 && wedgeSortedAngles[i] >= 0.0f; --i)
            push(1, k, wedgeSortedAngles[i]);
        if (seam0 == kBand) push(1, k, 0.0f);
    }

    // 9. The lines.
    if (wedgeRows == nullptr) return;
    for (int32_t y = 0; y <= height; ++y) {
        WedgeLineRecord& rec = wedgeRows[y];
        // A grid line exactly through the centre counts as lower. Its dy is 0, so rays other than
        // the horizontal ones cross it at the centre column.
        const int h = centerRow <= static_cast<float>(y) ? 1 : 0;
        rec.allOutside = wedgeHalfOutside[h];
        rec.allInside = wedgeHalfInside[h];
        rec.allBand = wedgeHalfBand[h];
        rec.bandCount = wedgeBandCount[h];
        if (rec.allOutside || rec.allInside || rec.allBand) {
            // Without bands ClassAt answers from the flags alone.
            rec.bandCount = 0;
            continue;
        }
        double dy = static_cast<double>(y) - static_cast<double>(centerRow);
        if (interlaced) dy *= 2.0;
        for (int32_t e = 0; e < rec.bandCount; ++e) {
            rec.bands[e].code = wedgeBandCode[h][e];
            // Example: rays L -30 and Li -20 above the centre give code 1. Ten rows up they cross
            // about 17.3 and 27.5 columns right of the centre, so the line is outside, then band,
            // then inside.
            rec.bands[e].start = CrossingX(wedgeHalfAngles[h][2 * e], dy, centerColumn);
            rec.bands[e].end = CrossingX(wedgeHalfAngles[h][2 * e + 1], dy, centerColumn);
        }
    }
}

// A pixel row lies between grid lines y and y + 1, which is why the table has height + 1 records.
// Each pixel is classed by its four corners on those lines, and equal neighbours are merged into
// runs.
void SelectrixMask::ScanWedgeSpans(int32_t y, WedgeRun* runs, int32_t* count) const
{
    if (wedgeRows == nullptr || y < 0 || y >= height) {
        runs[0].cls = kOut;
        runs[0].end = width;
        *count = 1;
        return;
    }
    const WedgeLineRecord& T = wedgeRows[y];
    const WedgeLineRecord& U = wedgeRows[y + 1];
    const int32_t w = width;
    if ((T.allInside && U.allInside) || (T.allOutside && U.allOutside) || (T.allBand && U.allBand)) {
        runs[0].cls = T.allInside ? kInside : (T.allOutside ? kOut : kBand);
        runs[0].end = w;
        *count = 1;
        return;
    }
    WedgeRun tl, tr, bl, br;
    T.ClassAt(&tl, 0, w);
    U.ClassAt(&bl, 0, w);
    T.ClassAt(&tr, 1, w);
    U.ClassAt(&br, 1, w);
    int32_t n = 1;
    runs[0].cls = MergeCornerClasses(&tl.cls, &tr.cls, &bl.cls, &br.cls);
    // This end can be 0 when an edge lies inside the first column; the loop below then looks at
    // column 0 again and extends the run.
    runs[0].end = std::min({tl.end, bl.end, tr.end, br.end, w});
    while (runs[n - 1].end < w) {
        const int32_t e = runs[n - 1].end;
        T.ClassAt(&tl, e, w);
        T.ClassAt(&tr, e + 1, w);
        U.ClassAt(&bl, e, w);
        U.ClassAt(&br, e + 1, w);
        const int32_t c = MergeCornerClasses(&tl.cls, &tr.cls, &bl.cls, &br.cls);
        int32_t next = std::min({tl.end, tr.end, bl.end, br.end});
        // Guarantees progress when a truncated edge falls in column e: that column becomes a step
        // of its own.
        if (next <= e) next = e + 1;
        if (next > w) next = w;
        if (c == runs[n - 1].cls) {
            runs[n - 1].end = next;
        } else if (n < kWedgeRunCapacity) {
            runs[n].cls = c;
            runs[n].end = next;
            ++n;
        } else {
            // Cannot happen with the capacity's bound; the rest still gets per-pixel weights.
            runs[n - 1].cls = kBoundary;
            runs[n - 1].end = w;
        }
    }
    *count = n;
}

// Fills the row run by run, so the arctangent is needed only in band and boundary runs.
void SelectrixMask::ShapeWedgeRow(int32_t y)
{
    int32_t* out = softRow;
    if (wedgeRows == nullptr || y < 0 || y >= height) {
        ClearSoftRow();
        return;
    }
    WedgeRun runs[kWedgeRunCapacity];
    int32_t count = 0;
    ScanWedgeSpans(y, runs, &count);

    int32_t dy = y * 256 - centerRow256;
    if (interlaced) dy *= 2;
    const int32_t N = wedgeSpan256;
    const int32_t s = wedgeSoft256;
    const int32_t halfSpan = wedgeHalfSpan256;
    const int32_t spanMinusSoft = wedgeSpanMinusSoft256;
    const int32_t K = wedgeSpanMinusTwoSoft256;
    const int32_t low256 = wedgeLow256;
    const int32_t mid256 = wedgeMid256;
    auto theta = [&](int32_t x) { return FixedAtan2(dy, x * 256 - centerColumn256) >> 8; };
    // The angle from the low ray the growing way, 0 <= a < one turn.
    auto fromLow = [low256](int32_t th) {
        // The remainder brings any number of turns into range: low 300 degrees (76800) and theta
        // -30 (-7680) give -84480, then 7680, which is 30 degrees past the low ray.
        int32_t a = static_cast<int32_t>((static_cast<int64_t>(th) - low256) % kTurn256);
        return a < 0 ? a + kTurn256 : a;
    };
    // Divides by s, so a zero softness must be settled before the call; the comparisons with s in
    // the band runs and the s == 0 tests in the boundary runs do that.
    auto ramp = [s](int64_t num) { return static_cast<int32_t>(num * 256 / s); };

    int32_t x = 0;
    for (int32_t r = 0; r < count; ++r) {
        const int32_t end = std::min(runs[r].end, width);
        switch (runs[r].cls) {
            case kInside:
                std::fill(out + x, out + std::max(x, end), 256);
                break;
            case kOut:
                std::fill(out + x, out + std::max(x, end), 0);
                break;
            case kBand:
                if (!wedgeFull) {
                    for (int32_t px = x; px < end; ++px) {
                        const int32_t a = fromLow(theta(px));
                        int32_t wt;
                        // Each half of the span uses the ramp of its own ray. With a span of 90
                        // degrees (23040) and softness 10 (2560), 5 degrees past the low ray gives
                        // 1280 * 256 / 2560 = 128.
                        if (a > halfSpan)
                            wt = a > N ? 0 : (a > spanMinusSoft ? ramp(static_cast<int64_t>(N) - a) : 256);
                        else
                            wt = a >= s ? 256 : ramp(a);
                        out[px] = wt;
                    }
                } else {
                    for (int32_t px = x; px < end; ++px) {
                        // A full turn has no outer rays to measure from, so the weight depends on
                        // the offset from the middle angle, wrapped into half a turn either way.
                        // With K 40000 and s 5120, an offset of 41280 is 1280 past K and gets 3840
                        // * 256 / 5120 = 192.
                        int32_t m = theta(px) - mid256;
                        if (m < -kHalfTurn256 || m > kHalfTurn256) {
                            m %= kTurn256;
                            if (m < -kHalfTurn256)
                                m += kTurn256;
                            else if (m > kHalfTurn256)
                                m -= kTurn256;
                        }
                        int32_t wt = 256;
                        if (m > K || m < -K) {
                            const int64_t e =
                                m > K ? static_cast<int64_t>(m) - K : static_cast<int64_t>(-K) - m;
                            wt = e > s ? 0 : ramp(s - e);
                        }
                        out[px] = wt;
                    }
                }
                break;
            default:  // Boundary: the area coverage of the nearer ray, within its angular ramp
                for (int32_t px = x; px < end; ++px) {
                    const int32_t th = theta(px);
                    const int32_t a = fromLow(th);
                    // Distances to the rays taken round the circle, so that a ray across the
                    // 180 degree seam is still the near one.
                    auto around = [](int64_t d) {
                        // Angles of 350 and 10 degrees differ by 87040, which becomes 92160 -
                        // 87040 = 5120, or 20 degrees.
                        d = (d < 0 ? -d : d) % kTurn256;
                        return d > kHalfTurn256 ? kTurn256 - d : d;
                    };
                    const int64_t dH = around(static_cast<int64_t>(th) - wedgeAngle256[0]);
                    const int64_t dL = around(static_cast<int64_t>(th) - wedgeAngle256[1]);
                    int32_t c, f;
                    if (dH <= dL) {
                        c = WedgeCoverage(y, px, 0);
                        f = a > N
                                ? 0
                                : ((a <= spanMinusSoft || s == 0) ? 256 : ramp(static_cast<int64_t>(N) - a));
                    } else {
                        c = WedgeCoverage(y, px, 1);
                        f = a > N ? 0 : ((a >= s || s == 0) ? 256 : ramp(a));
                    }
                    // Under one degree of softness the area coverage alone shapes the edge. Wider
                    // ramps take the smaller value, so coverage still smooths the outer border
                    // without raising the angular weight.
                    out[px] = s < 256 ? c : std::min(f, c);
                }
                break;
        }
        x = std::max(x, end);
    }
}

// Tries the crossings stored in the grid-line table first, then horizontal and vertical rays, then
// general clipping. Taking the axis cases out beforehand keeps the slope away from 0 and infinity,
// since later steps divide by it.
int32_t SelectrixMask::WedgeCoverage(int32_t y, int32_t x, uint8_t which) const
{
    // 1. Both grid lines cross the outer edge within the column: the segment between them.
    if (wedgeRows != nullptr && y >= 0 && y < height) {
        WedgeCrossing top, bottom;
        wedgeRows[y].FindOuterCrossing(&top, x);
        wedgeRows[y + 1].FindOuterCrossing(&bottom, x);
        if (top.kind != 0 && top.kind == bottom.kind) {
            // The mean offset of the two crossings is the area left of the segment. Crossings at
            // 10.25 and 10.5 in column 10 give 0.75 * 128 = 96; that is the result for kind 2,
            // while kind 1 has the outside on the left and returns 160.
            const int32_t v = TruncSat((static_cast<double>(top.x) + bottom.x - 2.0 * x) * 128.0);
            return top.kind == 1 ? 256 - v : v;
        }
    }
    // 2. The ray's angle in 0..360 (a negative multiple of 360 gives 360).
    const double theta = which == 0 ? wedgeHigh : wedgeLow;
    const double t360 = theta >= 0.0 ? std::fmod(theta, 360.0) : 360.0 - std::fmod(-theta, 360.0);
    const bool highRay = which == 0;
    // The wedge lies on the smaller-angle side of the high ray and the larger-angle side of the
    // low ray. A high ray pointing down at 90 therefore has the inside on its right.
    const bool insideRight = highRay ? t360 < 180.0 : t360 > 180.0;
    const bool insideAbove = highRay ? (t360 <= 90.0 || t360 >= 270.0) : (t360 > 90.0 && t360 < 270.0);
    const double cy = centerRow;
    const double cx = centerColumn;
    const double y0 = y;
    const double x0 = x;

    // 3. Horizontal ray.
    if (t360 < 0.01 || t360 > 359.9 || std::fabs(t360 - 180.0) < 0.01) {
        // The centre line cuts this row, so the share above it is the fractional part: centre row
        // 10.25 in row 10 gives 64 above and 192 below.
        if (y0 <= cy && cy <= y0 + 1.0) {
            const int32_t v = TruncSat((cy - y0) * 256.0);
            return insideAbove ? v : 256 - v;
        }
        if (y0 < cy) return insideAbove ? 256 : 0;
        return insideAbove ? 0 : 256;
    }
    // 4. Vertical ray.
    if (std::fabs(t360 - 90.0) < 0.01 || std::fabs(t360 - 270.0) < 0.01) {
        // Same rule by columns: v is the share left of the ray.
        if (x0 <= cx && cx <= x0 + 1.0) {
            const int32_t v = TruncSat((cx - x0) * 256.0);
            return insideRight ? 256 - v : v;
        }
        if (x0 < cx) return insideRight ? 0 : 256;
        return insideRight ? 256 : 0;
    }
    // 5. Any other ray: the pixel's square clipped by the line through the centre. An interlaced
    // mask doubles vertical distances from the centre, which halves the line's slope in rows.
    double slope = std::tan(t360 * static_cast<double>(kDegToRad));
    if (interlaced) slope *= 0.5;
    // The part above the line: py < cy + (px - cx) * slope, i.e. -slope * px + py < cy - slope * cx.
    const double above = ClippedArea(x0, y0, -slope, 1.0, cy - slope * cx);
    const double yLeft = (x0 - cx) * slope + cy;
    const double yRight = (x0 + 1.0 - cx) * slope + cy;
    const double xTop = (y0 - cy) / slope + cx;
    const double xBot = (y0 + 1.0 - cy) / slope + cx;
    const bool crossesLeft = y0 <= yLeft && yLeft <= y0 + 1.0;
    const bool crossesRight = y0 <= yRight && yRight <= y0 + 1.0;
    const bool crossesTop = x0 <= xTop && xTop <= x0 + 1.0;
    const bool crossesBottom = x0 <= xBot && xBot <= x0 + 1.0;
    // The part whose area is measured is the one the crossing pattern names: above the line when it
    // runs through both sides, left of it when through top and bottom, else the corner triangle
    // (the smaller piece); the result is its area when it is inside, else the rest.
    const bool aboveInside = insideAbove;
    bool partIsAbove;
    double part;
    if (crossesLeft && crossesRight) {
        partIsAbove = true;
        part = above;
    } else if (crossesTop && crossesBottom) {
        // Left of the line is above it when the slope is positive.
        const bool leftIsAbove = slope < 0.0;
        // With y growing downward, a line of negative slope has its left piece above it.
        partIsAbove = leftIsAbove;
        part = leftIsAbove ? above : 1.0 - above;
    } else if (crossesLeft || crossesRight || crossesTop || crossesBottom) {
        // Only a corner is cut off. Measuring the smaller piece decides which side the truncation
        // below falls on.
        partIsAbove = above <= 0.5;
        part = partIsAbove ? above : 1.0 - above;
    } else {
        // The line misses the pixel, so it lies wholly on one side and the area snaps to 0 or 1.
        partIsAbove = true;
        part = above >= 0.5 ? 1.0 : 0.0;
    }
    // Truncates the measured piece and gives the remainder to the other: 0.3 becomes 76 if that
    // piece is inside, otherwise 180.
    const int32_t v = TruncSat(part * 256.0);
    const bool partInside = partIsAbove == aboveInside;
    return partInside ? v : 256 - v;
}
