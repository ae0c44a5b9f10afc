/*
 * Serves renders of many frames: it parses frame ranges and file patterns, sets parameters from
 * keys, and moves picture files in and out on other threads while keeping frame order. The writer
 * encodes several frames at once but stores them one by one, each task waiting for the result of
 * the one before. The reader starts reads ahead and hands them over in sequence. Neither queue has
 * a lock, so one thread should drive each object, whereas the encode and read callbacks can run on
 * several threads at once.
 */
#include "sequence.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "param_values.h"
#include "threads.h"

// Takes two runs of digits, as in "1..24"; signs and spaces are refused. The outputs are set
// before their order is checked, so "5..3" returns false but has changed them.
bool ParseFrameRange(const std::string& text, int32_t* first, int32_t* last)
{
    const size_t dots = text.find("..");
    if (dots == std::string::npos || dots == 0 || dots + 2 >= text.size())
        return false;
    const std::string a = text.substr(0, dots), b = text.substr(dots + 2);
    // At most seven digits keep each value to 9999999, within what atoi can return.
    for (const std::string& part : {a, b})
        if (part.size() > 7 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
    *first = std::atoi(a.c_str());
    *last = std::atoi(b.c_str());
    return *first <= *last;
}

// True for exactly one %d or %0Nd with N from 1 to 9: "a%04d.png" passes, while "%4d", "%%" and a
// name without a number fail.
bool IsFramePattern(const std::string& pattern)
{
    int conversions = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '0') {
            ++j;
            if (j < pattern.size() && pattern[j] >= '1' && pattern[j] <= '9')
                ++j;
            else
                return false;
        }
        if (j >= pattern.size() || pattern[j] != 'd')
            return false;
        ++conversions;
        i = j;
    }
    return conversions == 1;
}

// The pattern must have passed IsFramePattern, because the characters after % are read here
// unchecked. "a%04d.png" with frame 7 gives "a0007.png"; a number longer than the width is not
// cut.
std::string FrameFileName(const std::string& pattern, int32_t frame)
{
    std::string name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            name += pattern[i];
            continue;
        }
        int width = 0;
        size_t j = i + 1;
        if (pattern[j] == '0') {
            width = pattern[j + 1] - '0';
            j += 2;
        }
        char number[32];
        std::snprintf(number, sizeof(number), "%0*d", width, static_cast<int>(frame));
        name += number;
        i = j;
    }
    return name;
}

namespace {

int32_t Lerp(int32_t a, int32_t b, double t)
{
    // In double, b - a cannot overflow. Halves go to the even number in the default rounding mode:
    // 1 to 4 at 0.5 gives 2.
    const double v = std::nearbyint(static_cast<double>(a) + (static_cast<double>(b) - a) * t);
    return static_cast<int32_t>(std::max(-2147483648.0, std::min(2147483647.0, v)));
}

uint8_t LerpByte(uint8_t a, uint8_t b, double t)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(std::nearbyint(a + (b - a) * t)), 0, 255));
}

}  // namespace

