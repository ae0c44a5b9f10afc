/*
 * Checks that a constructed application object becomes the current one, is initialised once across
 * two start-up calls, and gives way to the previous one when destroyed.
 */
#include "app_object.h"

#include <gtest/gtest.h>

namespace {

class CountingApp : public CWinApp {
public:
    bool InitInstance() override
    {
        ++inits;
        return true;
    }
    int inits = 0;
};

TEST(AppObject, StartUpInitialisesTheCurrentObjectOnce)
{
    CWinApp* before = AfxGetApp();
    {
        CountingApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(app.AppName(), nullptr);
        EXPECT_TRUE(AfxStartUp());
        EXPECT_TRUE(AfxStartUp());
        EXPECT_EQ(app.inits, 1);
    }
    EXPECT_EQ(AfxGetApp(), before);
}

}  // namespace
