/*
 * Builds 1-D filter kernels by resampling a caller's profile and runs a finished filter object
 * over an image. ProfileKernelFilter's constructor trims the profile, derives a scale, settles the
 * mode and fills the kernels that mode needs, so ApplyFilter only has to pick the matching row,
 * column or sparse run. ApplyFilter works between a scratch image and the destination, repeating
 * for passCount and compositing at the points compositeOption selects. The two halves share the
 * FilterBase fields: mode and separateVertical decide which kernel is read, and ready drops to 0
 * when a kernel comes out empty.
 */
#include "filters/filter_apply.h"

#include <algorithm>
#include <cmath>

#include "composite/compositor.h"
#include "filters/separable_filter.h"
#include "filters/sparse_kernel.h"
#include "host/messages.h"
#include "image/tqx_world.h"

namespace {

constexpr float kRadiansPerDegree = 0.0174532924f;  // pi / 180 as a single-precision constant

// Rounded half away from zero, then truncated; values that are not finite count as 0.
int32_t RoundHalfAway(double v)
{
    if (!std::isfinite(v)) return 0;
    v = v > 0 ? v + 0.5 : v - 0.5;
    // Clamped before the cast because converting an out-of-range double to int32_t is undefined.
    // For example, -2.5 becomes -3.0 above and then -3.
    return static_cast<int32_t>(std::clamp(v, -2147483647.0, 2147483647.0));
}

void Composite(FilterBase& f, TQXWorld* base)
{
    Compositor compositor(base, f.destination, f.applyMode, f.mix, f.amount);
    compositor.Apply();
}

// The column pass of a two-pass mode: the vertical kernel's filter when it has its own.
SeparableFilter& ColumnFilter(FilterBase& f, SeparableFilter& rows, SeparableFilter& columns)
{
    return f.separateVertical ? columns : rows;
}

}  // namespace

// Each pass reads b and writes the destination. Option 0 composites after every 1-D run against
// that run's input, option 1 once per pass against the pass's input, and option 2 once at the end
// against the untouched source. Single-run modes treat 0 and 1 alike.
void ApplyFilter(FilterBase& f)
{
    TQXWorld* source = f.source;
    TQXWorld* destination = f.destination;
    if (source == nullptr || destination == nullptr || source->pixels == nullptr ||
        destination->pixels == nullptr)
        return;
    Rect bounds;
    source->GetBounds(bounds);
    SeparableFilter rowFilter(f.host, &f.horizontalKernel, bounds);
    SeparableFilter columnFilter(f.host, &f.verticalKernel, bounds);
    TQXWorld a(bounds), b(bounds);
    if (a.pixels == nullptr || b.pixels == nullptr) {
        // Without scratch images the destination still receives the unfiltered source, so it does
        // not keep stale pixels.
        AlertOutOfMemory();
        source->CopyTo(*destination);
        return;
    }
    source->CopyTo(b);
    const int32_t option = f.compositeOption;
    const bool perPass = option == 0 || option == 1;
    for (int32_t pass = 0; pass < f.passCount; ++pass) {
        switch (static_cast<FilterMode>(f.mode)) {
            case FilterMode::Rows:
                rowFilter.RunRows(&b, destination);
                if (perPass) Composite(f, &b);
                break;
            case FilterMode::Columns:
                // Columns mode runs the horizontal kernel down the columns; the constructor puts
                // this mode's kernel there, not in verticalKernel.
                rowFilter.RunColumns(&b, destination);
                if (perPass) Composite(f, &b);
                break;
            case FilterMode::RowsThenColumns:
            case FilterMode::ColumnsThenRows: {
                const bool rowsFirst = static_cast<FilterMode>(f.mode) == FilterMode::RowsThenColumns;
                SeparableFilter& vertical = ColumnFilter(f, rowFilter, columnFilter);
                // b is overwritten between the two runs, so option 1 saves the pass's input here
                // as its composite base.
                if (option == 1) b.CopyTo(a);
                if (rowsFirst)
                    rowFilter.RunRows(&b, destination);
                else
                    vertical.RunColumns(&b, destination);
                if (option == 0) Composite(f, &b);
                // The second run must read the first one's result. Under option 0 that result is
                // already composited, and it becomes the base of the second composite.
                destination->CopyTo(b);
                if (rowsFirst)
                    vertical.RunColumns(&b, destination);
                else
                    rowFilter.RunRows(&b, destination);
                if (option == 0) Composite(f, &b);
                if (option == 1) Composite(f, &a);
                break;
            }
            case FilterMode::Rotated:
            case FilterMode::Kernel3x3:
                if (f.kernel != nullptr) RunSparse(*f.kernel, &b, destination);
                if (perPass) Composite(f, &b);
                break;
            default:
                break;
        }
        // Feeds this pass's result to the next; the copy is skipped after the last pass, when b is
        // no longer read.
        if (pass + 1 < f.passCount) destination->CopyTo(b);
    }
    if (option == 2) Composite(f, source);
}

