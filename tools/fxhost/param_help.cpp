#include "param_help.h"

#include <cstring>

namespace {

const ParamDoc kParamDocs[] = {
    {"Talmo Shimmerbar", "", "the effect's title, shown above the light settings"},
    {"Light Center", "pixels x,y", "a point on the centre line of the band of light"},
    {"Direction", "degrees", "the angle the band runs at: 90 level, 0 upright"},
    {"Falloff Distance", "percent", "how far behind the centre line the light reaches (100: no falloff)"},
    {"Cone Width", "pixels", "the width of the band at full size"},
    {"Center %", "percent", "the share of the band at full strength; the rest fades to its edges"},
    {"Shape", "percent", "the curve of the fade from the band's core to its edges"},
    {"Intensity", "percent", "the strength of the band's light"},
    {"Edges from", "item", "the channel in which the edges that catch the light are found"},
    {"Edge Intensity", "percent", "the strength of the light on the edges (0: no edge light)"},
    {"Edge Threshold", "percent", "edges weaker than this catch no light"},
    {"Edge Pre Blur", "pixels", "a blur of the picture before its edges are found"},
    {"Edge Post Blur", "pixels", "a blur of the edge light"},
    {"View Edges Only", "on/off", "show the edge light alone"},
    {"Light Color", "colour", "the colour of the light"},
    {"Ambient Light", "percent", "the brightness of the picture where the light does not reach (100: unchanged)"},
    {"Apply Mode", "item", "how the light is laid onto the picture"},
    {"Apply Mix", "percent", "how much of the lit picture is mixed over the unlit one"},
    {"Shadow Transparent", "on/off", "the unlit part becomes transparent instead of staying as it is"},
    {"Gel/Matte Layer", "picture", "a picture that colours (gel) or cuts out (matte) the light"},
    {"Gel/Matte", "item", "how the Gel/Matte Layer is used (None: not at all)"},
    {"Selectrix", "", "the title of the mask settings below it"},
    {"Region of Interest", "item", "where the effect applies: inside or outside a rectangle or oval, or all over"},
    {"Region Top-Left", "pixels x,y", "the top-left corner of the region"},
    {"Region Bot-Right", "pixels x,y", "the bottom-right corner of the region"},
    {"Region Blend", "pixels", "the width of the region's soft edge"},
    {"Mask Layer", "picture", "the picture the mask is made from (the input when none is given)"},
    {"Make Mask From", "item", "what of the Mask Layer chooses the pixels the effect applies to (None: all)"},
    {"Black Mask Level", "level 0-255", "mask values up to this level choose nothing"},
    {"White Mask Level", "level 0-255", "mask values from this level on choose fully"},
    {"Color", "colour", "the colour the difference masks compare each pixel with"},
    {"Invert Mask", "on/off", "choose the pixels the mask leaves out instead"},
    {"View Selectrix", "on/off", "show the chosen pixels (white) instead of the effect"},
};

}  // namespace

const ParamDoc* FindParamDoc(const std::string& name)
{
    for (const ParamDoc& doc : kParamDocs)
        if (name == doc.name)
            return &doc;
    return nullptr;
}

std::string ParamDocLine(const HostParamDef& def)
{
    const ParamDoc* doc = FindParamDoc(std::string(def.name, strnlen(def.name, sizeof(def.name))));
    if (doc == nullptr)
        return std::string();
    return *doc->units != '\0' ? std::string(doc->units) + ": " + doc->meaning : std::string(doc->meaning);
}
