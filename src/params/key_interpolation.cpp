/*
 * Blends the values of two key records into a third, with one path for numbers and one for
 * colours. The caller picks the path by the type of the key, since the records' four value bytes
 * are read as a float or as a colour without a check.
 */
#include "params/key_interpolation.h"

#include <cmath>

namespace {

uint8_t ChannelBetween(uint8_t from, uint8_t to, long double shapedT)
{
    // The step is truncated, not the sum, so rounding stays on the side of from: 10 to 5 at 0.5
    // steps by -2 and gives 8, while 5 to 10 gives 7.
    const long double step = std::trunc((static_cast<long double>(to) - from) * shapedT);
    long double v = from + step;
    // t may lie outside 0..1, so the sum can leave the byte range, and casting such a value to
    // uint8_t would be undefined.
    if (!(v >= 0.0L))  // also NaN
        v = 0.0L;
    if (v > 255.0L) v = 255.0L;
    return static_cast<uint8_t>(v);
}

}  // namespace

void InterpolateKeyValue(KeyRecord& out, const KeyRecord& a, const KeyRecord& b, float t)
{
    const long double va = a.FloatValue();
    const long double vb = b.FloatValue();
    const long double lt = t;
    constexpr int16_t kBezier = static_cast<int16_t>(KeyInterpolation::Bezier);
    long double result;
    if (a.kind == kBezier || b.kind == kBezier) {
        const long double u = 1.0L - lt;
        // An end that is not Bezier puts its control point on its own value. With va 0 and
        // outTangent -0.2 on a Bezier a, and vb 1 on a linear b, p1 is -0.2, p2 is 1 and t 0.5
        // gives 0.425.
        const long double p1 = a.kind == kBezier ? va + a.outTangent : va;
        const long double p2 = b.kind == kBezier ? vb + b.inTangent : vb;
        result = va * u * u * u + 3.0L * p1 * lt * u * u + 3.0L * p2 * lt * lt * u + vb * lt * lt * lt;
    } else {
        switch (static_cast<KeyInterpolation>(a.kind)) {
            case KeyInterpolation::Linear:
            case KeyInterpolation::LinearFromKey:
                result = va + (vb - va) * lt;
                break;
            case KeyInterpolation::Hold:
                result = va;
                break;
            case KeyInterpolation::EaseIn:
                result = va + (vb - va) * lt * lt;
                break;
            case KeyInterpolation::EaseOut:
                result = va + (vb - va) * (1.0L - (1.0L - lt) * (1.0L - lt));
                break;
            default:
                return;  // numbers are not interpolated: the output keeps its value
        }
    }
    out.SetFloat(static_cast<float>(result));
}

void InterpolateKeyColor(KeyRecord& out, const KeyRecord& a, const KeyRecord& b, float t)
{
    long double shaped = t;
    // Bezier falls to the default, so colours are linear there and the tangents play no part.
    switch (static_cast<KeyInterpolation>(a.kind)) {
        case KeyInterpolation::Hold:
            shaped = 0.0L;
            break;
        case KeyInterpolation::EaseIn:
            shaped = shaped * shaped;
            break;
        case KeyInterpolation::EaseOut:
            shaped = 1.0L - (shaped - 1.0L) * (shaped - 1.0L);
            break;
        default:
            break;
    }
    const ArgbPixel ca = a.ColorValue();
    const ArgbPixel cb = b.ColorValue();
    out.SetColor(ArgbPixel(ca.alpha, ChannelBetween(ca.red, cb.red, shaped),
                           ChannelBetween(ca.green, cb.green, shaped),
                           ChannelBetween(ca.blue, cb.blue, shaped)));
}
