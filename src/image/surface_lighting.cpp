// Surface lighting of mapped texture pixels (see surface_lighting.h).
#include "image/surface_lighting.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "host/host_services.h"
#include "image/int_convert.h"

namespace {

// Turns a mapped texture pixel into a lit one by finding where its source position lies on a 3-D
// surface. The two sampling entry points add the record's offsets and hand over to one shading
// routine, which gets the 3-D point through a virtual call, derives integer diffuse and specular
// terms and passes each colour channel through one combine rule. Alpha is never touched. The terms
// stay in locals while shading; the record's scratch fields only receive copies.
constexpr float kOne = 1.0f;
constexpr float kHundred = 100.0f;

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(const float a[3]) { return std::sqrt(Dot(a, a)); }

// The rules below are signed and 64-bit: a negative ambient or base can take a channel below zero,
// which stays black, and no product of a large term wraps round to a small value.
uint8_t ClampChannel(int64_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255)); }

// The diffuse product (colour c x D + ambient) x c.
int64_t DiffuseProduct(uint32_t colour, int32_t d, int32_t ambient, uint32_t c)
{
    return (int64_t{colour} * d + ambient) * c;
}

// S << 16 as a signed 32-bit word: S comes from a logical shift, so a negative table value gives
// an S at or above 32768 whose shifted word is the negative term (-50 x 65536 for -50) that darkens.
int64_t ShiftedSpecular(int32_t s) { return static_cast<int32_t>(static_cast<uint32_t>(s) << 16); }

// One combine rule of the lighting table, stamped out per case so the channel loop has no branch.
enum class Combine {
    DiffuseColoured,
    // Uncoloured light: the diffuse term and base add up to one factor where 256 is 1.0. With c
    // 200, d 64 and base 128 the result is 200 x 192 >> 8 = 150.
    DiffuseWhite,
    BothColoured,
    // The light colour still scales the diffuse part here; only the specular term is added
    // uncoloured.
    BothWhite,
    SpecularColoured,
    SpecularBaseScaled,
    // The sum wraps to 16 bits and is read as signed before clamping, so a negative term survives:
    // s 65486 stands for -50, and c 120 gives 65606, which wraps to 70.
    SpecularAdded,
};

template <Combine K>
uint8_t CombineChannel(uint32_t c, uint32_t colour, int32_t d, int32_t s, int32_t ambient, int32_t base)
{
    const int64_t s64 = s;
    const int64_t c64 = c;
    if constexpr (K == Combine::DiffuseColoured)
        return ClampChannel(DiffuseProduct(colour, d, ambient, c) >> 16);
    else if constexpr (K == Combine::DiffuseWhite)
        return ClampChannel((c64 * (int64_t{d} + base)) >> 8);
    else if constexpr (K == Combine::BothColoured)
        return ClampChannel((DiffuseProduct(colour, d, ambient, c) + colour * (s64 << 8)) >> 16);
    else if constexpr (K == Combine::BothWhite)
        return ClampChannel((DiffuseProduct(colour, d, ambient, c) + ShiftedSpecular(s)) >> 16);
    else if constexpr (K == Combine::SpecularColoured)
        return ClampChannel((c64 * base + colour * s64) >> 8);
    else if constexpr (K == Combine::SpecularBaseScaled)
        return ClampChannel((c64 * base + (s64 << 8)) >> 8);
    else
        return ClampChannel(static_cast<int16_t>(static_cast<uint16_t>(c + static_cast<uint32_t>(s))));
}

}  // namespace

float* TransformMatrix::TransformPoint(float out[3], float x, float y, float z) const
{
    const float ox = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    const float oy = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    const float oz = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    out[0] = ox;
    out[1] = oy;
    out[2] = oz;
    return out;
}

// An override replaces the mapping for both kinds of sample, since shading calls this virtual and
// not FacePoint.
float* SurfaceLight::SurfacePoint(float out[3], float a, float b) { return FacePoint(out, a, b); }

float* SurfaceLight::FacePoint(float out[3], float a, float b) const
{
    float p[3] = {0, 0, 0};
    // Here a is the position down the face and b the one across it. One corner of the box sits at
    // the origin, with height along y. An unlisted face keeps the origin, which the transform can
    // still move.
    switch (face) {
        case 0:
            p[0] = b;
            p[1] = a;
            p[2] = 0;
            break;
        case 1:
            p[0] = width - b;
            p[1] = a;
            p[2] = depth;
            break;
        case 2:
            p[0] = 0;
            p[1] = a;
            p[2] = width - b;
            break;
        case 3:
            p[0] = b;
            p[1] = 0;
            p[2] = a;
            break;
        case 4:
            p[0] = width;
            p[1] = a;
            p[2] = b;
            break;
        case 5:
            p[0] = b;
            p[1] = height;
            p[2] = a;
            break;
        default:
            break;
    }
    if (transform != nullptr) return transform->TransformPoint(out, p[0], p[1], p[2]);
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    return out;
}

void SurfaceLight::ShadeAreaSample(ArgbPixel& pixel, float vMin, float vLength, float hMin, float hLength)
{
    const float a = vMin + vLength * 0.5f + offsetV;
    const float b = hMin + hLength * 0.5f + offsetH;
    Shade(pixel, a, b);
}

