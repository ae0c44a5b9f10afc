/*
 * Checks how message texts travel from the string table to the user: a list and an index become a
 * string id, the text is loaded into a length-prefixed string, converted to C text and shown as a
 * beep followed by a box. The number tests cover the conversions both ways, including the ends of
 * the 32-bit range. Alerts are recorded instead of being judged on screen, and recording is one
 * switch for the whole program, so it has to be turned on before an alert and off again
 * afterwards. The last test raises alerts from several threads at once.
 */
#include "host/messages.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "message_box.h"

namespace {

// Builds from the stored length, so the result does not depend on a terminator.
std::string Text(const PascalString& s)
{
    return std::string(s.Chars(), s.Length());
}

// Byte 0 holds the length and the text starts at byte 1, so the text may have at most 255
// characters.
PascalString Make(const std::string& text)
{
    PascalString s;
    s.bytes[0] = static_cast<uint8_t>(text.size());
    std::memcpy(s.bytes + 1, text.data(), text.size());
    return s;
}

TEST(MessageIds, AreListTimesHundredPlusIndexUnsigned)
{
    EXPECT_EQ(MessageStringId(420, 0), 42000u);
    EXPECT_EQ(MessageStringId(420, 3), 42003u);
    EXPECT_EQ(MessageStringId(420, 15), 42015u);
    // 424 * 100 + 1 = 42401 is more than 32767; a signed 16-bit result would come out negative.
    EXPECT_EQ(MessageStringId(424, 1), 42401u);  // above int16's range, still the right id
}

struct LoadCase {
    int16_t list, index, max;
    const char* expected;
    const char* why;
};
constexpr LoadCase kLoads[] = {
    {420, 3, 255, "Memory Allocation Failure!", "the out-of-memory message, 26 characters"},
    {420, 5, 255, "Settings not compatible with this version of plug-in.", "the -36 message"},
    {420, 9, 255, "Host Error. Read from bad handle.", "the host-error message"},
    {420, 12, 255, "Only numbers from %d to %d are accepted!", "the range format, untouched"},
    {420, 15, 255, "Sorry, Talmo Effects only supports editing one effect at a time.", "the last of the list"},
    {424, 1, 255, "", "the alert caption is not in the table"},
    {420, 6, 255, "", "a gap in the list"},
    {420, 3, 6, "Memory", "cut to max"},
    {420, 3, 0, "", "max 0"},
};

TEST(LoadIndexedString, LoadsTheTableAndCutsToMax)
{
    for (const LoadCase& c : kLoads) {
        SCOPED_TRACE(c.why);
        PascalString s;
        // A false length of 99 shows that a missing text or a max of 0 really sets the string to
        // empty.
        s.bytes[0] = 99;
        LoadIndexedString(c.list, c.index, &s, c.max);
        EXPECT_EQ(s.Length(), std::strlen(c.expected));
        EXPECT_EQ(Text(s), c.expected);
    }
}

TEST(PascalStrings, LongTextKeeps255ThenReaches254Characters)
{
    const std::string long300(300, 'q');
    PascalString s;
    // Two limits act in turn: max counts characters, so 255 of the 300 stay, while the size 255
    // below includes the terminator, so 254 remain and out[254] is the zero.
    CStrToPascal(long300.c_str(), &s, 255);
    EXPECT_EQ(s.Length(), 255);
    char out[300];
    std::memset(out, 'z', sizeof out);
    PascalToCStr(&s, out, 255);
    EXPECT_EQ(std::strlen(out), 254u);
    EXPECT_EQ(out[255], 'z');  // nothing past the terminator
}

TEST(PascalStrings, ToCStrHandlesTinyBuffers)
{
    const PascalString s = Make("abc");
    char out[4] = {'x', 'x', 'x', 'x'};
    PascalToCStr(&s, out, 0);
    EXPECT_EQ(out[0], 'x');  // size 0 writes nothing
    PascalToCStr(&s, out, -5);
    EXPECT_EQ(out[0], 'x');
    PascalToCStr(&s, out, 1);
    EXPECT_EQ(out[0], '\0');
    // Room for 3 means two characters and the terminator. Size 1 leaves just the terminator, and 0
    // or less must not touch the buffer.
    PascalToCStr(&s, out, 3);
    EXPECT_STREQ(out, "ab");
    PascalToCStr(&s, out, 4);
    EXPECT_STREQ(out, "abc");
}

TEST(PascalStrings, CStrToPascalCutsAtMax)
{
    PascalString s;
    CStrToPascal("abcdef", &s, 3);
    EXPECT_EQ(Text(s), "abc");
    CStrToPascal("", &s, 255);
    EXPECT_EQ(s.Length(), 0);
    CStrToPascal("xy", &s, 0);
    EXPECT_EQ(s.Length(), 0);
}

TEST(PascalStrings, ToCStringKeepsAtMost254Characters)
{
    PascalString s;
    // The source holds the full 255 characters, so the loss of one happens in the conversion to
    // CString.
    CStrToPascal(std::string(255, 'w').c_str(), &s, 255);
    CString text;
    PascalToCString(&s, &text);
    EXPECT_EQ(text.GetLength(), 254);
    const PascalString hello = Make("hello");
    PascalToCString(&hello, &text);
    EXPECT_STREQ(text.GetString(), "hello");
}

TEST(PascalNumbers, IntToPascalWritesDecimal)
{
    PascalString s;
    IntToPascal(-42, &s);
    EXPECT_EQ(Text(s), "-42");
    // The smallest value has no positive counterpart in 32 bits, so simply negating it before
    // writing the digits would overflow.
    IntToPascal(INT32_MIN, &s);
    EXPECT_EQ(Text(s), "-2147483648");
}

struct IntCase {
    const char* text;
    int32_t expected;
    const char* why;
};
// Reading stops at the first character that is not a digit, text without digits gives 0, and a
// number too large is held at the limit instead of wrapping round.
constexpr IntCase kInts[] = {
    {"  17x", 17, "blanks skipped, digits up to the letter"},
    {"-305", -305, "a minus sign"},
    {"+8", 8, "a plus sign"},
    {"x12", 0, "no digits"},
    {"", 0, "empty"},
    {"-", 0, "a sign alone"},
    {"2147483647", INT32_MAX, "the largest"},
    {"-2147483648", INT32_MIN, "the smallest"},
    {"99999999999999999999", INT32_MAX, "too large stays at the largest, no overflow"},
};

TEST(PascalNumbers, PascalToIntReadsLeadingDecimal)
{
    for (const IntCase& c : kInts) {
        SCOPED_TRACE(c.why);
        const PascalString s = Make(c.text);
        // Differs from all expected results, so the cases that give 0 prove that 0 was written.
        int32_t value = 12345;
        PascalToInt(&s, &value);
        EXPECT_EQ(value, c.expected);
    }
    const PascalString s = Make("5");
    PascalToInt(&s, nullptr);  // nothing happens
}

class Alerts : public ::testing::Test {
protected:
    void SetUp() override { FxRecordAlerts(true); }
    void TearDown() override { FxRecordAlerts(false); }
};

TEST_F(Alerts, OutOfMemoryBeepsThenShowsTheStopBoxWithAnEmptyCaption)
{
    AlertOutOfMemory();
    const std::vector<AlertRecord> alerts = FxTakeRecordedAlerts();
    // One alert makes two records, the beep first and then the box.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].kind, AlertRecord::Kind::Beep);
    EXPECT_EQ(alerts[0].type, 0x30u);
    EXPECT_EQ(alerts[1].kind, AlertRecord::Kind::Box);
    EXPECT_EQ(alerts[1].text, "Memory Allocation Failure!");
    EXPECT_EQ(alerts[1].caption, "");
    EXPECT_EQ(alerts[1].type, 0x10u);
}

TEST_F(Alerts, RangeAlertFillsBothPlaceholders)
{
    ShowRangeAlert(0, 100);
    ShowRangeAlert(-5, 2000000);
    const std::vector<AlertRecord> alerts = FxTakeRecordedAlerts();
    ASSERT_EQ(alerts.size(), 4u);
    // Two alerts give four records, with the boxes at 1 and 3. The lower limit fills the first
    // placeholder and the upper limit the second.
    EXPECT_EQ(alerts[1].text, "Only numbers from 0 to 100 are accepted!");
    EXPECT_EQ(alerts[1].type, 0x10u);
    EXPECT_EQ(alerts[3].text, "Only numbers from -5 to 2000000 are accepted!");
}

TEST_F(Alerts, AMissingMessageShowsAnEmptyBox)
{
    // Index 7 has no text in the table, yet the beep and the box still come.
    ShowAlert(7);
    const std::vector<AlertRecord> alerts = FxTakeRecordedAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].text, "");
}

}  // namespace

