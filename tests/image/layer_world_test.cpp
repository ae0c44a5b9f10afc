/*
 * Checks how LayerWorld borrows pixels from a host and gives them back, using a fake host whose
 * callbacks count their calls and can be told to fail. TestEffect passes the fake's input and
 * output records to LayerWorld, whose requests then arrive at the static callbacks. A layer is
 * viewed in place, viewed through a private buffer the host fills, or refused. Many tests open an
 * inner scope around the LayerWorld, because check-in and disposal happen in its destructor and
 * the counters can be read only after it.
 */
#include "image/layer_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "host/effect_base.h"

namespace {

// A host that hands out one layer and counts what the module asks of it. The effect reference
// points at the fake, so the plain callbacks find it.
struct FakeHost
{
    // The constructor stores the addresses of utils and of the fake itself in this record, so a
    // FakeHost must stay where it was built; a copy would still point at the first one.
    HostInData in{};
    HostUtilCallbacks utils{};
    HostOutData out{};
    // Zeroed, so until SetLayer is called a checkout succeeds with a null pixel pointer, which
    // stands for no layer.
    HostWorld layer{};
    std::vector<uint8_t> layerPixels;
    // Buffers stay here until the fake is destroyed, even after Dispose.
    std::list<std::vector<uint8_t>> buffers;  // private buffers made by new_world

    // A nonzero value is what the matching callback returns. The call is still counted, but the
    // callback then leaves its output untouched.
    int32_t checkoutResult = 0, newWorldResult = 0, copyResult = 0;
    int checkouts = 0, checkins = 0, newWorlds = 0, copies = 0, disposes = 0;
    int32_t lastIndex = -1, lastTime = 0, lastStep = 0;
    uint32_t lastScale = 0;
    int32_t newWidth = 0, newHeight = 0;
    uint8_t* disposedData = nullptr;

    FakeHost()
    {
        in.checkout_param = &Checkout;
        in.checkin_param = &Checkin;
        in.utils = &utils;
        in.effect_ref = this;
        // Time, step and scale all differ, so arguments passed in the wrong order would be
        // noticed.
        in.current_time = 300;
        in.time_step = 10;
        in.time_scale = 30;
        utils.new_world = &NewWorld;
        utils.copy = &Copy;
        utils.dispose_world = &Dispose;
    }
    // A top-down layer of width x height, pixel (y, x) = (255, y, x, 5).
    void SetLayer(int32_t width, int32_t height, int32_t rowbytes = 0)
    {
        // Zero means packed rows of 4 bytes a pixel. A larger value adds padding, which stays 0.
        if (rowbytes == 0) rowbytes = 4 * width;
        layerPixels.assign(size_t(rowbytes) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Coordinates are stored modulo 256, so pixels of very large layers are not
                // unique.
                const ArgbPixel p(255, uint8_t(y), uint8_t(x), 5);
                std::memcpy(layerPixels.data() + size_t(y) * rowbytes + 4 * x, &p, 4);
            }
        layer = HostWorld{};
        layer.data = reinterpret_cast<ArgbPixel*>(layerPixels.data());
        layer.rowbytes = rowbytes;
        layer.width = width;
        layer.height = height;
    }
    std::string Message() const { return out.return_msg; }

