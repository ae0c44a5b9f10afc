#pragma once
// Box blur of an ARGB image laid back over the unblurred one through a selection mask and a mix.
#include <cstdint>

#include "select/selectrix_mask.h"

class HostServices;
class TQXWorld;

// Blurs source into destination (another image of the source's size) with radii in 1/256 pixel,
// then puts the source back where the mask built from settings over source does not choose fully
// (maskImage supplies the rows its channel kinds measure) and by mix (a percentage). applyChannels
// (a ChannelSet) names the channels that keep the blur, 0 for all. Both radii 0 copy the source.
// When the temporary image, the mask or the row buffer cannot be had, the destination receives a
// plain copy of the source rather than keeping stale contents, and the answer is false (true
// otherwise, also when there is nothing to blur). Images of one size blur without a
// temporary image; for images of two sizes lentTemporary, when given and at least the source's
// size, holds the row-blurred image instead of an image of its own (the source-sized part at its
// first stored row is overwritten and read; the rest is not touched).
bool MaskedBoxBlur(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                   int32_t radiusH, int32_t radiusV, SelectrixSettings settings, float mix,
                   uint8_t interlaced, int32_t applyChannels, TQXWorld* lentTemporary = nullptr);
