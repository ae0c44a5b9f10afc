#pragma once
// Frame sequences: frame ranges, output name patterns, parameter keys, the frame writer and the
// clip reader.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "host_records.h"
#include "png_io.h"

// A key: a parameter's value (in the host's form) at a frame.
struct ParamKey {
    int32_t frame = 0;
    HostParamDef value;
};

// Parses "A..B" (0 <= A <= B); false when it does not parse.
bool ParseFrameRange(const std::string& text, int32_t* first, int32_t* last);

// True when pattern holds exactly one %d conversion (optionally %0Nd, N below 10) and no other '%'.
bool IsFramePattern(const std::string& pattern);
// The pattern with the frame number filled in.
std::string FrameFileName(const std::string& pattern, int32_t frame);

// The value of a keyed parameter at a frame: numbers, angles, points and colours run linearly
// between the keys around the frame (colours channel by channel, rounded); popups and check boxes
// hold a key's value until the next key. Before the first key and after the last the nearest key
// holds. keys is ordered by frame and not empty. def keeps its other fields.
void ApplyKeys(HostParamDef& def, const std::vector<ParamKey>& keys, int32_t frame);

// Names of the candidates nearest to name (edit distance, case ignored), at most count of them and
// none further than maxDistance edits.
std::vector<std::string> NearestNames(const std::string& name, const std::vector<std::string>& candidates,
                                      size_t count, size_t maxDistance = SIZE_MAX);

// Writes frames on threads of their own: several frames are encoded at once while the next ones
// render, and the files are put in place one at a time in the order the frames were handed over,
// so the files in place are always the first frames handed over. Once a frame fails, no frame
// after it is put in place (a stop makes the store fail, see FxStopReplacingWhen).
class FrameWriter {
public:
    // encode gives the file's bytes (on the writer's threads, several at once); store puts them in
    // place (one at a time, in order). Both give a message naming the file on failure.
    using EncodeFn = bool (*)(const std::string& path, const HostImage& image, std::vector<uint8_t>* bytes,
                              std::string* error);
    using StoreFn = bool (*)(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
    // At most held frames are kept at once (handed over and not yet in place or failed).
    FrameWriter(EncodeFn encode, StoreFn store, size_t held);
    // Waits for every frame handed over.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // How many frames to keep at once for frames of the given size: enough to encode on every
    // core, and never more than about 64 MB of pixels (at least 2 frames).
    static size_t HeldFor(int32_t width, int32_t height);

    // Hands a frame over, first waiting while held frames are kept.
    void Start(std::string path, HostImage image);

    struct Written {
        bool ok = false;
        std::string error;  // "" when the frame was not written because one before it failed
    };
    // The oldest frame not looked at yet: false when there is none or (wait false) it is not done.
    bool Next(bool wait, Written* written);

private:
    Written Write(const std::string& path, HostImage image, const std::shared_future<Written>& before);

    EncodeFn encode_;
    StoreFn store_;
    size_t held_;
    std::deque<std::shared_future<Written>> frames_;  // handed over and not looked at, oldest first
    std::shared_future<Written> last_;                // the frame handed over last
    std::atomic<bool> failed_{false};                 // a frame failed: the ones after it are not encoded
};

// Reads a clip's frames ahead on threads of their own, several at once, so decoding keeps up with
// the render. Frames are taken in order, first to last.
class ClipReader {
public:
    using ReadFn = std::function<bool(const std::string& path, HostImage* image, std::string* error, std::string* note)>;
    ClipReader(ReadFn read, std::string pattern, int32_t first, int32_t last, size_t ahead);
    // Waits for the frames being read.
    ~ClipReader() = default;
    ClipReader(const ClipReader&) = delete;
    ClipReader& operator=(const ClipReader&) = delete;

    // The next frame's picture (and starts reading the ones after it), with the reader's note on it
    // (empty when there is none); false with the message when it cannot be read.
    bool Take(HostImage* image, std::string* error, std::string* note);

private:
    struct Read {
        bool ok = false;
        HostImage image;
        std::string error;
        std::string note;
    };

    ReadFn read_;
    std::string pattern_;
    int32_t next_, last_;   // the next frame to start reading, the clip's last frame
    size_t ahead_;
    std::deque<std::future<Read>> reads_;
};