    static FakeHost& Of(HostEffectRef ref) { return *static_cast<FakeHost*>(ref); }
    static int32_t FX_HOST_CALL Checkout(HostEffectRef ref, int32_t index, int32_t time, int32_t step,
                                         uint32_t scale, HostParamDef* def)
    {
        FakeHost& h = Of(ref);
        ++h.checkouts;
        h.lastIndex = index;
        h.lastTime = time;
        h.lastStep = step;
        h.lastScale = scale;
        if (h.checkoutResult != 0) return h.checkoutResult;
        // Copies the description, not the pixels: the caller sees layerPixels itself, which lets
        // tests compare addresses.
        def->u.ld = h.layer;
        return 0;
    }
    static int32_t FX_HOST_CALL Checkin(HostEffectRef ref, HostParamDef*)
    {
        ++Of(ref).checkins;
        return 0;
    }
    static int32_t FX_HOST_CALL NewWorld(HostEffectRef ref, int32_t width, int32_t height, int32_t,
                                         HostWorld* world)
    {
        FakeHost& h = Of(ref);
        ++h.newWorlds;
        h.newWidth = width;
        h.newHeight = height;
        if (h.newWorldResult != 0) return h.newWorldResult;
        h.buffers.emplace_back(size_t(width) * height * 4, 0);
        *world = HostWorld{};
        world->data = reinterpret_cast<ArgbPixel*>(h.buffers.back().data());
        world->rowbytes = 4 * width;
        world->width = width;
        world->height = height;
        return 0;
    }
    // Nearest-pixel copy of the whole source onto the whole destination.
    static int32_t FX_HOST_CALL Copy(HostEffectRef ref, HostWorld* src, HostWorld* dst, HostRect*, HostRect*)
    {
        FakeHost& h = Of(ref);
        ++h.copies;
        if (h.copyResult != 0) return h.copyResult;
        for (int y = 0; y < dst->height; ++y)
            for (int x = 0; x < dst->width; ++x) {
                // Integer division rounds down. From 8 x 6 to 4 x 3, destination (1, 1) takes
                // source row 1 * 6 / 3 = 2 and column 1 * 8 / 4 = 2. Both rectangles are ignored.
                const int sy = y * src->height / dst->height, sx = x * src->width / dst->width;
                std::memcpy(reinterpret_cast<uint8_t*>(dst->data) + y * dst->rowbytes + 4 * x,
                            reinterpret_cast<uint8_t*>(src->data) + sy * src->rowbytes + 4 * sx, 4);
            }
        return 0;
    }
    static int32_t FX_HOST_CALL Dispose(HostEffectRef ref, HostWorld* world)
    {
        ++Of(ref).disposes;
        // Records the address without freeing the memory, so a test can check that the right
        // buffer was handed back.
        Of(ref).disposedData = reinterpret_cast<uint8_t*>(world->data);
        return 0;
    }
};

// The least an effect needs to carry the host's records; the overrides return empty or zero
// answers. It keeps pointers into the fake, which must outlive it.
class TestEffect : public EffectBase
{
  public:
    explicit TestEffect(FakeHost& host)
    {
        inData = &host.in;
        outData = &host.out;
    }
    int16_t GetAboutText(char buffer[256]) override
    {
        buffer[0] = 0;
        return 0;
    }
    uint32_t GetVersion() override { return 0; }
    uint32_t GetOutFlags() override { return 0; }
    int16_t GetParamCount() override { return 0; }
    void CreateParams() override {}
};

struct LayerWorldTest : ::testing::Test
{
    // Declared before effect, which takes its address, and so destroyed after it. Each test gets a
    // new pair with counters at 0.
    FakeHost host;
    TestEffect effect{host};
};

}  // namespace

TEST_F(LayerWorldTest, LayerOfTheRequestedSizeIsViewedInPlaceAndCheckedInOnce)
{
    host.SetLayer(4, 3);
    {
        // LayerWorld takes height before width, SetLayer width before height: both mean 4 wide and
        // 3 high here.
        LayerWorld layer(&effect, 20, 3, 4);
        EXPECT_EQ(host.checkouts, 1);
        EXPECT_EQ(host.lastIndex, 20);
        EXPECT_EQ(host.lastTime, 300);
        EXPECT_EQ(host.lastStep, 10);
        EXPECT_EQ(host.lastScale, 30u);
        EXPECT_EQ(layer.checkedOut, 1);
        EXPECT_EQ(layer.world.pixels, host.layerPixels.data());
        EXPECT_EQ(layer.world.width, 4);
        EXPECT_EQ(layer.world.height, 3);
        EXPECT_EQ(layer.world.owns, 0);
        EXPECT_EQ(host.newWorlds, 0);
        EXPECT_EQ(RowAt(layer.world, 2)[3], ArgbPixel(255, 2, 3, 5));
        // The layer stays checked out as long as the view exists, since the view points into the
        // host's memory.
        EXPECT_EQ(host.checkins, 0);
    }
    EXPECT_EQ(host.checkins, 1);
    EXPECT_EQ(host.disposes, 0);
}

TEST_F(LayerWorldTest, ZeroRequestTakesTheLayerAtItsOwnSize)
{
    host.SetLayer(6, 2);
    // Pairs of height and width. One zero is enough to drop the whole request, so the 3 and the 5
    // have no effect.
    for (auto [h, w] : {std::pair<int16_t, int16_t>{0, 3}, {5, 0}, {0, 0}}) {
        LayerWorld layer(&effect, 27, h, w);
        EXPECT_EQ(layer.world.pixels, host.layerPixels.data());
        EXPECT_EQ(layer.world.width, 6);
        EXPECT_EQ(layer.world.height, 2);
    }
    EXPECT_EQ(host.newWorlds, 0);
    // One check-in for each pass of the loop, as the LayerWorld leaves scope.
    EXPECT_EQ(host.checkins, 3);
}

TEST_F(LayerWorldTest, LayerWithoutPixelsIsAbsentButStillCheckedIn)
{
    // A layer parameter set to no layer: the checkout succeeds with a null pixel pointer.
    {
        LayerWorld layer(&effect, 27, 3, 4);
        EXPECT_EQ(layer.checkedOut, 0);
        EXPECT_EQ(layer.world.pixels, nullptr);
        // Two separate facts: checkedOut says there are pixels to use, mustCheckIn says the host
        // is owed a check-in.
        EXPECT_EQ(layer.mustCheckIn, 1);
        EXPECT_EQ(layer.MakeTQXWorld(27, 3, 4), kLayerErrBadLayer);  // the checkout is still held
        EXPECT_EQ(host.checkouts, 1);
    }
    EXPECT_EQ(host.checkins, 1);
}

