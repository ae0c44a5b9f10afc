/*
 * Fills records from registry rows, as a colour or a number according to the row. The constructor
 * takes a number row's first default and SetFromKey its second, so the two are not
 * interchangeable: key 184 gives 255 from one and 127 from the other.
 */
#include "params/key_record.h"

KeyRecord::KeyRecord(int32_t fromKey)
    : kind(static_cast<int16_t>(KeyInterpolation::LinearFromKey)), key(static_cast<int16_t>(fromKey))
{
    const RangeRecord& row = registry.Row(fromKey);
    if (row.IsColor())
        SetColor(row.colour);
    else
        SetFloat(row.dephault);
}

KeyRecord KeyRecord::CopyResettingTangents(const KeyRecord& other)
{
    KeyRecord copy = other;
    copy.outTangent = kStartOutTangent;
    copy.inTangent = kStartInTangent;
    return copy;
}

void KeyRecord::SetFromKey(int32_t newKey)
{
    kind = static_cast<int16_t>(KeyInterpolation::LinearFromKey);
    key = static_cast<int16_t>(newKey);
    outTangent = kStartOutTangent;
    inTangent = kStartInTangent;
    const RangeRecord& row = registry.Row(newKey);
    if (row.IsColor())
        SetColor(row.colour);
    else
        SetFloat(row.secondDefault);
}
