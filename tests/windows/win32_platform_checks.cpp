// The Windows side of the platform layer, run under Wine (tests/windows/run_wine_tests.sh). The
// program carries the module's resources, so the loaders read the string table, the bitmaps and
// the dialogs from its own file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitmap_resources.h"
#include "dialog.h"
#include "gdi.h"
#include "global_memory.h"
#include "message_box.h"
#include "settings_registry.h"
#include "string_resources.h"
#include "threads.h"
#include "workers/worker_pool.h"
#include "x87_control.h"

namespace {

// ---- strings --------------------------------------------------------------------------------

TEST(Win32Strings, LoadStringCopiesTheTableEntry)
{
    char buffer[256];
    // The return value counts the copied characters without the terminating zero: 6 + 1 + 10 + 1 +
    // 8 = 26.
    EXPECT_EQ(FxLoadString(42003, buffer, sizeof(buffer)), 26);
    EXPECT_STREQ(buffer, "Memory Allocation Failure!");
    // The entry comes back as stored, with its %d marks still to be filled in by the caller.
    EXPECT_STREQ(FxFindString(42012), "Only numbers from %d to %d are accepted!");
    EXPECT_STREQ(FxFindString(42000), "----- All errors start here -----");
}

TEST(Win32Strings, LoadStringCutsToTheBufferAndTerminates)
{
    // Filled with x and no zero byte, so a load that forgot the terminator would not compare
    // equal. Of the five bytes, four take text and the last takes the zero, which is why the count
    // is 4 and not 26.
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(FxLoadString(42003, buffer, sizeof(buffer)), 4);
    EXPECT_STREQ(buffer, "Memo");
}

TEST(Win32Strings, MissingStringGivesEmptyText)
{
    // The old text shows that a missing entry still writes an empty string and does not just leave
    // the buffer alone.
    char buffer[16] = "stale";
    EXPECT_EQ(FxLoadString(42006, buffer, sizeof(buffer)), 0);  // a gap in list 420
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(FxFindString(42401), nullptr);  // the alert caption: not in the table
    // With a size of 0 there is no room even for the terminator, so nothing is copied although the
    // entry exists.
    EXPECT_EQ(FxLoadString(42003, buffer, 0), 0);
}

// ---- bitmaps --------------------------------------------------------------------------------

TEST(Win32Bitmaps, BannerPicturesComeFromTheResourceSection)
{
    for (const uint16_t id : {uint16_t{5001}, uint16_t{5055}}) {
        const BitmapResource* picture = FxFindBitmapResource(id);
        ASSERT_NE(picture, nullptr) << id;
        EXPECT_EQ(picture->width, 230);
        EXPECT_EQ(picture->height, 20);
        EXPECT_EQ(picture->bitsPerPixel, 8);
        EXPECT_EQ(picture->colourCount, 256u);
    }
    EXPECT_EQ(FxFindBitmapResource(4242), nullptr);
}

TEST(Win32Bitmaps, PackedDibOf32BitsHasTheDocumentedHeader)
{
    std::vector<uint8_t> dib;
    ASSERT_TRUE(FxLoadBitmapResourceAsDib(5055, 32, &dib));
    const uint32_t rowBytes = 230 * 4;
    // The 40-byte header is followed directly by the pixels, with no colour table: 40 + 920 * 20 =
    // 18440 bytes. Rows of 4-byte pixels need no padding.
    ASSERT_EQ(dib.size(), 40u + rowBytes * 20);
    uint32_t size = 0, width = 0, height = 0, image = 0;
    uint16_t bits = 0;
    // Fields are copied out at their BITMAPINFOHEADER offsets: size at 0, width at 4, height at 8,
    // bit count at 14, image size at 20. The positive height means that rows are stored from the
    // bottom up.
    std::memcpy(&size, &dib[0], 4);
    std::memcpy(&width, &dib[4], 4);
    std::memcpy(&height, &dib[8], 4);
    std::memcpy(&bits, &dib[14], 2);
    std::memcpy(&image, &dib[20], 4);
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(width, 230u);
    EXPECT_EQ(height, 20u);
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(image, rowBytes * 20);
    // The top row (stored last) against the 8-bit picture's palette entry of its first pixel.
    const BitmapResource* picture = FxFindBitmapResource(5055);
    // The 8-bit picture is held top-down, so index 0 is the top left pixel. In the DIB the same
    // pixel starts the last row, at 40 + 920 * 19 = 17520.
    const uint8_t index = picture->indices[0];
    const uint8_t* topLeft = &dib[40 + rowBytes * 19];
    // Palette entries are 4 bytes apart, but only the three colour bytes are compared; the fourth
    // is left out.
    EXPECT_EQ(std::memcmp(topLeft, picture->palette + 4 * index, 3), 0);
    // A depth of 16 is refused for a picture that exists, and an unknown id is refused whatever
    // the depth.
    EXPECT_FALSE(FxLoadBitmapResourceAsDib(5055, 16, &dib));
    EXPECT_FALSE(FxLoadBitmapResourceAsDib(4242, 0, &dib));
}

// ---- global memory ----------------------------------------------------------------------------

TEST(Win32GlobalMemory, BlocksAreZeroFilledAndKeepTheirBytesWhenGrown)
{
    // Counts are compared with this starting value, so blocks held elsewhere in the program do not
    // matter.
    const int live = FxGlobalLiveBlocks();
    // Zero filling is not asked for here (no kGmemZeroInit), yet the loop below expects it.
    GlobalHandle block = FxGlobalAlloc(kGmemMoveable, 12);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(FxGlobalLiveBlocks(), live + 1);
    EXPECT_EQ(FxGlobalSize(block), 12u);
    auto* bytes = static_cast<uint8_t*>(FxGlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    bytes[0] = 7;
    bytes[11] = 9;
    // False is the good result here: as with GlobalUnlock, it says that the lock count has come
    // down to zero.
    EXPECT_FALSE(FxGlobalUnlock(block));

    // Growing may move the block, so the returned handle replaces the old one and the bytes are
    // locked again before use. Bytes 0 to 11 must survive, and the added bytes 12 to 4095 must be
    // zero.
    block = FxGlobalReAlloc(block, 4096, kGmemMoveable);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(FxGlobalSize(block), 4096u);
    bytes = static_cast<uint8_t*>(FxGlobalLock(block));
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[11], 9);
    for (int i = 12; i < 4096; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_FALSE(FxGlobalUnlock(block));
    // A null result means the block was freed; on failure GlobalFree hands the handle back.
    EXPECT_EQ(FxGlobalFree(block), nullptr);
    EXPECT_EQ(FxGlobalLiveBlocks(), live);
}

TEST(Win32GlobalMemory, LocksNestAndNullHandlesAreRefused)
{
    GlobalHandle block = FxGlobalAlloc(kGmemMoveable | kGmemZeroInit, 8);
    void* first = FxGlobalLock(block);
    void* second = FxGlobalLock(block);
    EXPECT_EQ(first, second);
    // Two locks are open: the first unlock leaves one and answers true, the second leaves none and
    // answers false.
    EXPECT_TRUE(FxGlobalUnlock(block));
    EXPECT_FALSE(FxGlobalUnlock(block));
    FxGlobalFree(block);
    EXPECT_EQ(FxGlobalLock(nullptr), nullptr);
    EXPECT_EQ(FxGlobalSize(nullptr), 0u);
    EXPECT_EQ(FxGlobalReAlloc(nullptr, 8, kGmemMoveable), nullptr);
}

TEST(Win32GlobalMemory, LockedBlocksCanBeFreed)
{
    const int live = FxGlobalLiveBlocks();
    GlobalHandle block = FxGlobalAlloc(kGmemMoveable, 16);
    ASSERT_NE(FxGlobalLock(block), nullptr);
    // The lock taken above is still open; freeing must succeed all the same and take the block out
    // of the live count.
    EXPECT_EQ(FxGlobalFree(block), nullptr);
    EXPECT_EQ(FxGlobalLiveBlocks(), live);
}

TEST(Win32GlobalMemory, InjectedFailures)
{
    // Counted from this call on, and only that one allocation fails: the first and third succeed,
    // the second gives null.
    FxGlobalFailNthAllocation(2);
    GlobalHandle first = FxGlobalAlloc(kGmemMoveable, 4);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(FxGlobalAlloc(kGmemMoveable, 4), nullptr);
    GlobalHandle third = FxGlobalAlloc(kGmemMoveable, 4);
    EXPECT_NE(third, nullptr);
    // Unlike the allocation failure, this one holds for locks until FxGlobalResetFailures, after
    // which the same handle locks again.
    FxGlobalFailLocks(true);
    EXPECT_EQ(FxGlobalLock(first), nullptr);
    FxGlobalResetFailures();
    EXPECT_NE(FxGlobalLock(first), nullptr);
    FxGlobalUnlock(first);
    FxGlobalFree(first);
    FxGlobalFree(third);
}

// ---- registry -------------------------------------------------------------------------------

constexpr const char kTestKey[] = "Software\\Talmo Platform Checks\\Key";

TEST(Win32Registry, ValuesRoundTripAndReportTheirSize)
{
    RegKey key = nullptr;
    uint32_t disposition = 0;
    // The key is not removed at the end, so a later run may find it already there. The disposition
    // is therefore not checked.
    ASSERT_EQ(FxRegCreateKeyEx(FxHkeyCurrentUser(), kTestKey, kRegOptionNonVolatile, kKeyAllAccess, &key, &disposition),
              kErrorSuccess);
    ASSERT_NE(key, nullptr);
    const uint8_t on[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(FxRegSetValueEx(key, "888", kRegBinary, on, 4), kErrorSuccess);
    EXPECT_EQ(FxRegCloseKey(key), kErrorSuccess);

    // The value is read through a newly opened handle, after the one that wrote it was closed.
    ASSERT_EQ(FxRegOpenKeyEx(FxHkeyCurrentUser(), kTestKey, 0, kKeyRead, &key), kErrorSuccess);
    uint8_t data[8] = {};
    // The size works both ways: it goes in as the buffer's capacity (8) and comes back as the
    // value's length (4). It must be set again before each query.
    uint32_t size = sizeof(data);
    uint32_t type = 0;
    EXPECT_EQ(FxRegQueryValueEx(key, "888", &type, data, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegBinary);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(data, on, 4), 0);

    uint8_t small[2] = {5, 5};
    size = sizeof(small);
    // Two bytes cannot hold the four stored ones. The call fails but still reports 4, so a caller
    // can make a buffer that fits.
    EXPECT_EQ(FxRegQueryValueEx(key, "888", nullptr, small, &size), kErrorMoreData);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small[0], 5);  // no bytes for a buffer that is too small
    EXPECT_EQ(small[1], 5);
    size = 0;
    // Without a data buffer the call is a pure size query and succeeds, even though the size
    // passed in is 0.
    EXPECT_EQ(FxRegQueryValueEx(key, "888", &type, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(size, 4u);
    size = sizeof(data);
    EXPECT_EQ(FxRegQueryValueEx(key, "999", nullptr, data, &size), kErrorFileNotFound);
    FxRegCloseKey(key);
}

TEST(Win32Registry, MissingKeyIsNotFound)
{
    // Starts as a non-null value so that the last check proves the failed open cleared it.
    RegKey key = reinterpret_cast<RegKey>(1);
    EXPECT_EQ(FxRegOpenKeyEx(FxHkeyCurrentUser(), "Software\\Talmo Platform Checks\\Nowhere", 0, kKeyRead, &key),
              kErrorFileNotFound);
    EXPECT_EQ(key, nullptr);
}

// ---- threads --------------------------------------------------------------------------------

TEST(Win32Threads, ProcessorCountAndItsOverride)
{
    EXPECT_GE(GetProcessorCount(), 1);
    SetProcessorCountForTesting(3);
    EXPECT_EQ(GetProcessorCount(), 3);
    // Zero lifts the override and brings back the machine's own count.
    SetProcessorCountForTesting(0);
    EXPECT_GE(GetProcessorCount(), 1);
}

// Records the control word of the thread that runs it. The starting value 0 differs from the
// expected word, so a job that never ran is noticed.
struct ControlWordJob : PoolJob {
    uint16_t seen = 0;
    void Execute() override { seen = GetFpuControlWord(); }
};

TEST(Win32Threads, APoolJobRunsWithItsPostersControlWord)
{
    // Windows starts threads at 53-bit precision (0x027F); the module's calls run at 0x137F.
    SetProcessorCountForTesting(2);
    WorkerPool pool;
    SetProcessorCountForTesting(0);
    const uint16_t own = GetFpuControlWord();
    ControlWordJob job;
    // The module's word is in force only around PostJob and is put back before the wait, so the
    // job must get the word its poster had when posting, not a later one.
    SetFpuControlWord(kModuleFpuControlWord);
    ASSERT_EQ(pool.PostJob(&job), 0);
    SetFpuControlWord(own);
    // Job lives on this stack frame, so the reply has to be in before seen is read and before the
    // test returns.
    pool.WaitReplies(1);
    EXPECT_EQ(job.seen, kModuleFpuControlWord);
}

TEST(Win32Threads, AutomaticResetEventLetsOneWaitThrough)
{
    CEvent event(false, false);
    EXPECT_FALSE(event.Lock(0));
    event.SetEvent();
    EXPECT_TRUE(event.Lock(0));
    EXPECT_FALSE(event.Lock(0));  // cleared by the wait it ended
    // Set from the start and reset by hand: both waits pass, and only ResetEvent makes the next
    // one time out.
    CEvent manual(true, true);
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));
    manual.ResetEvent();
    EXPECT_FALSE(manual.Lock(10));
}

TEST(Win32Threads, MutexMayBeTakenAgainByItsOwner)
{
    CMutex mutex;
    // Both locks come from the same thread, so the second must not block. Each needs its own
    // unlock, and a third unlock is refused.
    EXPECT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Lock(0));
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());  // not held any more
}

