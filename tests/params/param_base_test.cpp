/*
 * Exercises what a parameter inherits from ParamBase, using a subclass that adds almost nothing of
 * its own. Where the host matters, AttachParam sets the parameter's owner to an effect whose
 * in-data points at a recording host, so AddToHost and CheckIn leave traces in that host's fields.
 * The default flags, default slider precision and host id are shared by the whole process; tests
 * that change them hold a HostFlagsScope, which restores them when its block ends.
 */
#include "params/param_base.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "param_test_host.h"

namespace {

// The smallest concrete parameter: adds its own definition as it stands, records nothing.
class PlainParam : public ParamBase
{
  public:
    using ParamBase::ParamBase;
    // The constructor leaves the definition's name empty, so the copy must come before the add:
    // the host receives the definition as it stands at the call.
    int32_t AddToHost() override
    {
        CopyNameToDefinition();
        return AddDefToHost(&definition);
    }
    void StoreValue(ValueMap&) override {}
};

TEST(ToFixed16_16, RoundsToNearestWithTiesToEven)
{
    struct Case
    {
        // Held as double because floats just below 32768 are 1/512 apart and could not express the
        // largest 16.16 value.
        double number;
        int32_t expected;
        const char* why;
    };
    // Inputs written as n / 65536 scale back to exactly n, so the ties are real: 1.5 and 2.5 both
    // give 2, where rounding halves away from zero would give 2 and 3. The 35999 rows overflow 32
    // bits: 35999 x 65536 = 2359230464, above INT_MAX.
    const Case cases[] = {
        {100.0, 6553600, "whole numbers are exact"},
        {0.5, 32768, "halves are exact"},
        {0.5 / 65536, 0, "a tie rounds to the even 0"},
        {1.5 / 65536, 2, "a tie rounds up to the even 2"},
        {2.5 / 65536, 2, "a tie rounds down to the even 2"},
        {-0.5 / 65536, 0, "negative tie to even 0"},
        {-1.5 / 65536, -2, "negative tie to even -2"},
        {0.6 / 65536, 1, "above half rounds up"},
        {0.4 / 65536, 0, "below half rounds down"},
        {0.039, 2556, "0.039 x 65536 = 2555.904"},
        {-35999.0, INT_MIN, "too large for 16.16: clamped"},
        {35999.0, INT_MAX, "too large for 16.16: clamped"},
        {32767.99998474121, INT_MAX, "the largest 16.16 value"},
        {-32768.0, INT_MIN, "the smallest 16.16 value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ToFixed16_16(c.number), c.expected);
    }
}

TEST(ParamBase, BaseAccessorsReportNothing)
{
    PlainParam p(3, 0, "Plain");
    EXPECT_EQ(p.GetInt(), 0);
    EXPECT_EQ(p.GetFloat(), 0.0f);
    EXPECT_FALSE(p.GetBool());
    EXPECT_EQ(p.GetRawValue(), 0);
}

TEST(ParamBase, ConstructionStoresArgumentsAndClearsTheDefinition)
{
    // Opened before any parameter is built, because the constructor copies the default flags into
    // the definition.
    HostFlagsScope scope(kHostApplFxtc, 0x20);
    PlainParam link(1, 0, "Link");
    PlainParam p(7, 1, "Seven", 23, 24, &link, &link);
    EXPECT_EQ(p.index, 7);
    EXPECT_EQ(p.optionWord, 1);
    EXPECT_STREQ(p.name, "Seven");
    EXPECT_EQ(p.key, 23);
    EXPECT_EQ(p.secondKey, 24);
    EXPECT_EQ(p.linkValue, &link);
    EXPECT_EQ(p.linkSwitch, &link);
    EXPECT_EQ(p.owner, nullptr);
    EXPECT_EQ(p.checkedOut, 0);
    EXPECT_EQ(p.definition.flags, 0x20);
    HostParamDef expected{};
    // memcmp also compares padding bytes, which the braces alone need not clear.
    std::memset(static_cast<void*>(&expected), 0, sizeof expected);
    expected.flags = 0x20;
    EXPECT_EQ(std::memcmp(&p.definition, &expected, sizeof expected), 0) << "all else zero";

    // Key 0 has a registry row of its own, so a parameter built without keys holds -1 instead.
    PlainParam bare(2, 0, "Bare");
    EXPECT_EQ(bare.key, -1);
    EXPECT_EQ(bare.secondKey, -1);
    EXPECT_EQ(bare.linkValue, nullptr);
    EXPECT_EQ(bare.linkSwitch, nullptr);
}

TEST(ParamBase, LoadTimeDefaultsAreTheCollapseFlagAndPrecisionOne)
{
    // Every test that changes the defaults puts them back, so the load-time values show here.
    EXPECT_EQ(GetDefaultParamFlags(), 0x20);
    EXPECT_EQ(GetDefaultSliderPrecision(), 1);
    EXPECT_EQ(PlainParam(1, 0, "A").definition.flags, 0x20);
}

TEST(ParamBase, DefaultFlagsAreKeptOnlyInTheFxtcHost)
{
    {
        HostFlagsScope scope(kHostApplFxtc, 0x20);
        EXPECT_EQ(GetDefaultParamFlags(), 0x20);
        SetDefaultParamFlags(0);
        EXPECT_EQ(PlainParam(1, 0, "A").definition.flags, 0);
        SetDefaultParamFlags(GetDefaultParamFlags() | 0x20);
        EXPECT_EQ(PlainParam(1, 0, "A").definition.flags, 0x20);
    }
    {
        // The scope sets the id before the flags, so 0x20 is offered under the other id and reads
        // back as 0.
        HostFlagsScope scope(kOtherHostId, 0x20);
        EXPECT_EQ(GetDefaultParamFlags(), 0);
        EXPECT_EQ(PlainParam(1, 0, "A").definition.flags, 0);
    }
}

TEST(ParamBase, SliderPrecisionDefaultIsStored)
{
    // Saves the slider precision too, so the 3 set below does not reach the test of the load-time
    // value.
    HostFlagsScope scope(kHostApplFxtc, 0);
    SetDefaultSliderPrecision(3);
    EXPECT_EQ(GetDefaultSliderPrecision(), 3);
}

TEST(ParamBase, GetKeyRangeTruncatesTowardZero)
{
    PlainParam p(1, 0, "P");
    int32_t minimum = 5, maximum = 5;
    p.GetKeyRange(minimum, maximum, 5);
    EXPECT_EQ(minimum, -35999);
    EXPECT_EQ(maximum, 35999);
    p.GetKeyRange(minimum, maximum, 1);  // the row 0.5..10
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 10);
    // Flooring would give -1 for -0.25; dropping the fraction gives 0 at both ends.
    p.GetKeyRange(minimum, maximum, 86);  // -0.25..0.25
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 0);
}

