// The row light kernel's seven formulas.
#include <gtest/gtest.h>

#include "effect/row_light_kernel.h"

// Each case feeds one pixel through one mode. The expected alpha is the source's, never the
// light's 9. In the difference case the absolute value comes before the shift: red is 6528000 -
// 16711680 = -10183680, whose size >> 16 is 155. Shifting first would round down to -156 and give
// 156.
TEST(RowLightKernel, HandWorkedModes)
{
    struct Case { int32_t mode; uint8_t difference; int32_t gain, base, p0, p1; ArgbPixel in, expected; const char* why; };
    const ArgbPixel k(9, 255, 128, 0);
    const Case cases[] = {
        {0, 0, 128, 0, 0, 0, {77, 200, 100, 3}, {77, 100, 50, 1}, "c x gain >> 8"},
        {1, 0, 256, 0, 256, 0, {1, 200, 100, 3}, {1, 255, 200, 6}, "c x (p0 + gain) >> 8, capped"},
        {2, 0, 0, 0, 256, 0, {5, 200, 200, 200}, {5, 199, 100, 0}, "K x c x p0 >> 16"},
        {3, 0, 0, 65536, 0, 0, {5, 40, 50, 60}, {5, 40, 50, 60}, "c x base >> 16 at p0 0"},
        {4, 0, 0, 0, 0, 256, {5, 40, 50, 60}, {5, 255, 128, 0}, "K x (p1 << 8) >> 16"},
        {5, 0, 256, 0, 0, 10, {5, 40, 250, 60}, {5, 50, 255, 70}, "adds p1, capped"},
        {6, 0, 0, 0, 256, 256, {5, 100, 100, 100}, {5, 255, 178, 0}, "(c K p0 + K p1 256) >> 16"},
        {6, 1, 0, 0, 256, 256, {5, 100, 100, 100}, {5, 155, 78, 0}, "|c K p0 - K p1 256| >> 16"},
        {6, 0, 0, -65536, 0, 0, {5, 100, 100, 100}, {5, 0, 0, 0}, "a negative result is 0"},
        {7, 0, 0, 0, 0, 0, {5, 1, 2, 3}, {5, 1, 2, 3}, "unknown mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        RowLightParams params;
        params.difference = c.difference;
        params.gain = c.gain;
        params.base = c.base;
        params.lightColor = k;
        params.mode = c.mode;
        ArgbPixel row[3] = {{1, 1, 1, 1}, c.in, {2, 2, 2, 2}};
        // The row holds two values per pixel, p0 at 2x and p1 at 2x + 1, so pixel 1 reads entries
        // 2 and 3. The 999s belong to its neighbours and would spoil the result if the indexing
        // slipped.
        const int32_t pairs[6] = {999, 999, c.p0, c.p1, 999, 999};
        params.LightRow(row, pairs, 1, 2);
        EXPECT_EQ(row[1], c.expected);
        EXPECT_EQ(row[0], ArgbPixel(1, 1, 1, 1)) << "pixels outside start .. end - 1 untouched";
        EXPECT_EQ(row[2], ArgbPixel(2, 2, 2, 2));
    }
}