TEST(Win32Threads, ThreadRunsAndGivesItsExitCode)
{
    struct Work {
        CEvent done;
        int value = 0;
    } work;
    const int started = FxThreadsStarted();
    auto thread = CWinThread::Begin(
        [](void* p) -> uint32_t {
            auto* w = static_cast<Work*>(p);
            // Written before the event is set, so whoever the event wakes finds the value in
            // place.
            w->value = 42;
            w->done.SetEvent();
            return 7;
        },
        &work);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(work.done.Lock(10000));
    // Work belongs to this stack frame, so the thread must have ended before the test returns. A
    // second Join gives the same exit code again.
    EXPECT_EQ(thread->Join(), 7u);
    EXPECT_EQ(thread->Join(), 7u);
    EXPECT_EQ(work.value, 42);
    EXPECT_EQ(FxThreadsStarted(), started + 1);

    // The next start fails, and Begin then answers null instead of an object without a thread.
    FxThreadFailNthStart(1);
    EXPECT_EQ(CWinThread::Begin([](void*) -> uint32_t { return 0; }, nullptr), nullptr);
}

// ---- device contexts --------------------------------------------------------------------------

TEST(Win32Gdi, FillsLeaveOutTheRightColumnAndBottomRow)
{
    HWND window = CreateSurfaceWindow(8, 6);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    RECT rect;
    // Covers x from 1 to 3 and y from 1 to 2. Pixel (3, 2) is the last one filled; (4, 2) and (3,
    // 3) lie on the excluded edges and keep the white background.
    rect.left = 1, rect.top = 1, rect.right = 4, rect.bottom = 3;
    EXPECT_NE(FillRect(dc, &rect, brush), 0);
    const SurfacePixels pixels = ReadSurface(window);
    ASSERT_EQ(pixels.width, 8);
    ASSERT_EQ(pixels.height, 6);
    EXPECT_EQ(pixels.At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(pixels.At(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(pixels.At(3, 2), RGB(10, 20, 30));
    EXPECT_EQ(pixels.At(4, 2), RGB(255, 255, 255));
    EXPECT_EQ(pixels.At(3, 3), RGB(255, 255, 255));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_TRUE(DestroySurfaceWindow(window));
}

TEST(Win32Gdi, BannerBitmapBlitsItsPalettePixels)
{
    const int live = GdiLiveObjectCount(0);
    HBITMAP bitmap = LoadBitmapResource(5001);
    ASSERT_NE(bitmap, nullptr);
    // An absolute count, so no test that ran earlier in the program may leave a bitmap alive.
    EXPECT_EQ(GdiLiveObjectCount(OBJ_BITMAP), 1);
    BITMAP description;
    ASSERT_NE(GetObjectA(bitmap, sizeof(description), &description), 0);
    EXPECT_EQ(description.bmWidth, 230);
    EXPECT_EQ(description.bmHeight, 20);

    HWND window = CreateSurfaceWindow(230, 20);
    HDC target = GetDC(window);
    HDC memory = CreateCompatibleDC(target);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    EXPECT_TRUE(BitBlt(target, 0, 0, 230, 20, memory, 0, 0, SRCCOPY));
    // GDI objects must not be deleted while selected into a device context, so the old bitmap goes
    // back in before the context and the banner bitmap are deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
    const SurfacePixels pixels = ReadSurface(window);
    const BitmapResource* picture = FxFindBitmapResource(5001);
    // Both extreme corners and one inner pixel: (115, 10) reads index 10 * 230 + 115 = 2415, and
    // (229, 19) reads 4599, the last of 4600.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{115, 10}, std::pair{229, 19}}) {
        const uint8_t* entry = picture->palette + 4 * picture->indices[y * 230 + x];
        // Palette entries store blue, green, red, while RGB takes red first, hence the reversed
        // order.
        EXPECT_EQ(pixels.At(x, y), RGB(entry[2], entry[1], entry[0])) << x << ", " << y;
    }
    ReleaseDC(window, target);
    DestroySurfaceWindow(window);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(GdiLiveObjectCount(0), live);
    EXPECT_EQ(LoadBitmapResource(4242), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(Win32Gdi, InjectedCreationFailures)
{
    // The number is how many pens still succeed before the failure: the first is made, the second
    // is not. FxGlobalFailNthAllocation differs, as it names the failing call itself.
    GdiFailCreations(OBJ_PEN, 1);
    HPEN first = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(CreatePen(PS_SOLID, 1, RGB(1, 2, 3)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));  // other kinds are not affected
    EXPECT_NE(brush, nullptr);
    GdiResetFailures();
    HPEN again = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    EXPECT_NE(again, nullptr);
    DeleteObject(first);
    DeleteObject(again);
    DeleteObject(brush);
}

// ---- dialogs --------------------------------------------------------------------------------

class OptionsLikeDialog : public CDialog {
public:
    OptionsLikeDialog() : CDialog(200) {}
    CString about = "About text";
    // The two boxes start out opposite to the answers in the exchange test, so a transfer missing
    // in either direction shows.
    int32_t multiprocessing = 1;
    int32_t mmx = 0;

protected:
    // One body serves both directions: members fill the controls when the dialog opens, and the
    // controls' values come back into the members on OK.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 100, about);
        DDX_Check(dx, 101, multiprocessing);
        DDX_Check(dx, 102, mmx);
    }
};

TEST(Win32Dialog, TemplateControlsExchangeTheirData)
{
    DialogAnswer answer;
    answer.checks[101] = 0;
    answer.checks[102] = 1;
    // Answers are filed under the template's id and must be in place before DoModal, which takes
    // them instead of waiting for a user. They are cleared afterwards so that no later dialog gets
    // them.
    FxSetDialogAnswer(200, answer);
    OptionsLikeDialog dialog;
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    FxClearDialogAnswers();
    EXPECT_EQ(dialog.multiprocessing, 0);
    EXPECT_EQ(dialog.mmx, 1);
    const DialogShown shown = FxLastDialogShown();
    EXPECT_EQ(shown.templateId, 200);
    EXPECT_EQ(shown.caption, "Talmo AE Options");
    // This text comes from the dialog's member, while the label of control 101 comes from the
    // template.
    EXPECT_EQ(shown.texts.at(100), "About text");
    EXPECT_EQ(shown.texts.at(101), "Enable Multiprocessing");
    // The record holds the boxes as first shown, 1 and 0, before the answer turned the members
    // into 0 and 1.
    EXPECT_EQ(shown.checks.at(101), 1);
    EXPECT_EQ(shown.checks.at(102), 0);
}

TEST(Win32Dialog, CancelKeepsTheMembers)
{
    DialogAnswer answer;
    answer.checks[101] = 0;
    // The answer also unticks box 101, but cancelling skips the transfer back, so the member keeps
    // its 1.
    answer.cancel = true;
    FxSetDialogAnswer(200, answer);
    OptionsLikeDialog dialog;
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    FxClearDialogAnswers();
    EXPECT_EQ(dialog.multiprocessing, 1);
}

TEST(Win32Dialog, MissingTemplateGivesMinusOne)
{
    CDialog dialog(4242);
    // Differs from both kIdOk and kIdCancel, so a caller can tell a dialog that never opened from
    // one the user closed.
    EXPECT_EQ(dialog.DoModal(), -1);
}

// ---- alerts ---------------------------------------------------------------------------------

TEST(Win32Alerts, RecordedInsteadOfShown)
{
    // While recording is on, the box answers kIdOk at once instead of waiting for a user.
    FxRecordAlerts(true);
    FxMessageBeep(kMbIconExclamation);
    EXPECT_EQ(FxMessageBox("Memory Allocation Failure!", "", kMbOk | kMbIconStop), kIdOk);
    const std::vector<AlertRecord> alerts = FxTakeRecordedAlerts();
    FxRecordAlerts(false);
    // Stops the test here on a wrong count, since the checks below index both records. They stand
    // in the order of the calls.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].kind, AlertRecord::Kind::Beep);
    EXPECT_EQ(alerts[0].type, kMbIconExclamation);
    EXPECT_EQ(alerts[1].kind, AlertRecord::Kind::Box);
    EXPECT_EQ(alerts[1].text, "Memory Allocation Failure!");
    EXPECT_EQ(alerts[1].type, kMbOk | kMbIconStop);
}

}  // namespace
