#pragma once
// Frame sequences: frame ranges, output name patterns, parameter keys and the frame writer.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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

// Writes frames on a thread of its own, one at a time and in the order given, so the next frame
// can render meanwhile. Start hands a frame over; Finish waits until it is written.
class FrameWriter {
public:
    using WriteFn = bool (*)(const std::string& path, const HostImage& image, std::string* error);
    explicit FrameWriter(WriteFn write);
    // Finishes the frame being written, if any.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Starts writing image to path. The frame handed over before must have been finished.
    void Start(std::string path, HostImage image);
    // Waits for the frame last started; false with the message when it was not written (also when
    // memory ran out while writing it). True when there is none.
    bool Finish(std::string* error);

private:
    void Run();

    WriteFn write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false;     // a frame is handed over and not finished
    bool done_ = false;     // the frame handed over is written or failed
    bool ok_ = true;
    bool quit_ = false;
    std::string path_, error_;
    HostImage image_;
    std::thread thread_;
};
