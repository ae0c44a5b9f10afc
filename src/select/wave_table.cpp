/*
 * Samples a chosen periodic shape at whole degrees and stores it as 16.16 integers. MakeWaveTable
 * walks the entries, asks ShapeValue for the shape at that degree, rounds the result to single
 * precision and scales it. The built flag lets callers request the table repeatedly while only the
 * first request, or a forced rebuild, does the work.
 */
#include "select/wave_table.h"

#include <cmath>

WaveTable SineWaveTable;

namespace {

// Single-precision constants of the shapes, widened where they are used.
constexpr double kTwoPi = 6.2831854820251465;      // 2 pi as a float
constexpr double kInv360 = 0.0027777778450399637;  // 1/360 as a float
constexpr double kPi = 3.1415927410125732;         // pi as a float
constexpr double kInv90 = static_cast<double>(1.0f / 90.0f);
constexpr double kInv180 = static_cast<double>(1.0f / 180.0f);
constexpr double kInv45 = static_cast<double>(1.0f / 45.0f);
constexpr double kTwoThirds = static_cast<double>(0.6666666865f);
constexpr double kPoint8 = static_cast<double>(0.8f);
constexpr double kPoint4 = static_cast<double>(0.4f);
constexpr double kPoint06 = static_cast<double>(0.06f);
constexpr double kTwentyThirtyFirsts = static_cast<double>(0.6451613307f);  // 20/31 as a float
constexpr double kShape12Factor = static_cast<double>(0.8438819051f);

// sin(k a r) with r = 2 pi * 1/360, the product taken in that order after a * k.
double S(int k, double a) { return std::sin(k * a * kTwoPi * kInv360); }

// ai must lie in 0..359, which the modulo in MakeWaveTable provides. Results stay within about
// -1..1.
double ShapeValue(int32_t shape, int ai)
{
    const double a = ai;
    switch (shape) {
        case 1:
            // Triangle: -1 at 0, 0 at 90, 1 at 180, then back down.
            return ai <= 180 ? (a - 90.0) * 2.0 * kInv180 : (270.0 - a) * 2.0 * kInv180;
        case 2:
            return ai <= 180 ? 1.0 : -1.0;
        case 3:
            return (a - 180.0) * kInv180;
        case 4:
            // Two half circles, up then down. Splitting at 180 keeps each offset within 90
            // degrees, so the radicand cannot go negative.
            return ai <= 180 ? std::sqrt(8100.0 - (a - 90.0) * (a - 90.0)) * kInv90
                             : -std::sqrt(8100.0 - (a - 270.0) * (a - 270.0)) * kInv90;
        case 5:
            return std::sqrt(32400.0 - (a - 180.0) * (a - 180.0)) * kInv90 - 1.0;
        case 6:
            return ai <= 180 ? 1.0 - std::sqrt(8100.0 - (a - 90.0) * (a - 90.0)) * kInv90
                             : std::sqrt(8100.0 - (a - 270.0) * (a - 270.0)) * kInv90 - 1.0;
        case 7:
            return 2.0 * std::sin(a * kPi * kInv360) - 1.0;
        case 8:
            // From here to shape 21 the factor is one over the sum of the sine weights, here 1 /
            // 1.5, which bounds the result by 1. Shape 11 is the exception, with the slightly
            // smaller 20/31.
            return (S(1, a) + 0.5 * S(2, a)) * kTwoThirds;
        case 9:
            return (S(1, a) + 0.25 * S(3, a)) * kPoint8;
        case 10:
            return (S(1, a) + 0.25 * S(2, a)) * kPoint8;
        case 11:
            return (S(1, a) + 0.25 * S(2, a) + 0.25 * S(3, a)) * kTwentyThirtyFirsts;
        case 12:
            return (S(1, a) + 0.125 * S(3, a) + kPoint06 * S(5, a)) * kShape12Factor;
        case 13:
            return (S(1, a) + 0.5 * S(3, a)) * kTwoThirds;
        case 14:
            return (S(1, a) + 0.5 * S(2, a) + 0.5 * S(4, a)) * 0.5;
        case 15:
            return (S(1, a) + S(2, a)) * 0.5;
        case 16:
            return (0.5 * S(1, a) + S(2, a)) * kTwoThirds;
        case 17:
            return (0.5 * S(1, a) + S(3, a)) * kTwoThirds;
        case 18:
            return (S(1, a) + S(3, a)) * 0.5;
        case 19:
            return (S(1, a) + 0.5 * S(2, a) + 0.5 * S(3, a)) * 0.5;
        case 20:
            return (S(1, a) + 0.5 * S(3, a) + 0.5 * S(5, a)) * 0.5;
        case 21:
            return (S(1, a) + 0.5 * S(3, a) + 0.5 * S(5, a) + 0.5 * S(7, a)) * kPoint4;
        case 22:
            // The last three shapes climb from -1 at 0 degrees to 0 and stay there for the rest of
            // the turn.
            return ai < 180 ? (a - 180.0) * kInv180 : 0.0;
        case 23:
            return ai < 90 ? (a - 90.0) * kInv90 : 0.0;
        case 24:
            return ai < 45 ? (a - 45.0) * kInv45 : 0.0;
        default:
            return S(1, a);
    }
}

}  // namespace

void MakeWaveTable(WaveTable* table, int32_t shape, int32_t rebuild)
{
    if (table->built && rebuild == 0) return;
    // The modulo makes entries 360 and 361 repeat 0 and 1.
    for (int i = 0; i <= 361; ++i) {
        // Narrowing to float comes before scaling, and the cast then truncates toward zero, so
        // changing either step can shift entries by one unit.
        const float f = static_cast<float>(ShapeValue(shape, i % 360));
        table->value[i] = static_cast<int32_t>(static_cast<double>(f) * 65536.0);
    }
    table->built = 1;
    table->value[360] = table->value[0];
}