TEST_F(LayerWorldTest, LayerOfAnotherSizeIsCopiedIntoAPrivateBufferDisposedOfLater)
{
    host.SetLayer(8, 6);
    uint8_t* privatePixels = nullptr;
    {
        LayerWorld layer(&effect, 20, 3, 4);
        EXPECT_EQ(layer.checkedOut, 1);
        EXPECT_EQ(layer.makePrivateCopy, 1);
        EXPECT_EQ(layer.ownsPrivateWorld, 1);
        EXPECT_EQ(host.newWorlds, 1);
        EXPECT_EQ(host.newWidth, 4);
        EXPECT_EQ(host.newHeight, 3);
        EXPECT_EQ(host.copies, 1);
        // Saved now because the LayerWorld is gone when the disposed address is compared.
        privatePixels = reinterpret_cast<uint8_t*>(layer.privateWorld.data);
        EXPECT_EQ(layer.world.pixels, privatePixels);
        EXPECT_EQ(layer.world.width, 4);
        EXPECT_EQ(layer.world.height, 3);
        EXPECT_EQ(RowAt(layer.world, 1)[1], ArgbPixel(255, 2, 2, 5));  // the host's halving copy
    }
    EXPECT_EQ(host.disposes, 1);
    EXPECT_EQ(host.disposedData, privatePixels);
    EXPECT_EQ(host.checkins, 1);
}

TEST_F(LayerWorldTest, SecondCheckoutShowsTheMessageWithoutCallingTheHost)
{
    host.SetLayer(4, 3);
    LayerWorld layer(&effect, 20, 3, 4);
    // The result is 516, and the host's count stays at 1, so the refusal comes before any host
    // call.
    EXPECT_EQ(layer.MakeTQXWorld(20, 3, 4), 516);
    EXPECT_EQ(host.checkouts, 1);
    EXPECT_EQ(host.Message(), "MakeTQXWorld: Doubly Checked out layer");
    EXPECT_NE(host.out.out_flags & kOutFlagDisplayMessage, 0u);
    EXPECT_EQ(layer.world.pixels, host.layerPixels.data());  // the first checkout stands
}