void SurfaceLight::ShadeScanSample(ArgbPixel& pixel, float v, float h)
{
    Shade(pixel, v + offsetV, h + offsetH);
}

void SurfaceLight::Shade(ArgbPixel& pixel, float a, float b)
{
    // The flat case needs neither normal nor light position and leaves the scratch terms as they
    // were.
    if (flat != 0) {
        pixel.red = ClampChannel((int64_t{pixel.red} * base) >> 8);
        pixel.green = ClampChannel((int64_t{pixel.green} * base) >> 8);
        pixel.blue = ClampChannel((int64_t{pixel.blue} * base) >> 8);
        return;
    }
    float p[3];
    // This runs before normal is read, so a normal set by an override already counts for this
    // pixel.
    SurfacePoint(p, a, b);
    // The pixel stays exactly as sampled here; not even base is applied.
    if (normal == nullptr || (diffuseOn == 0 && specularOn == 0)) return;
    const bool interlaced = services != nullptr && services->IsInterlaced();
    // The vector runs from the light to the surface. Its sign does not matter, because both terms
    // take an absolute value, which also lights both sides of the surface alike.
    float l[3] = {p[0] - lightPosition[0], p[1] - lightPosition[1], p[2] - lightPosition[2]};
    if (interlaced) l[1] = l[1] * 2;
    int32_t d = 0;
    if (diffuseOn != 0) {
        const float lengthL = Length(l);
        // A light at the surface point has no direction: no diffuse light.
        if (lengthL > 0) {
            // Only the light vector's length is divided out, so normal must have unit length for
            // diffuseScale to be the peak value.
            const double dot = std::fabs(static_cast<float>(diffuseScale) * Dot(normal, l) / lengthL);
            d = TruncToInt32(dot);
        }
        // Pixels shaded on several threads can share this record. The atomic store avoids a data
        // race, and relaxed order suffices because the combine step uses the local d.
        std::atomic_ref<int32_t>(diffuse).store(d, std::memory_order_relaxed);
    }
    int32_t s = 0;
    if (specularOn != 0) {
        float e[3] = {p[0] - eyePosition[0], p[1] - eyePosition[1], p[2] - eyePosition[2]};
        if (interlaced) e[1] = e[1] * 2;
        float ln[3] = {l[0], l[1], l[2]};
        const float lengthL = Length(ln);
        if (lengthL > 0)
            for (float& x : ln) x = x / lengthL;
        const float lengthE = Length(e);
        if (lengthE > 0)
            for (float& x : e) x = x / lengthE;
        const float half[3] = {ln[0] + e[0], ln[1] + e[1], ln[2] + e[2]};
        // Two unit vectors sum to a length of at most 2, so the half brings the cosine into 0..1.
        // The sum is not normalised again: the further the two directions diverge, the weaker the
        // highlight.
        float cosine = std::fabs(0.5f * Dot(half, normal));
        if (!(cosine <= kOne)) cosine = kOne;  // also a NaN from a degenerate normal
        // Table position in 16.16: a cosine of 0.625 gives 62.5, hence entry 62 and fraction 128
        // of 256. A cosine of 1 gives entry 100 with fraction 0 and still reads entry 101.
        const int32_t k = static_cast<int32_t>(cosine * kHundred * 65536.0f);
        const int32_t i = k >> 16;
        const int32_t f = (k >> 8) & 255;
        if (specularTable != nullptr) {
            const int64_t t0 = specularTable[i];
            const int64_t t1 = specularTable[i + 1];
            const int64_t value = t0 + ((f * (t1 - t0)) >> 8);
            // Keeps the low 32 bits as unsigned, so s lies in 0..65535 and a negative term appears
            // as its 16-bit pattern.
            const uint32_t product = static_cast<uint32_t>(static_cast<uint64_t>(value * specularScale));
            s = static_cast<int32_t>(product >> 16);
        }
        std::atomic_ref<int32_t>(specular).store(s, std::memory_order_relaxed);
    }

    // Chosen once per pixel for all three channels. A coloured light takes precedence over
    // baseScaledSpecular, which matters only when diffuse is off.
    uint8_t (*channel)(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t);
    if (diffuseOn != 0 && specularOn == 0)
        channel =
            colouredLight ? CombineChannel<Combine::DiffuseColoured> : CombineChannel<Combine::DiffuseWhite>;
    else if (diffuseOn != 0)
        channel = colouredLight ? CombineChannel<Combine::BothColoured> : CombineChannel<Combine::BothWhite>;
    else if (colouredLight != 0)
        channel = CombineChannel<Combine::SpecularColoured>;
    else if (baseScaledSpecular != 0)
        channel = CombineChannel<Combine::SpecularBaseScaled>;
    else
        channel = CombineChannel<Combine::SpecularAdded>;
    pixel.red = channel(pixel.red, lightColour.red, d, s, ambient, base);
    pixel.green = channel(pixel.green, lightColour.green, d, s, ambient, base);
    pixel.blue = channel(pixel.blue, lightColour.blue, d, s, ambient, base);
}