TEST(ParamBase, GetDefaultKeyGivesTheSecondDefaultAndKeepsFlags)
{
    PlainParam p(1, 0, "P");
    KeyRecord r;
    // Two fields are preset to tell them apart: the flag survives GetDefaultKey, while the tangent
    // is overwritten with -0.2.
    r.firstFlag = 4;
    r.outTangent = 9;
    p.GetDefaultKey(r, 46);
    EXPECT_EQ(r.FloatValue(), 50.0f);
    EXPECT_EQ(r.kind, 5);
    EXPECT_EQ(r.key, 46);
    EXPECT_EQ(r.firstFlag, 4);
    EXPECT_EQ(r.outTangent, -0.2f);
}

TEST(ParamBase, HandleEventClearsTheOutFlagsAndFillCustomUIDeclines)
{
    PlainParam p(1, 0, "P");
    HostEventRecord event{};
    event.evt_out_flags = kEventOutHandled | 0x40;
    EXPECT_EQ(p.HandleEvent(&event), 0);
    EXPECT_EQ(int32_t{event.evt_out_flags}, 0);

    HostCustomUIRecord record{};
    record.events = 0x11;
    const HostCustomUIRecord before = record;
    EXPECT_FALSE(p.FillCustomUI(&record));
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST(ParamBase, AddDefToHostPassesIndexMinusOneAndTheHostError)
{
    ParamTestHost host;
    ParamTestEffect effect;
    PlainParam p(4, 0, "Four");
    AttachParam(p, effect, host);
    EXPECT_EQ(p.AddToHost(), 0);
    ASSERT_EQ(host.added.size(), 1u);
    // -1 is passed whatever index the parameter carries, here 4.
    EXPECT_EQ(host.addIndexes[0], -1);
    EXPECT_STREQ(host.added[0].name, "Four");

    host.addError = -36;
    EXPECT_EQ(p.AddToHost(), -36);
}

TEST(ParamBase, AddDefToHostWithoutAHostFails)
{
    PlainParam p(4, 0, "Four");
    EXPECT_NE(p.AddToHost(), 0);
}

TEST(ParamBase, NameCopyIsBoundedToTheField)
{
    ParamTestHost host;
    ParamTestEffect effect;
    const char* longName = "A name far longer than the thirty-one characters a host keeps";
    PlainParam p(4, 0, longName);
    AttachParam(p, effect, host);
    p.AddToHost();
    ASSERT_EQ(host.added.size(), 1u);
    EXPECT_EQ(std::strlen(host.added[0].name), 31u);
    EXPECT_EQ(std::strncmp(host.added[0].name, longName, 31), 0);
}

TEST(ParamBase, CurrentDefReadsTheHostListUnlessCheckedOut)
{
    ParamTestHost host;
    ParamTestEffect effect;
    HostParamList list(8);
    PlainParam p(5, 0, "Five");
    EXPECT_EQ(p.CurrentDef(), nullptr) << "no owner, no list";
    AttachParam(p, effect, host, &list);
    EXPECT_EQ(p.CurrentDef(), &list[5]);
    p.checkedOut = 1;
    EXPECT_EQ(p.CurrentDef(), &p.definition);
    // p is destroyed before the effect and the host, and its destructor would check in a copy
    // still marked as checked out.
    p.checkedOut = 0;
}

TEST(ParamBase, CheckInCallsTheHostOnlyWhenCheckedOut)
{
    ParamTestHost host;
    ParamTestEffect effect;
    {
        PlainParam p(5, 0, "Five");
        AttachParam(p, effect, host);
        p.CheckIn();
        EXPECT_EQ(host.checkins, 0);
        p.checkedOut = 1;
        p.CheckIn();
        EXPECT_EQ(host.checkins, 1);
        EXPECT_EQ(host.lastCheckin, &p.definition);
        EXPECT_EQ(p.checkedOut, 0);
        // The earlier check-in cleared the mark, so a repeated call does not reach the host.
        p.CheckIn();
        EXPECT_EQ(host.checkins, 1);
        p.checkedOut = 1;
    }
    EXPECT_EQ(host.checkins, 2) << "the destructor checks a checked-out copy back in";
}

}  // namespace
