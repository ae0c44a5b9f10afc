#pragma once
// The running window that every box blur of the framework walks (the plane's blur and the images'
// box blurs), along `lanes` parallel lines of one length: output j weighs the elements within
// t - 1 of it by 256 and the two at distance t by the end weight a, over the elements that lie
// inside the line. Outputs whose window the line cuts divide the weight present exactly; the
// others, interiorFirst .. interiorLast, take the blur's own interior step (its reciprocal). Only
// outputs [first, end) are written: the window of output first - 1 is summed directly, so any
// range gives the values of the whole line. t < 1 copies the line.
//
// The blur supplies the element arithmetic as an object `lines` with
//   void Clear();                                  every lane's sum to 0
//   void Add(int i, int32_t w);                    w times element i into every lane's sum
//   void StoreExact(int j, int64_t weight);        output j = sum / weight (exact)
//   int Interior(int j, int stop);                 outputs [j, stop), each stepped from the one
//                                                  before; answers stop
//   void Copy(int first, int end);                 outputs [first, end) = their elements
#include <algorithm>
#include <cstdint>

template <class Lines>
void RunWindow(Lines& lines, int length, int t, int32_t a, int interiorFirst, int interiorLast, int first,
               int end)
{
    end = std::min(end, length);
    first = std::max(first, 0);
    if (first >= end) return;
    if (t < 1) {
        lines.Copy(first, end);
        return;
    }
    const int32_t g = 256 - a;
    int64_t weight = 0;
    auto add = [&](int i, int32_t w) {
        if (i < 0 || i >= length || w == 0) return;
        lines.Add(i, w);
        weight += w;
    };
    // Step j - 1 -> j: j + t - 1 goes from the end weight to 256, j + t enters with the end weight,
    // j - t - 1 leaves and j - t drops from 256 to the end weight.
    auto step = [&](int j) {
        add(j + t - 1, g);
        add(j + t, a);
        add(j - t - 1, -a);
        add(j - t, -g);
    };
    lines.Clear();
    for (int i = first - 1 - t; i <= first - 1 + t; ++i) {
        const int distance = i < first - 1 ? first - 1 - i : i - (first - 1);
        add(i, distance <= t - 1 ? 256 : a);
    }
    int j = first;
    for (; j < interiorFirst && j < end; ++j) {
        step(j);
        lines.StoreExact(j, weight);
    }
    if (j <= interiorLast && j < end) j = lines.Interior(j, std::min(end, interiorLast + 1));
    for (; j < end; ++j) {
        step(j);
        lines.StoreExact(j, weight);
    }
}