// Totals are gathered in 64 bits and saturated when stored. A negative sum flips every tap, so
// {-1, -2, -1} becomes {1, 2, 1} with sum 4. The returned absolute sum is 0 just when the kernel
// is empty or all zero.
int64_t FinishKernelTotals(Kernel1D* k)
{
    int64_t sum = 0, absSum = 0;
    for (int32_t t = 0; t < k->length; ++t) {
        sum += k->taps[t];
        absSum += std::llabs(static_cast<long long>(k->taps[t]));
    }
    if (sum < 0) {
        for (int32_t t = 0; t < k->length; ++t) k->taps[t] = -k->taps[t];
        sum = -sum;
    }
    k->sum = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    k->absSum = static_cast<int32_t>(std::min<int64_t>(absSum, INT32_MAX));
    // Tested after the flip, so it describes the taps as they are stored.
    k->allNonNegative = std::none_of(k->taps, k->taps + k->length, [](int32_t v) { return v < 0; }) ? 1 : 0;
    k->centre = (k->length - 1) / 2;
    return absSum;
}

// Resamples the profile to h taps, walking it in steps of 1 / scale. A profile of 5 at scale 2
// gives h = 10: 19 taps when symmetric, or 10 plus a padding zero otherwise.
void BuildFilterKernel(FilterBase& f, Kernel1D* k, float scale, float offsetScale)
{
    if (k == nullptr) return;
    k->sum = 0;
    k->absSum = 0;
    const int32_t profileLength = f.profile != nullptr ? f.profileLength : 0;
    int32_t h = RoundHalfAway(static_cast<double>(profileLength) * scale);
    // The limit of 2000 keeps the symmetric length, 2 * 2000 - 1 = 3999, within
    // Kernel1D::kCapacity.
    h = std::clamp(h, 0, 2000);
    if (profileLength <= 0) h = 0;
    const bool symmetric = f.symmetric != 0;
    k->halfLength = h;
    k->mirrored = f.symmetric;
    if (symmetric) {
        k->length = h > 0 ? 2 * h - 1 : 0;
    } else {
        k->length = h;
        // Already allows for the zero appended below to an even length: h = 4 ends with 5 taps and
        // h = 5 stays at 5, and both have 3 taps from centre to end.
        k->halfLength = h / 2 + 1;
    }
    // An empty symmetric kernel has halfLength 0; without the max, the clamp's lower bound would
    // exceed its upper one.
    const int32_t reach = std::max(k->halfLength - 1, 0);
    k->offset = std::clamp(RoundHalfAway(static_cast<double>(scale) * offsetScale), -reach, reach);
    const double step = 1.0 / scale;
    for (int32_t i = 0; i < h; ++i) {
        const double m = step * i;
        const int32_t j =
            std::clamp(static_cast<int32_t>(std::isfinite(m) ? std::min(m, 1e9) : 0.0), 0, profileLength - 1);
        int32_t tap;
        // Blends two neighbouring entries only while the next one exists. At scale 2, i = 3 gives
        // m = 1.5 and j = 1, so the tap is half profile[1] plus half profile[2]; nearest takes
        // profile[1].
        if (j + 1 < k->halfLength && j + 1 < profileLength) {
            const double toNext = (j + 1) - m;
            if (f.nearest)
                tap = toNext >= 0.5 ? f.profile[j] : f.profile[j + 1];
            else
                tap = static_cast<int32_t>(std::clamp(f.profile[j] * toNext + f.profile[j + 1] * (m - j),
                                                      -2147483647.0, 2147483647.0));
        } else {
            tap = f.profile[j];
        }
        if (symmetric) {
            // Both writes hit the centre tap when i is 0, which is why the length is 2h - 1.
            k->taps[k->halfLength - 1 + i] = tap;
            k->taps[k->halfLength - 1 - i] = tap;
        } else {
            k->taps[i] = tap;
        }
    }
    // An odd length gives the kernel a true middle tap for centre. Symmetric lengths are odd
    // already.
    if (k->length > 0 && k->length % 2 == 0) k->taps[k->length++] = 0;
    // Only ever lowers ready, so a later good kernel cannot hide an empty one built before it.
    if (FinishKernelTotals(k) == 0) f.ready = 0;
}

// Reads the kernel at a fractional position, fading linearly to 0 one step beyond each end. With
// taps {10, 20}, x = -0.5 gives 5, 0.25 gives 12 (12.5 truncated) and 1.5 gives 10.
int KernelValueAt(const Kernel1D& k, float x)
{
    const int32_t n = k.length;
    // Written as !(x > -1) so that NaN also returns 0.
    if (n <= 0 || !(x > -1.0f) || x > static_cast<float>(n)) return 0;
    const double v = x;
    if (v < 0) return static_cast<int>((v + 1) * k.taps[0]);
    if (v > n - 1) return static_cast<int>((n - v) * k.taps[n - 1]);
    const int32_t i = static_cast<int32_t>(v);
    const double frac = v - i;
    if (frac == 0.0) return k.taps[i];  // a whole position does not read the next tap
    return static_cast<int>((1.0 - frac) * k.taps[i] + frac * k.taps[i + 1]);
}