#include "threads.h"

namespace {

uint32_t AlertFromWorker(void*)
{
    AlertOutOfMemory();
    return 0;
}

TEST(AlertsFromThreads, PixelCodeOnWorkerThreadsMayAlertAtOnce)
{
    FxRecordAlerts(true);
    std::unique_ptr<CWinThread> threads[4];
    for (auto& t : threads)
        t = CWinThread::Begin(&AlertFromWorker, nullptr);
    // All threads must have finished before the records are taken, or some alerts could be
    // missing.
    for (auto& t : threads) {
        ASSERT_TRUE(t);
        t->Join();
    }
    const std::vector<AlertRecord> alerts = FxTakeRecordedAlerts();
    // Switched off before the size check, because a failing ASSERT leaves the test at once.
    FxRecordAlerts(false);
    // Four threads with a beep and a box each make 8 records. Records of different threads may
    // interleave, so the boxes are counted and not looked up by position.
    ASSERT_EQ(alerts.size(), 8u);
    int boxes = 0;
    for (const AlertRecord& a : alerts) {
        if (a.kind == AlertRecord::Kind::Box) {
            ++boxes;
            EXPECT_EQ(a.text, "Memory Allocation Failure!");
        }
    }
    EXPECT_EQ(boxes, 4);
}

}  // namespace