// keys must be in rising frame order and hold values of def's type, since that type selects the
// union member read. Without keys, or for a type not listed, def stays as it is.
void ApplyKeys(HostParamDef& def, const std::vector<ParamKey>& keys, int32_t frame)
{
    if (keys.empty())
        return;
    size_t next = 0;
    // Stops at the first key after frame, so of two keys on the same frame the later entry wins.
    while (next < keys.size() && keys[next].frame <= frame)
        ++next;
    const ParamKey& before = keys[next == 0 ? 0 : next - 1];
    const ParamKey& after = keys[next < keys.size() ? next : keys.size() - 1];
    const double span = static_cast<double>(after.frame) - before.frame;
    // Before the first key and from the last one on, the nearest key's value holds. Between keys
    // at 10 and 20, frame 15 gives 0.5.
    const double t = (next == 0 || next >= keys.size() || span <= 0) ? 0.0 : (frame - before.frame) / span;
    const HostParamDef& a = next == 0 ? after.value : before.value;
    const HostParamDef& b = after.value;
    switch (static_cast<HostParamType>(def.param_type)) {
    case HostParamType::FixedSlider:
        def.u.fs_d.value = Lerp(a.u.fs_d.value, b.u.fs_d.value, t);
        break;
    case HostParamType::Angle:
        def.u.ad.value = Lerp(a.u.ad.value, b.u.ad.value, t);
        break;
    case HostParamType::Point:
        def.u.td.x_value = Lerp(a.u.td.x_value, b.u.td.x_value, t);
        def.u.td.y_value = Lerp(a.u.td.y_value, b.u.td.y_value, t);
        break;
    case HostParamType::Color:
        def.u.cd.value = ArgbPixel(255, LerpByte(a.u.cd.value.red, b.u.cd.value.red, t),
                                   LerpByte(a.u.cd.value.green, b.u.cd.value.green, t),
                                   LerpByte(a.u.cd.value.blue, b.u.cd.value.blue, t));
        break;
    case HostParamType::Popup:
        // Choices have nothing in between, so the earlier key holds until the next key's frame.
        def.u.pd.value = a.u.pd.value;
        break;
    case HostParamType::Checkbox:
        def.u.bd.value = a.u.bd.value;
        break;
    default:
        break;
    }
}

