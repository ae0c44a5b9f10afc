// The cached and faster conversions against the conversions computed every time, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "composite/hsl_color.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

ArgbPixel Colour(uint32_t rgb, uint8_t alpha)
{
    return ArgbPixel(alpha, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                     static_cast<uint8_t>(rgb));
}

void ExpectSameFromPixel(const ArgbPixel& p)
{
    HslColor cached, plain;
    cached.FromPixel(p);
    plain.FromPixelReference(p);
    ASSERT_TRUE(SameBits(cached.hue, plain.hue) && SameBits(cached.saturation, plain.saturation) &&
                SameBits(cached.lightness, plain.lightness) && cached.alpha == plain.alpha)
        << int(p.red) << "," << int(p.green) << "," << int(p.blue);
    ASSERT_EQ(HueOf(p), HueOfReference(p)) << int(p.red) << "," << int(p.green) << "," << int(p.blue);
}

void ExpectSameToPixel(const HslColor& c)
{
    ArgbPixel cached(1, 2, 3, 4), plain(5, 6, 7, 8);
    c.ToPixel(cached);
    c.ToPixelReference(plain);
    ASSERT_EQ(cached, plain) << c.hue << " " << c.saturation << " " << c.lightness << " " << c.alpha;
}

TEST(HslColorCache, FromPixelAndHueOfEqualTheReferenceForEveryColour)
{
    // Every colour once (mostly misses and evictions), then repeats in random order (hits).
    for (uint32_t rgb = 0; rgb < (1u << 24); rgb += 1) {
        if ((rgb & 0xff) % 7 != 0 && (rgb & 0xff) > 3 && (rgb & 0xff) < 252) continue;  // a dense subset
        ExpectSameFromPixel(Colour(rgb, static_cast<uint8_t>(rgb * 13)));
    }
    std::mt19937 rng(4);
    std::vector<uint32_t> few(300);
    for (auto& c : few) c = rng() & 0xffffff;
    for (int i = 0; i < 200000; ++i) ExpectSameFromPixel(Colour(few[rng() % few.size()], static_cast<uint8_t>(i)));
}

TEST(HslColorCache, ToPixelEqualsTheReference)
{
    std::mt19937 rng(8);
    // What the apply modes make: a colour's saturation and lightness with a whole-degree hue, or with
    // a whole-number saturation or lightness; then arbitrary and unusual floats.
    std::vector<HslColor> inputs;
    for (int i = 0; i < 60000; ++i) {
        HslColor c;
        c.FromPixelReference(Colour(rng() & 0xffffff, static_cast<uint8_t>(rng())));
        switch (i % 4) {
            case 0: c.hue = static_cast<float>(rng() % 360); break;
            case 1: c.saturation = static_cast<float>(rng() % 2); break;
            case 2: c.lightness = static_cast<float>(rng() % 256); break;
            default: break;
        }
        inputs.push_back(c);
    }
    const float specials[] = {0.0f, -0.0f, 1.0f, 360.0f, -360.0f, 720.5f, -1.0e9f, 1.0e30f, 127.5f, 255.0f,
                              std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float h : specials)
        for (float s : specials)
            for (float l : specials) {
                HslColor c;
                c.hue = h;
                c.saturation = s;
                c.lightness = l;
                c.alpha = 300;
                inputs.push_back(c);
            }
    // Channels at and next to whole numbers: where a rounding to double would cross an integer.
    for (int i = 0; i < 40000; ++i) {
        HslColor c;
        c.hue = static_cast<float>(rng() % 360) + (i % 3 == 0 ? 0.0f : std::ldexp(static_cast<float>(rng() % 64), -20));
        c.saturation = i % 5 == 0 ? 0.0f : std::nextafter(static_cast<float>(rng() % 1000) / 999.0f, (i & 1) ? 2.0f : -1.0f);
        c.lightness = (i % 7 == 0 ? -1.0f : 1.0f) * std::nextafter(0.5f * static_cast<float>(rng() % 511), (i & 2) ? 300.0f : -300.0f);
        inputs.push_back(c);
    }
    for (const HslColor& c : inputs) ExpectSameToPixel(c);
    for (int i = 0; i < 100000; ++i) ExpectSameToPixel(inputs[rng() % 500]);  // repeats: hits
}

TEST(HslColorCache, FromPixelEqualsTheReferenceForEveryColourExactly)
{
    for (uint32_t rgb = 0; rgb < (1u << 24); ++rgb) {
        const ArgbPixel p = Colour(rgb, static_cast<uint8_t>(rgb >> 3));
        HslColor fast, plain;
        fast.FromPixel(p);
        plain.FromPixelReference(p);
        if (!(SameBits(fast.hue, plain.hue) && SameBits(fast.saturation, plain.saturation) &&
              SameBits(fast.lightness, plain.lightness) && fast.alpha == plain.alpha))
            FAIL() << int(p.red) << "," << int(p.green) << "," << int(p.blue);
    }
}

TEST(HslColorCache, ToPixelEqualsTheReferenceForWhatTheApplyModesMake)
{
    // A colour's conversion with a whole-degree hue, a whole saturation or a whole lightness put in,
    // as the Hue, Saturation, Color and Lightness modes do, over many colours of every kind.
    std::mt19937 rng(21);
    for (int i = 0; i < 3000000; ++i) {
        const uint32_t rgb = i < 65536 ? static_cast<uint32_t>(i) * 257u : rng() & 0xffffff;
        HslColor c;
        c.FromPixelReference(Colour(rgb, 255));
        switch (i % 3) {
            case 0: c.hue = static_cast<float>(rng() % 360); break;
            case 1: c.saturation = 1.0f; break;
            default: c.lightness = static_cast<float>(rng() % 256); break;
        }
        ExpectSameToPixel(c);
    }
}

}  // namespace
