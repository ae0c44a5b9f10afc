#include "sequence.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "param_values.h"

bool ParseFrameRange(const std::string& text, int32_t* first, int32_t* last)
{
    const size_t dots = text.find("..");
    if (dots == std::string::npos || dots == 0 || dots + 2 >= text.size())
        return false;
    const std::string a = text.substr(0, dots), b = text.substr(dots + 2);
    for (const std::string& part : {a, b})
        if (part.size() > 7 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
    *first = std::atoi(a.c_str());
    *last = std::atoi(b.c_str());
    return *first <= *last;
}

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
    const double v = std::nearbyint(static_cast<double>(a) + (static_cast<double>(b) - a) * t);
    return static_cast<int32_t>(std::max(-2147483648.0, std::min(2147483647.0, v)));
}

uint8_t LerpByte(uint8_t a, uint8_t b, double t)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(std::nearbyint(a + (b - a) * t)), 0, 255));
}

}  // namespace

void ApplyKeys(HostParamDef& def, const std::vector<ParamKey>& keys, int32_t frame)
{
    if (keys.empty())
        return;
    size_t next = 0;
    while (next < keys.size() && keys[next].frame <= frame)
        ++next;
    const ParamKey& before = keys[next == 0 ? 0 : next - 1];
    const ParamKey& after = keys[next < keys.size() ? next : keys.size() - 1];
    const double span = static_cast<double>(after.frame) - before.frame;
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
    std::stable_sort(scored.begin(), scored.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> nearest;
    for (size_t i = 0; i < scored.size() && i < count; ++i)
        nearest.push_back(scored[i].second);
    return nearest;
}

FrameWriter::FrameWriter(WriteFn write) : write_(write), thread_([this] { Run(); }) {}

FrameWriter::~FrameWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FrameWriter::Start(std::string path, HostImage image)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path_ = std::move(path);
        image_ = std::move(image);
        busy_ = true;
        done_ = false;
    }
    changed_.notify_all();
}

bool FrameWriter::Finish(std::string* error)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!busy_)
        return true;
    changed_.wait(lock, [this] { return done_; });
    busy_ = false;
    image_ = HostImage();
    if (!ok_)
        *error = error_;
    return ok_;
}

void FrameWriter::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        // A frame handed over is written even when the writer is told to quit: it is finished first.
        changed_.wait(lock, [this] { return (busy_ && !done_) || quit_; });
        if (!busy_ || done_)
            return;
        const std::string path = path_;
        lock.unlock();
        std::string error;
        bool ok = false;
        try {
            ok = write_(path, image_, &error);
        } catch (const std::bad_alloc&) {
            error = "cannot write " + path + ": out of memory";
        }
        lock.lock();
        ok_ = ok;
        error_ = error;
        done_ = true;
        changed_.notify_all();
    }
}