std::vector<std::string> NearestNames(const std::string& name, const std::vector<std::string>& candidates,
                                      size_t count, size_t maxDistance)
{
    const std::string wanted = LowerCase(name);
    std::vector<std::pair<size_t, std::string>> scored;
    for (const std::string& candidate : candidates) {
        const std::string c = LowerCase(candidate);
        // row[j] is the number of single-character edits between the part of wanted handled so far
        // and the first j characters of c. One row is enough, as diagonal keeps the value
        // overwritten a step earlier.
        std::vector<size_t> row(c.size() + 1);
        for (size_t j = 0; j <= c.size(); ++j)
            row[j] = j;
        for (size_t i = 1; i <= wanted.size(); ++i) {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= c.size(); ++j) {
                const size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (wanted[i - 1] == c[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        if (row[c.size()] <= maxDistance)
            scored.emplace_back(row[c.size()], candidate);
    }
    // The stable sort leaves equally near names in the order of candidates.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> nearest;
    for (size_t i = 0; i < scored.size() && i < count; ++i)
        nearest.push_back(scored[i].second);
    return nearest;
}

FrameWriter::FrameWriter(EncodeFn encode, StoreFn store, size_t held)
    : encode_(encode), store_(store), held_(std::max<size_t>(held, 1))
{
}

// The tasks use this object, so each must end first. Waiting also runs a deferred write, which
// would otherwise never happen.
FrameWriter::~FrameWriter()
{
    for (const std::shared_future<Written>& frame : frames_)
        frame.wait();
}

size_t FrameWriter::HeldFor(int32_t width, int32_t height)
{
    constexpr uint64_t kPixelBytes = uint64_t{64} << 20;
    const uint64_t frameBytes = std::max<uint64_t>(uint64_t(std::max(width, 1)) * uint64_t(std::max(height, 1)) * 4, 1);
    // The processors the process may use (its affinity and CPU quota), as the module's pool counts them.
    const uint64_t cores = static_cast<uint64_t>(std::max(GetProcessorCount(), 2));
    // At 1280 x 720 a frame takes 3686400 bytes and 18 fit the budget, so 8 processors give 8.
    // Very large frames still get 2.
    return static_cast<size_t>(std::max<uint64_t>(2, std::min(cores, kPixelBytes / frameBytes)));
}

void FrameWriter::Start(std::string path, HostImage image)
{
    // The frames kept are those not done yet; the oldest of them is waited for (and, when the
    // system had no thread to spare for it, written here).
    auto kept = [this] {
        size_t count = 0;
        for (const std::shared_future<Written>& frame : frames_)
            count += frame.wait_for(std::chrono::seconds(0)) != std::future_status::ready ? 1 : 0;
        return count;
    };
    // A deferred frame never counts as ready, so it is held until the wait below runs it on this
    // thread.
    while (kept() >= held_)
        for (const std::shared_future<Written>& frame : frames_)
            if (frame.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                frame.wait();
                break;
            }
    // With no thread to spare the frame is written when it is waited for.
    std::shared_future<Written> before = last_;
    // Each task gets a copy of its predecessor's future, which chains the writes in the order of
    // the Start calls.
    last_ = std::async(std::launch::async | std::launch::deferred,
                       [this, path = std::move(path), image = std::move(image), before]() mutable {
                           return Write(path, std::move(image), before);
                       })
                .share();
    frames_.push_back(last_);
}

FrameWriter::Written FrameWriter::Write(const std::string& path, HostImage image,
                                        const std::shared_future<Written>& before)
{
    Written written;
    // Running out of memory becomes an ordinary failure of this frame; other exceptions pass on to
    // whoever reads the future.
    auto guarded = [&](auto step) {
        try {
            return step();
        } catch (const std::bad_alloc&) {
            written.error = "cannot write " + path + ": out of memory";
            return false;
        }
    };
    std::vector<uint8_t> bytes;
    // Once a frame failed, the ones after it are not worth encoding.
    const bool encoded = !failed_.load() && guarded([&] { return encode_(path, image, &bytes, &written.error); });
    // Frees the pixels before waiting for the frame before, so a waiting task holds only its
    // encoded bytes.
    image = HostImage();
    // In place only after the frame before it, and only if that one is.
    const bool beforeOk = !before.valid() || before.get().ok;
    // After an earlier failure this frame's own message is dropped, leaving the first failure to
    // explain the stop.
    if (!beforeOk)
        written.error.clear();
    written.ok = encoded && beforeOk && guarded([&] { return store_(path, bytes, &written.error); });
    // Every frame before this one is done by now, so the frames that see the flag are later ones.
    if (!written.ok)
        failed_.store(true);
    return written;
}

// Hands over results in Start order. True means a result was delivered, also for a failed frame;
// written->ok tells which.
bool FrameWriter::Next(bool wait, Written* written)
{
    if (frames_.empty())
        return false;
    // A deferred frame is not ready either, so only a call with wait set, Start or the destructor
    // gets it written.
    if (!wait && frames_.front().wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    *written = frames_.front().get();
    frames_.pop_front();
    return true;
}

ClipReader::ClipReader(ReadFn read, std::string pattern, int32_t first, int32_t last, size_t ahead)
    : read_(read), pattern_(std::move(pattern)), next_(first), last_(last), ahead_(std::max<size_t>(ahead, 1))
{
}

// Tops up the queue, then waits for the oldest read, so frames arrive in order whichever read ends
// first. A failed frame is used up too: the next call goes on with the one after it. image is set
// only on success.
bool ClipReader::Take(HostImage* image, std::string* error, std::string* note)
{
    while (reads_.size() < ahead_ && next_ <= last_) {
        // The file name is built on the calling thread, before next_ moves on; the task itself
        // uses only read_ and its own path.
        reads_.push_back(std::async(std::launch::async | std::launch::deferred, [this, path = FrameFileName(pattern_, next_)] {
            Read read;
            try {
                read.ok = read_(path, &read.image, &read.error, &read.note);
            } catch (const std::bad_alloc&) {
                read.error = "cannot read " + path + ": out of memory";
            }
            return read;
        }));
        ++next_;
    }
    if (reads_.empty()) {
        *error = "no frame left in the clip";
        return false;
    }
    // Rethrows what the read threw other than bad_alloc, and runs the read here if it was
    // deferred.
    Read read = reads_.front().get();
    reads_.pop_front();
    *note = std::move(read.note);
    if (!read.ok) {
        *error = read.error;
        return false;
    }
    *image = std::move(read.image);
    return true;
}