ProfileKernelFilter::ProfileKernelFilter(HostServices* hostIn, TQXWorld* sourceIn, TQXWorld* destinationIn,
                                         int profileLengthIn, int* profileIn, float widthFactor,
                                         float offsetScale, int passCountIn, FilterMode modeIn,
                                         int referenceWidth, ApplyMode applyModeIn, bool nearestIn,
                                         bool scaleByWidth, bool symmetricIn, float angleDegrees,
                                         int compositeOptionIn, int mixIn, bool interlaced, int amountIn)
    : FilterBase(hostIn, sourceIn, destinationIn, modeIn, applyModeIn, mixIn, amountIn)
{
    ready = 1;
    symmetric = symmetricIn ? 1 : 0;
    profile = profileIn;
    profileLength = profileIn != nullptr ? std::max(profileLengthIn, 0) : 0;
    nearest = nearestIn ? 1 : 0;
    passCount = passCountIn;
    compositeOption = compositeOptionIn;
    // Trailing zeros would only lengthen the kernel. A 3x3 profile keeps them because its entries
    // are matrix positions. Only the count shrinks; the caller's array is unchanged.
    if (modeIn != FilterMode::Kernel3x3)
        while (profileLength > 0 && profile[profileLength - 1] == 0) --profileLength;
    if (profileLength == 0) {
        ready = 0;
        return;
    }
    // A reference width of 0 cannot scale: such a filter keeps the profile's own scale.
    double s = 1.0;
    // For example, a source 1920 wide with factor 0.5 and reference 960 gives a scale of 2.
    if (scaleByWidth && referenceWidth > 0 && source != nullptr)
        s = source->width * static_cast<double>(widthFactor) * 2.0 / referenceWidth;
    const float scale = static_cast<float>(s);
    angle = angleDegrees * kRadiansPerDegree;
    const double sine = std::sin(static_cast<double>(angle)), cosine = std::cos(static_cast<double>(angle));
    // A rotation within about 0.06 degrees of an axis runs as a plain row or column filter. This
    // changes the member mode, which the switch below and ApplyFilter read, while modeIn keeps the
    // request.
    if (modeIn == FilterMode::Rotated) {
        if (std::fabs(sine) < 0.001)
            mode = static_cast<int32_t>(FilterMode::Rows);
        else if (std::fabs(cosine) < 0.001)
            mode = static_cast<int32_t>(FilterMode::Columns);
    }
    separateVertical = 0;
    const bool halfField = interlaced && scaleByWidth;
    switch (static_cast<FilterMode>(mode)) {
        case FilterMode::Rows:
            BuildFilterKernel(*this, &horizontalKernel, scale, offsetScale);
            break;
        case FilterMode::Columns:
            // An interlaced field has half the rows.
            if (halfField)
                BuildFilterKernel(*this, &horizontalKernel, scale * 0.5f, offsetScale * 0.5f);
            else
                BuildFilterKernel(*this, &horizontalKernel, scale, offsetScale);
            break;
        case FilterMode::RowsThenColumns:
        case FilterMode::ColumnsThenRows:
            BuildFilterKernel(*this, &horizontalKernel, scale, offsetScale);
            if (halfField) {
                BuildFilterKernel(*this, &verticalKernel, scale * 0.5f, offsetScale * 0.5f);
                // Makes ApplyFilter use verticalKernel for the column run; otherwise the
                // horizontal kernel serves both directions.
                separateVertical = 1;
            }
            break;
        case FilterMode::Rotated:
            // Must precede the rotated kernel, which is constructed from these taps.
            BuildFilterKernel(*this, &horizontalKernel, scale, offsetScale);
            kernel = new RotatedConvolutionKernel(host, &horizontalKernel, angle, interlaced, destination,
                                                  false, false, Rect(), 1);
            break;
        case FilterMode::Kernel3x3: {
            // The profile's first nine values (a shorter profile leaves the rest 0).
            int nine[9] = {};
            std::copy(profile, profile + std::min(profileLength, 9), nine);
            kernel = new ConvolutionKernel(host, nine, angle, destination, nullptr, EdgeChannel::Luma);
            break;
        }
        default:
            break;
    }
    const bool needsKernel = mode == static_cast<int32_t>(FilterMode::Rotated) ||
                             mode == static_cast<int32_t>(FilterMode::Kernel3x3);
    if (needsKernel && (kernel == nullptr || !kernel->ready)) ready = 0;
}
