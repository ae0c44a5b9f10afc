/*
 * Checks that the x87 control word reads back as written, or as 0 where there is no such unit.
 */
#include "x87_control.h"

#include <gtest/gtest.h>

namespace {

TEST(X87ControlWord, SetsTheModuleWordWhereThereIsAnX87Unit)
{
    if (!HasX87Unit()) {
        SetFpuControlWord(kModuleFpuControlWord);  // does nothing
        EXPECT_EQ(GetFpuControlWord(), 0);
        return;
    }
    const uint16_t saved = GetFpuControlWord();
    SetFpuControlWord(0x027F);  // 53-bit precision
    EXPECT_EQ(GetFpuControlWord(), 0x027F);
    SetFpuControlWord(kModuleFpuControlWord);
    EXPECT_EQ(GetFpuControlWord(), 0x137F);
    // The control word belongs to the thread, so later tests would inherit it.
    SetFpuControlWord(saved);
}

}  // namespace
