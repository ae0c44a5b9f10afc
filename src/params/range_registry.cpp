/*
 * Builds the table that gives each registry key its kind, range and defaults. KindOf finds the
 * kind from the key lists, and BuildRow adds the colour, the key's own numbers or the usual range
 * of the kind. The RangeRegistry constructor runs this once for each key, after which Lookup only
 * has to find the row. ModuleRangeRegistry holds the shared instance, while a separately
 * constructed RangeRegistry has a full table of its own.
 */
#include "params/range_registry.h"

#include <array>

namespace {

// Both ends are inclusive: {5, 7} covers keys 5, 6 and 7, and a single key is written twice, as in
// {15, 15}.
struct KeySpan
{
    int16_t first;
    int16_t last;
};

// Keys of each kind other than Number; every key not listed is a plain number.
constexpr KeySpan kAngleKeys[] = {{5, 7},     {15, 15},   {47, 47},   {68, 68},   {76, 77},   {83, 83},
                                  {85, 85},   {89, 89},   {109, 110}, {131, 131}, {212, 212}, {216, 216},
                                  {225, 225}, {239, 239}, {241, 241}, {285, 285}, {289, 289}};
constexpr KeySpan kPositionXKeys[] = {{3, 3},     {8, 8},     {39, 39},   {49, 49},   {70, 73},   {78, 78},
                                      {80, 82},   {86, 88},   {92, 92},   {106, 108}, {112, 112}, {197, 197},
                                      {213, 213}, {217, 217}, {242, 242}, {244, 244}, {249, 249}, {251, 251},
                                      {253, 253}, {255, 255}, {257, 257}, {259, 259}, {271, 271}, {282, 282},
                                      {286, 286}, {290, 290}, {295, 295}};
constexpr KeySpan kPositionYKeys[] = {{4, 4},     {9, 9},     {40, 40},   {50, 50},   {79, 79},   {93, 93},
                                      {98, 98},   {113, 113}, {214, 214}, {218, 218}, {243, 243}, {245, 245},
                                      {250, 250}, {252, 252}, {254, 254}, {256, 256}, {258, 258}, {260, 260},
                                      {272, 272}, {283, 283}, {287, 287}, {291, 291}, {296, 296}};
constexpr KeySpan kCornerXKeys[] = {{17, 19},   {23, 23},   {25, 25},   {27, 27},   {29, 29},
                                    {31, 31},   {33, 33},   {35, 35},   {37, 37},   {41, 41},
                                    {48, 48},   {51, 51},   {152, 152}, {154, 154}, {161, 161},
                                    {163, 163}, {165, 165}, {179, 179}, {181, 181}, {268, 268}};
constexpr KeySpan kCornerYKeys[] = {{24, 24},   {26, 26},   {28, 28},   {30, 30},   {32, 32},   {34, 34},
                                    {36, 36},   {38, 38},   {66, 66},   {153, 153}, {155, 155}, {162, 162},
                                    {164, 164}, {166, 166}, {180, 180}, {182, 182}};

struct ColorRow
{
    int16_t key;
    ArgbPixel colour;
};
constexpr ArgbPixel kClear{0, 0, 0, 0};
constexpr ArgbPixel kWhite{255, 255, 255, 255};
// The colour bytes run alpha, red, green, blue, so key 58 has alpha 0. A KeyRecord built from the
// key keeps that 0, while ColorParam gives the host alpha 255.
constexpr ColorRow kColorRows[] = {{12, kClear},
                                   {16, kClear},
                                   {55, kWhite},
                                   {58, {0, 60, 80, 160}},
                                   {114, kClear},
                                   {121, kClear},
                                   {122, kWhite},
                                   {124, {255, 57, 115, 148}},
                                   {145, kClear},
                                   {167, kClear},
                                   {169, {255, 27, 57, 78}},
                                   {170, {255, 165, 82, 16}},
                                   {183, kClear},
                                   {185, kClear},
                                   {193, kClear},
                                   {236, kWhite},
                                   {247, {255, 165, 165, 165}},
                                   {267, kWhite},
                                   {284, kWhite}};

// Rows with their own numbers (minimum, maximum, default, second default); the others take their
// kind's usual range below.
struct NumberRow
{
    // A row gives numbers only; the kind still comes from the key lists. A key that is also in
    // kColorRows would never get here, as BuildRow returns its colour first.
    int16_t key;
    float minimum, maximum, dephault, secondDefault;
};
// An entry replaces all four numbers of the usual range. Key 107 lies in the PositionX span 106 to
// 108 but runs from 0 to 1.5 with second default 0.25, while its neighbour 106 keeps -100 to 100.
constexpr NumberRow kNumberRows[] = {
    {0, 0, 600, 100, 100},
    {1, 0.5f, 10, 1, 1},  // a range with a fractional minimum: GetKeyRange truncates it to 0
    {5, -35999, 35999, 0, 0},
    {18, 0, 10, 1, 1},
    {23, 0, 1, 0, 0},
    {24, 0, 1, 0, 0},
    {25, 0, 1, 1, 1},
    {26, 0, 1, 1, 1},
    {46, 0, 100, 0, 50},
    {66, 0, 0.5f, 0, 0.15f},
    {69, 0, 100, 0, 16},
    {70, 0, 0.25f, 0, 0.03125f},
    {77, -35999, 35999, 0, 0},
    {81, 0, 0.5f, 0, 0.03125f},
    {85, -35999, 35999, 0, 0},
    {86, -0.25f, 0.25f, 0, 0.039f},
    {92, -100, 100, 0.5f, 0.5f},
    {93, -100, 100, 0.5f, 0.5f},
    {95, 0, 300, 100, 100},
    {97, 0, 100, 0, 100},
    {99, 0, 600, 100, 100},
    {102, 0, 100, 0, 100},
    {107, 0, 1.5f, 0, 0.25f},
    {110, -35999, 35999, 0, 90},
    {159, 10, 250, 0, 20},
    {160, 10, 250, 0, 20},
    {184, 0, 255, 255, 127},
    {187, 0, 100, 0, 50},
    {200, 0, 100, 0, 16},
    {209, 0, 3000, 0, 100},
    {221, 0, 100, 0, 8},
    {222, 0, 200, 0, 20},
    {223, 0, 200, 0, 20},
    {224, 0, 200, 0, 20},
    {229, 0, 200, 0, 20},
    {246, -100, 100, 0, 100},
};

// N is deduced from the array, so a span can be added to a list without a count to update.
template <std::size_t N>
bool InSpans(const KeySpan (&spans)[N], int32_t key)
{
    for (const KeySpan& s : spans)
        if (key >= s.first && key <= s.last) return true;
    return false;
}

RangeKind KindOf(int32_t key)
{
    // The first match wins, so a key entered in two lists takes the kind tested earlier, with
    // colour ahead of the rest.
    for (const ColorRow& c : kColorRows)
        if (c.key == key) return RangeKind::Color;
    if (InSpans(kAngleKeys, key)) return RangeKind::Angle;
    if (InSpans(kPositionXKeys, key)) return RangeKind::PositionX;
    if (InSpans(kPositionYKeys, key)) return RangeKind::PositionY;
    if (InSpans(kCornerXKeys, key)) return RangeKind::CornerX;
    if (InSpans(kCornerYKeys, key)) return RangeKind::CornerY;
    return RangeKind::Number;
}

RangeRecord BuildRow(int32_t key)
{
    const RangeKind kind = KindOf(key);
    if (kind == RangeKind::Color) {
        for (const ColorRow& c : kColorRows)
            if (c.key == key) return RangeRecord(c.colour, kind);
    }
    // Searched before the usual ranges, which would otherwise hide a key's own numbers. If a key
    // had two entries, the first would count.
    for (const NumberRow& n : kNumberRows)
        if (n.key == key) return RangeRecord(n.minimum, n.maximum, n.dephault, kind, n.secondDefault);
    // Reached by keys without numbers of their own: key 6 is an angle and gets -35999 to 35999,
    // key 3 is a PositionX and gets -100 to 100 with default 0.5, and key 2 is in no list and gets
    // 0 to 100.
    switch (kind) {
        case RangeKind::Angle:
            return RangeRecord(-35999, 35999, 0, kind);
        case RangeKind::PositionX:
        case RangeKind::PositionY:
            return RangeRecord(-100, 100, 0.5f, kind);
        case RangeKind::CornerX:
        case RangeKind::CornerY:
            return RangeRecord(0, 1, 0, kind);
        default:
            return RangeRecord(0, 100, 0, kind);
    }
}

// Built at load, before any host command, as the module's other static tables are.
[[maybe_unused]] const RangeRegistry& gLoadTimeRegistry = ModuleRangeRegistry();

}  // namespace

RangeRegistry::RangeRegistry()
{
    // Filling the whole range here means that a later Lookup of a key from 0 to kRangeKeyCount - 1
    // adds nothing.
    for (int32_t key = 0; key < kRangeKeyCount; ++key) rows_.emplace(key, BuildRow(key));
}

// try_emplace leaves an existing row untouched, but an unknown key adds a row that stays in the
// table. Lookup can therefore change the registry, which is why it is not const.
const RangeRecord& RangeRegistry::Lookup(int32_t key)
{
    // A key outside the table gets a zero row (colour opaque black); no parameter uses such a key.
    return rows_.try_emplace(key).first->second;
}

RangeRegistry& ModuleRangeRegistry()
{
    // A local static is built on the first call, so static initialisers in other source files can
    // call this and get a complete table, whatever order they run in.
    static RangeRegistry registry;
    return registry;
}

// Hands out the limits as floats, fractions kept, where ParamBase::GetKeyRange truncates them to
// integers.
void RangeRegistryRef::GetRange(float& minimum, float& maximum, int32_t key) const
{
    const RangeRecord& row = Row(key);
    minimum = row.minimum;
    maximum = row.maximum;
}