TEST_F(LayerWorldTest, HostFailuresAreReturnedAndEverySuccessfulCheckoutIsReturned)
{
    struct Case
    {
        int32_t checkout, newWorld, copy, expected;
        int checkins, disposes;
        uint8_t checkedOut;
        const char* why;
    };
    // Checkout and copy errors pass through unchanged (-36 and 9), while a failed buffer request
    // is reported as 512 whatever the host returned (7 here).
    const Case cases[] = {
        {-36, 0, 0, -36, 0, 0, 0, "checkout error: nothing held"},
        {0, 7, 0, 512, 1, 0, 1, "no private buffer: present, empty view, checked in"},
        {0, 0, 9, 9, 1, 1, 1, "copy error: buffer disposed of, checked in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fake of its own for each case keeps the counters from adding up across cases.
        FakeHost h;
        TestEffect e(h);
        h.SetLayer(8, 8);
        h.checkoutResult = c.checkout;
        h.newWorldResult = c.newWorld;
        h.copyResult = c.copy;
        {
            // Made empty (no buffer), so the checkout's own result can be read.
            LayerWorld layer(&e, static_cast<HostWorld*>(nullptr), 0);
            EXPECT_EQ(layer.MakeTQXWorld(20, 4, 4), c.expected);
            EXPECT_EQ(layer.checkedOut, c.checkedOut);
            // Holds even where checkedOut is 1, so code that draws has to look at the pixel
            // pointer and not at that flag alone.
            EXPECT_EQ(layer.world.pixels, nullptr);
            EXPECT_EQ(h.checkins, 0);
        }
        EXPECT_EQ(h.checkins, c.checkins);
        EXPECT_EQ(h.disposes, c.disposes);
    }
}

TEST_F(LayerWorldTest, LayerBeyondSixteenBitRowStepsIsRefusedWithAMessage)
{
    struct Case
    {
        int32_t width, height, rowbytes;
        const char* why;
    };
    // 8192 pixels of 4 bytes make 32768, one more than a signed 16-bit step can hold; 8191 make
    // 32764. The second layer is narrow but has the same step through padding, and the third
    // exceeds the limit in rows.
    const Case cases[] = {
        {8192, 2, 0, "wider than 8191 pixels"},
        {100, 2, 32768, "padded rows of 32768 bytes"},
        {100, 40000, 0, "taller than 32767 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FakeHost h;
        TestEffect e(h);
        h.SetLayer(c.width, c.height, c.rowbytes);
        {
            // Zero sizes ask for the layer as it is, so no smaller host copy can stand in for it.
            LayerWorld layer(&e, 20, 0, 0);
            EXPECT_EQ(layer.status, kLayerErrBadLayer) << "the refusal is kept for the render";
            EXPECT_EQ(layer.world.pixels, nullptr);
            EXPECT_EQ(layer.checkedOut, 1);
            EXPECT_EQ(h.Message(), kLayerTooLargeMessage);
            EXPECT_NE(h.out.out_flags & kOutFlagDisplayMessage, 0u);
        }
        // The refusal comes after a successful checkout, so the layer still has to be returned.
        EXPECT_EQ(h.checkins, 1);
    }
    // Asked for at a size that fits, the same wide layer reaches the render through the host's copy.
    host.SetLayer(8192, 2);
    // The private buffer has rows of 16 x 4 = 64 bytes, so the limit applies to the world that is
    // viewed, not to the source layer.
    LayerWorld layer(&effect, 20, 2, 16);
    EXPECT_EQ(layer.status, 0);
    EXPECT_NE(layer.world.pixels, nullptr);
    EXPECT_EQ(layer.world.width, 16);
}

TEST_F(LayerWorldTest, HostBufferWrappedInPlaceWritesTheHostsPixels)
{
    host.SetLayer(3, 2);
    {
        LayerWorld out(&effect, &host.layer, 0);
        ASSERT_EQ(out.world.pixels, host.layerPixels.data());
        out.world.FillRect(Rect{1, 2, 2, 3}, WhitePixel);
        ArgbPixel p;
        // Row 1 starts at byte 12 (3 pixels of 4 bytes) and column 2 lies 8 further, which is the
        // single pixel the rectangle covers.
        std::memcpy(static_cast<void*>(&p), host.layerPixels.data() + 12 + 8, 4);
        EXPECT_EQ(p, WhitePixel);
        EXPECT_EQ(out.WrapHostWorld(nullptr), kLayerErrBadLayer);
    }
    EXPECT_EQ(host.checkins, 0);  // nothing was checked out
    HostWorld empty{};
    LayerWorld none(&effect, &empty, 0);
    // The constructor has no return value, so the refusal is read from status; calling
    // WrapHostWorld directly returns the same code.
    EXPECT_EQ(none.status, kLayerErrBadLayer);
    EXPECT_EQ(none.world.pixels, nullptr);
    EXPECT_EQ(none.WrapHostWorld(&empty), kLayerErrBadLayer);
}

TEST_F(LayerWorldTest, HostBufferWithCopyIsViewedThroughAPrivateBuffer)
{
    host.SetLayer(3, 2);
    {
        LayerWorld copy(&effect, &host.layer, 1);
        EXPECT_EQ(host.newWorlds, 1);
        EXPECT_NE(copy.world.pixels, host.layerPixels.data());
        // Source and buffer have the same size, so the host's copy is pixel for pixel.
        EXPECT_EQ(RowAt(copy.world, 1)[2], ArgbPixel(255, 1, 2, 5));
    }
    EXPECT_EQ(host.disposes, 1);
    LayerWorld other(&effect, &host.layer, 2);  // only 1 asks for a copy
    EXPECT_EQ(other.makePrivateCopy, 0);
}

TEST_F(LayerWorldTest, NegativeHostRowBytesAreViewedAsBottomUpStorage)
{
    host.SetLayer(2, 3);
    // The same picture with its first (top) row last in memory and a negative step.
    std::vector<uint8_t> flipped(host.layerPixels.size());
    // Picture row 0 goes to byte 16, row 1 to byte 8 and row 2 to byte 0.
    for (int y = 0; y < 3; ++y) std::memcpy(flipped.data() + (2 - y) * 8, host.layerPixels.data() + y * 8, 8);
    HostWorld w{};
    // The host's pointer names the top row, here the last in memory, and the step of -8 leads back
    // to the start of the block.
    w.data = reinterpret_cast<ArgbPixel*>(flipped.data() + 2 * 8);
    w.rowbytes = -8;
    w.width = 2;
    w.height = 3;
    LayerWorld view(&effect, &w, 0);
    EXPECT_EQ(view.world.bottomUp, 1);
    EXPECT_EQ(view.world.rowBytes, 8);
    // The view keeps the lowest address and a positive step: 16 - 2 x 8 = 0, the start of flipped.
    // The bottomUp flag carries the direction, and RowAt still counts from the top.
    EXPECT_EQ(view.world.pixels, flipped.data());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(RowAt(view.world, y)[x], ArgbPixel(255, uint8_t(y), uint8_t(x), 5));
}
