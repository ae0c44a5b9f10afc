/*
 * Holds the help texts for the effect's settings in one constant table and looks them up by
 * parameter name. FindParamDoc does the search and hands out a pointer into the table;
 * ParamDocLine goes through it to make a single line of text from a parameter record. The units
 * text is more than help: param_values.cpp reads its first word to decide which suffix a slider's
 * number may carry.
 */
#include "param_help.h"

#include <cstring>

namespace {

// Each name must equal the effect's own parameter name letter for letter, or the lookup misses it.
// For sliders the units must begin with "percent" or "pixel" if "%" or "px" is to be accepted
// after the number; "level 0-255" gives no suffix. Empty units mark a title. In the falloff
// formula F is the percent number itself: at F = 10 the fade is 1 + W x 110 / 640, about 0.17 W,
// and at 25 it is 1 + W x 650 / 640, just over W.
const ParamDoc kParamDocs[] = {
    {"Talmo Shimmerbar", "", "the effect's title, shown above the light settings"},
    {"Light Center", "pixels x,y",
     "a point on the centre line of the band; with a falloff, where the fade starts"},
    {"Direction", "degrees",
     "the way the band runs, clockwise from upright: 0 upright, 90 level (the default), 30 leans its top "
     "to the right, -30 to the left; a falloff keeps the band full ahead of the Light Center this way "
     "(up at 0, right at 90) and fades it behind"},
    {"Falloff Distance", "percent",
     "100: none; below 100 the band is full from the Light Center on in its Direction and fades behind it "
     "over 1 + W x (F x F + F) / 640 pixels, W the frame's width (10: about a sixth of W, 25: about W)"},
    {"Cone Width", "pixels",
     "the band's full width, in pixels of the full-size picture (a down-sampled render narrows it with the "
     "picture); 0: no band"},
    {"Center %", "percent",
     "the share of the Cone Width at full strength; the rest fades to the band's edges (at least 2 pixels)"},
    {"Shape", "percent",
     "the fade from the full core to the edges: 0 a soft S-curve, 25 a straight ramp, higher values a "
     "faster drop (a tight core in a faint glow); the falloff fades the same way"},
    {"Intensity", "percent",
     "the strength of the band's light; it is laid on at most fully, so above 100 the full part spreads "
     "into the fade (a gel's colours brighten)"},
    {"Edges from", "item",
     "the channel whose edges catch the light; Alpha finds none in an opaque picture (use Luma)"},
    {"Edge Intensity", "percent",
     "extra light on the edges that face the Direction (the right-hand edges of bright shapes at 90); 0: "
     "none"},
    {"Edge Threshold", "percent",
     "each percent takes 6.4 off every edge's strength, where a sharp black-to-white step measures about "
     "1200: 100 drops edges up to about half that contrast"},
    {"Edge Pre Blur", "pixels", "a box blur of the picture before its edges are found, this wide (radius half of it)"},
    {"Edge Post Blur", "pixels", "a box blur of the edge light of this radius; wider blurs also strengthen it"},
    {"View Edges Only", "on/off", "show the edge light alone, grey on black (black when Edge Intensity is 0)"},
    {"Light Color", "colour", "the colour of the light (the mask's \"Color\" is another setting)"},
    {"Ambient Light", "percent",
     "the brightness of everything the band does not light, also outside the region and in the pixels "
     "the mask leaves out (100: unchanged, 0: black)"},
    {"Apply Mode", "item", "how the light is laid onto the picture (the README says what each item does)"},
    {"Apply Mix", "percent",
     "how much of the Apply Mode's result is used: below 100 the result is mixed with the Normal mode's "
     "light, 0 gives the Normal mode (not the unlit picture)"},
    {"Shadow Transparent", "on/off",
     "the picture's alpha is scaled by the light's strength (up to 100 %): unlit parts become transparent"},
    {"Gel/Matte Layer", "picture",
     "a picture that colours (gel) or cuts out (matte) the light; scaled to the input's size"},
    {"Gel/Matte", "item",
     "None: not used; Gel: the layer's middle column, top to bottom, is laid across the band from one edge "
     "to the other and colours it; Matte: the layer's pixel at the same place colours the light and its "
     "alpha cuts it; Luma Gel: the brightness of that column from its middle down dims the band, the "
     "same on both sides; Luma Matte: the brightness of the pixel at the same place dims it"},
    {"Selectrix", "", "the title of the settings below it, which limit the light to a region and to chosen pixels"},
    {"Region of Interest", "item",
     "where the light applies: inside or outside a rectangle or oval, or All; elsewhere only the Ambient "
     "Light dims the picture"},
    {"Region Top-Left", "pixels x,y", "the top-left corner of the region"},
    {"Region Bot-Right", "pixels x,y", "the bottom-right corner of the region"},
    {"Region Blend", "pixels",
     "the width of the region's soft edge, which grows into the chosen side: inward for Inside, "
     "outward for Outside"},
    {"Mask Layer", "picture", "the picture the mask is made from (the input when none is given)"},
    {"Make Mask From", "item",
     "what of the Mask Layer chooses the pixels the light applies to, compared with the two levels "
     "(None: all); the Diff items measure the distance from Color"},
    {"Black Mask Level", "level 0-255",
     "mask values up to this level are not chosen; above the White level it turns the choice round"},
    {"White Mask Level", "level 0-255", "mask values from this level on are chosen fully; between the two a ramp"},
    {"Color", "colour",
     "the colour the Diff masks measure each pixel's distance from (not the Light Color)"},
    {"Invert Mask", "on/off", "swap the two levels, so the mask chooses the pixels it left out"},
    {"View Selectrix", "on/off", "show the chosen pixels (white, grey where partly chosen) instead of the effect"},
};

}  // namespace

// Scans the table from the top and compares whole names with case and blanks counting, so "Color"
// and "Light Color" stay apart. The pointer returned refers to constant static data: it stays
// valid for the whole run and must not be freed.
const ParamDoc* FindParamDoc(const std::string& name)
{
    for (const ParamDoc& doc : kParamDocs)
        if (name == doc.name)
            return &doc;
    return nullptr;
}

// For "Cone Width" the line starts "pixels: the band's full width"; for "Selectrix", whose units
// are empty, it is the meaning alone, with no stray colon.
std::string ParamDocLine(const HostParamDef& def)
{
    // The name is read up to its terminator or the end of its field, whichever comes first, so a
    // name that fills the field is not read past.
    const ParamDoc* doc = FindParamDoc(std::string(def.name, strnlen(def.name, sizeof(def.name))));
    if (doc == nullptr)
        return std::string();
    return *doc->units != '\0' ? std::string(doc->units) + ": " + doc->meaning : std::string(doc->meaning);
}
