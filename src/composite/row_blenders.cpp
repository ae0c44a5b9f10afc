/*
 * Blends a base row into a layer row in place, with the apply mode and the kind of weighting both
 * fixed at compile time. Each public function picks a Member, LoopFor looks the mode up in that
 * member's table, and the BlendLoop found there runs over the row. ActionOf decides which work a
 * member and mode pair gets, so the pixel loop holds no test of the mode. The functions share no
 * mutable state; the caller's arrays must hold count entries.
 */
#include "composite/row_blenders.h"

#include <array>
#include <utility>

#include "composite/apply_kernels.h"

namespace {

enum class Member { Rows, RowsWeighted, PerPixel, Selected, SelectedWeighted, SelectedPerPixel };

enum class Action {
    Unchanged,       // the row stays
    Kernel,          // kernel step only
    KernelWeighted,  // kernel step, then the weight step below 256
    Extrapolate,     // mode 25 of the uniform-weight member
    Lerp,            // Normal fallback: the layer's colour toward the base's
};

// Modes 0, 21, 22, 25 and 26 are left out. ActionOf treats 25 and 26 member by member, so adding
// either here would change the members that act as Normal for it.
constexpr bool CommonKernelMode(int m)
{
    return (m >= 1 && m <= 20) || m == 23 || m == 24 || m == 27 || m == 28;
}

// Evaluated at compile time for each table entry. Mode 26, for instance, is Kernel for Rows,
// KernelWeighted for RowsWeighted, Unchanged for Selected and Lerp for the remaining three.
constexpr Action ActionOf(Member member, int m)
{
    switch (member) {
        case Member::Rows:
            return CommonKernelMode(m) || m == 26 ? Action::Kernel : Action::Unchanged;
        case Member::RowsWeighted:
            if (m == 25) return Action::Extrapolate;
            return CommonKernelMode(m) || m == 26 ? Action::KernelWeighted : Action::Lerp;
        case Member::PerPixel:
        case Member::SelectedWeighted:
        case Member::SelectedPerPixel:
            return CommonKernelMode(m) ? Action::KernelWeighted : Action::Lerp;
        case Member::Selected:
            return CommonKernelMode(m) ? Action::Kernel : Action::Unchanged;
    }
    return Action::Unchanged;
}

constexpr bool IsSelected(Member member)
{
    return member == Member::Selected || member == Member::SelectedWeighted ||
           member == Member::SelectedPerPixel;
}
constexpr bool IsPerPixel(Member member)
{
    return member == Member::PerPixel || member == Member::SelectedPerPixel;
}

// Weights outside 0..256 are outside the contract; held within +-2^22 so no product can overflow.
inline int32_t BoundedWeight(int32_t w)
{
    // The largest channel difference is 255, and 255 x 2^22 is about 1.07e9, which still fits in
    // 32 bits.
    return w < -(1 << 22) ? -(1 << 22) : (w > (1 << 22) ? (1 << 22) : w);
}

inline uint8_t TowardBase(int32_t l, int32_t b, int32_t w)
{
    // For l = 200, b = 100, w = 128 this is 100 + (12800 >> 8) = 150. With w in 0..256 the result
    // lies between b and l, so the cast loses nothing.
    return static_cast<uint8_t>(b + (((l - b) * w) >> 8));
}

inline void WeightStep(ArgbPixel& layer, const ArgbPixel& base, int32_t w)
{
    layer.red = TowardBase(layer.red, base.red, w);
    layer.green = TowardBase(layer.green, base.green, w);
    layer.blue = TowardBase(layer.blue, base.blue, w);
}

// ((256 + 3w) B - 3w L) >> 8 on a byte, 255 from a sum of 65280, 0 up to a sum of 0.
inline uint8_t ExtrapolateByte(int32_t l, int32_t b, int32_t d)
{
    // d is three times the weight. For l = 100, b = 150, w = 128, d is 384 and the sum 640 x 150 -
    // 384 x 100 = 57600, which gives 225; weight 0 gives b itself.
    const int64_t sum = static_cast<int64_t>(256 + d) * b - static_cast<int64_t>(d) * l;
    return static_cast<uint8_t>(sum >= 65280 ? 255 : (sum <= 0 ? 0 : sum >> 8));
}

using BlendFn = void (*)(const ArgbPixel*, ArgbPixel*, int32_t, int32_t, const int32_t*, const uint8_t*);

template <Member Mb, int Mode>
void BlendLoop(const ArgbPixel* base, ArgbPixel* layer, int32_t count, int32_t weight, const int32_t* weights,
               const uint8_t* select)
{
    constexpr Action act = ActionOf(Mb, Mode);
    if constexpr (act == Action::Unchanged) {
        (void)base, (void)layer, (void)count, (void)weight, (void)weights, (void)select;
    } else {
        const int32_t uniform = BoundedWeight(weight);
        for (int32_t i = 0; i < count; ++i) {
            if constexpr (IsSelected(Mb)) {
                // The test comes before the weight is read, so a skipped pixel's entry in weights
                // is not touched.
                if (select[i] == 0) continue;
            }
            int32_t w = uniform;
            if constexpr (IsPerPixel(Mb)) w = BoundedWeight(weights[i]);
            ArgbPixel& l = layer[i];
            const ArgbPixel& b = base[i];
            if constexpr (act == Action::Kernel) {
                ApplyPixel<static_cast<ApplyMode>(Mode)>(l, b);
            } else if constexpr (act == Action::KernelWeighted) {
                ApplyPixel<static_cast<ApplyMode>(Mode)>(l, b);
                // At 256 the step would return the kernel's result unchanged, so leaving it out is
                // exact. Larger weights also keep the full kernel result.
                if (w < 256) WeightStep(l, b, w);
            } else if constexpr (act == Action::Extrapolate) {
                const int32_t d = 3 * w;
                l = ArgbPixel(ExtrapolateByte(l.alpha, b.alpha, d), ExtrapolateByte(l.red, b.red, d),
                              ExtrapolateByte(l.green, b.green, d), ExtrapolateByte(l.blue, b.blue, d));
            } else {
                WeightStep(l, b, w);  // PixelLerp(layer, layer, base, w)
            }
        }
    }
}

template <Member Mb, std::size_t... I>
constexpr std::array<BlendFn, sizeof...(I)> MakeTable(std::index_sequence<I...>)
{
    // The position in the table is the mode number, which is what LoopFor indexes with.
    return {&BlendLoop<Mb, static_cast<int>(I)>...};
}

template <Member Mb>
constexpr auto kTable = MakeTable<Mb>(std::make_index_sequence<kApplyModeCount>{});

// The loop of a mode; any value outside 0..28 acts as Normal.
template <Member Mb>
BlendFn LoopFor(int32_t mode)
{
    return kTable<Mb>[mode >= 0 && mode < kApplyModeCount ? mode : 0];
}

}  // namespace

