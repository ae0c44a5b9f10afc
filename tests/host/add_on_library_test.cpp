// The add-on library facility: a library beside the host program named by a string resource.
#include <gtest/gtest.h>

#include "host/host_services.h"

TEST(AddOnLibrary, NameMissingFromTheStringTableLoadsNothing)
{
    EXPECT_EQ(LoadAddOnLibrary(1), nullptr);
    EXPECT_EQ(GetAddOnProc(1), nullptr);
}

TEST(AddOnLibrary, NamedLibraryThatIsNotThereLoadsNothing)
{
    // 42003 exists ("Memory Allocation Failure!") but names no file beside the program.
    EXPECT_EQ(LoadAddOnLibrary(static_cast<int16_t>(42003)), nullptr);
    EXPECT_EQ(GetAddOnProc(static_cast<int16_t>(42003)), nullptr) << "no library is held";
    FreeAddOnLibrary();  // nothing held: nothing to release
    EXPECT_EQ(GetAddOnProc(static_cast<int16_t>(42003)), nullptr);
}
