/*
 * Runs modal dialogs without a user: a test may register an answer for a template id, then calls
 * DoModal and looks at the result and the members. DoDataExchange ties members to control ids in
 * both directions, and the values come back into the members only on OK. The answers outlive a
 * dialog object, so the fixture clears them after each test.
 */
#include "dialog.h"

#include <gtest/gtest.h>

#include "message_box.h"

namespace {

// A dialog over the module's template 200: a text (100) and two check boxes (101, 102).
class TwoBoxDialog : public CDialog {
public:
    TwoBoxDialog() : CDialog(200) {}
    CString text = "shown text";
    int32_t first = 1;
    int32_t second = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 100, text);
        DDX_Check(dx, 101, first);
        DDX_Check(dx, 102, second);
    }
};

class Dialogs : public ::testing::Test {
protected:
    void TearDown() override { FxClearDialogAnswers(); }
};

TEST_F(Dialogs, WithoutAnAnswerTheDialogIsCancelledAndMembersStay)
{
    TwoBoxDialog d;
    d.first = 1;
    EXPECT_EQ(d.DoModal(), kIdCancel);
    EXPECT_EQ(d.first, 1);
    const DialogShown shown = FxLastDialogShown();
    EXPECT_EQ(shown.templateId, 200);
    EXPECT_EQ(shown.caption, "Talmo AE Options");
    EXPECT_EQ(shown.texts.at(100), "shown text");
    EXPECT_EQ(shown.checks.at(101), 1);
    EXPECT_EQ(shown.checks.at(102), 0);
    EXPECT_EQ(shown.result, kIdCancel);
}

TEST_F(Dialogs, OkSavesTheAnsweredBoxesAndKeepsTheOthers)
{
    // The pairs are control id and tick state, and the last field asks for a cancel; box 101 is
    // not listed, so it stays as the member set it.
    FxSetDialogAnswer(200, DialogAnswer{{{102, 1}}, false});
    TwoBoxDialog d;
    d.first = 7;  // non-zero ticks the box; saving gives 1
    EXPECT_EQ(d.DoModal(), kIdOk);
    EXPECT_EQ(d.first, 1);
    EXPECT_EQ(d.second, 1);
    EXPECT_STREQ(d.text.GetString(), "shown text");
}

TEST_F(Dialogs, CancelLeavesMembersWhateverTheBoxesShow)
{
    FxSetDialogAnswer(200, DialogAnswer{{{101, 0}, {102, 1}}, true});
    TwoBoxDialog d;
    EXPECT_EQ(d.DoModal(), kIdCancel);
    EXPECT_EQ(d.first, 1);
    EXPECT_EQ(d.second, 0);
}

TEST_F(Dialogs, MissingTemplateFails)
{
    // -1 sets a dialog that could not be shown apart from both kIdOk and kIdCancel.
    CDialog d(4242);
    EXPECT_EQ(d.DoModal(), -1);
}

}  // namespace
