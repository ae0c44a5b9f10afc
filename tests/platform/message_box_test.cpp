/*
 * Checks the two ways an alert can go: into a list while recording is on, or to standard error
 * while it is off. The switch is shared by the whole program, so each test sets it before raising
 * an alert instead of relying on test order.
 */
#include "message_box.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, RecordedAlertsComeInOrderAndAreTakenOnce)
{
    FxRecordAlerts(true);
    FxMessageBeep(kMbIconExclamation);
    EXPECT_EQ(FxMessageBox("text", "caption", kMbIconStop), kIdOk);
    std::vector<AlertRecord> alerts = FxTakeRecordedAlerts();
    // An assertion that stops the test, because the lines below index both entries and would read
    // past a shorter list.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].kind, AlertRecord::Kind::Beep);
    EXPECT_EQ(alerts[0].type, 0x30u);
    EXPECT_EQ(alerts[1].kind, AlertRecord::Kind::Box);
    EXPECT_EQ(alerts[1].text, "text");
    EXPECT_EQ(alerts[1].caption, "caption");
    EXPECT_EQ(alerts[1].type, 0x10u);
    // The take above emptied the list.
    EXPECT_TRUE(FxTakeRecordedAlerts().empty());
    FxRecordAlerts(false);
}

TEST(MessageBox, WithoutRecordingAnAlertIsOneLineOnStandardError)
{
    FxRecordAlerts(false);
    ::testing::internal::CaptureStderr();
    FxMessageBox("Memory Allocation Failure!", "Talmo Shimmerbar", kMbIconStop);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "alert: Talmo Shimmerbar: Memory Allocation Failure!\n");
    // A caption that could not be loaded is left out, for an empty one and for none.
    for (const char* caption : {"", static_cast<const char*>(nullptr)}) {
        ::testing::internal::CaptureStderr();
        FxMessageBox("Memory Allocation Failure!", caption, kMbIconStop);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "alert: Memory Allocation Failure!\n");
    }
}

}  // namespace
