#pragma once
// Frame sequences: frame ranges, output name patterns and parameter keys.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host_records.h"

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

// Names of the candidates nearest to name (edit distance, case ignored), at most count of them.
std::vector<std::string> NearestNames(const std::string& name, const std::vector<std::string>& candidates,
                                      size_t count);