void BlendRows(const ArgbPixel* base, ArgbPixel* layer, int32_t count, int32_t mode)
{
    LoopFor<Member::Rows>(mode)(base, layer, count, 256, nullptr, nullptr);
}

void BlendRowsWeighted(const ArgbPixel* base, ArgbPixel* layer, int32_t count, int32_t weight, int32_t mode)
{
    // For the other modes full strength gives the same row either way. Mode 25 must stay here
    // because BlendRows would leave the row as it is.
    if (weight == 256 && mode != 25 && mode != 26) {
        BlendRows(base, layer, count, mode);
        return;
    }
    LoopFor<Member::RowsWeighted>(mode)(base, layer, count, weight, nullptr, nullptr);
}

void BlendRowsPerPixelWeights(const ArgbPixel* base, ArgbPixel* layer, int32_t count, const int32_t* weights,
                              int32_t mode)
{
    // The 0 is a filler: the per-pixel loops replace the uniform weight with weights[i].
    LoopFor<Member::PerPixel>(mode)(base, layer, count, 0, weights, nullptr);
}

void BlendRowsSelected(const ArgbPixel* base, ArgbPixel* layer, int32_t count, int32_t mode,
                       const uint8_t* select)
{
    LoopFor<Member::Selected>(mode)(base, layer, count, 256, nullptr, select);
}

void BlendRowsSelectedWeighted(const ArgbPixel* base, ArgbPixel* layer, int32_t count, int32_t weight,
                               int32_t mode, const uint8_t* select)
{
    // No exception for 25 is needed here: the selected members treat it as Normal, which at 256
    // changes nothing.
    if (weight == 256) {
        BlendRowsSelected(base, layer, count, mode, select);
        return;
    }
    LoopFor<Member::SelectedWeighted>(mode)(base, layer, count, weight, nullptr, select);
}

void BlendRowsSelectedPerPixelWeights(const ArgbPixel* base, ArgbPixel* layer, int32_t count,
                                      const int32_t* weights, int32_t mode, const uint8_t* select)
{
    LoopFor<Member::SelectedPerPixel>(mode)(base, layer, count, 0, weights, select);
}

void PixelLerp(ArgbPixel* out, const ArgbPixel* p, const ArgbPixel* q, int32_t w)
{
    // Bounded as in BlendLoop, so both give the same bytes for the same weight.
    const int32_t bw = BoundedWeight(w);
    out->red = TowardBase(p->red, q->red, bw);
    out->green = TowardBase(p->green, q->green, bw);
    out->blue = TowardBase(p->blue, q->blue, bw);
}
