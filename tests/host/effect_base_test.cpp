// The effect base driven through the host interface: the stand-in host of fxhost calls the
// framework's entry body in this program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effect/band_light_effect.h"
#include "global_memory.h"
#include "host/effect_base.h"
#include "host/host_services.h"
#include "memory_exception.h"
#include "module_host.h"
#include "params/param_base.h"
#include "threads.h"

namespace {

// Hands all six arguments on unchanged and returns the framework's own result, so a test that goes
// through Call() exercises the real command body and sees its error code.
int32_t FX_HOST_CALL Entry(int32_t command, HostInData* in, HostOutData* out, HostParamDef** list,
                           HostWorld* output, void* extra)
{
    return RunEffectCommand(command, in, out, list, output, extra);
}

// Each test gets its own empty settings store.
class EffectBaseTest : public ::testing::Test {
protected:
    // Runs before each test, on a fixture object that gtest has just built. The settings path has
    // to be in the environment before the first command reads a setting.
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart, the test name keeps
        // the tests of one program apart.
        settingsPath_ = ::testing::TempDir() + "effect_base_settings_" + std::to_string(getpid()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A file left by an earlier process with the same id would break the tests that expect
        // missing settings to read as on.
        std::remove(settingsPath_.c_str());
        // The last argument, 1, overwrites the path that the previous test left in the
        // environment.
        setenv("FX_SETTINGS_FILE", settingsPath_.c_str(), 1);
        host_.UseEntryPoint(Entry);
    }
    // gtest also runs this after a failed ASSERT, so a test may stop half way and still have its
    // global data released and its settings file removed.
    void TearDown() override
    {
        if (host_.globalData != nullptr)
            host_.Call(HostCommand::GlobalSetdown);
        // The armed failures belong to the whole process, not to the fixture. One that its test
        // never reached would otherwise hit an allocation of a later test.
        FxAllocResetFailures();
        FxGlobalResetFailures();
        std::remove(settingsPath_.c_str());
    }

    std::string settingsPath_;
    ModuleHost host_;
};

TEST_F(EffectBaseTest, CommandsWithoutHandlerDoNothingButRecordTheHost)
{
    for (const int32_t command : {2, 7, 17, 40}) {
        // Cleared in each round; otherwise the id recorded for the previous command would satisfy
        // the check below even if this command recorded nothing.
        SetHostApplicationId(0);
        host_.in.appl_id = 0x41424344;
        EXPECT_EQ(host_.Call(static_cast<HostCommand>(command)), 0) << command;
        EXPECT_EQ(GetHostApplicationId(), 0x41424344) << command;
        EXPECT_STREQ(GetEffectTitle(kEffectTitleSelf), "Talmo Shimmerbar");
        EXPECT_STREQ(GetEffectTitle(kEffectTitleSelectrix), "Selectrix");
        EXPECT_EQ(host_.out.out_flags, 0u);
        EXPECT_EQ(host_.params.size(), 1u) << "no parameter was added";
    }
}

// One row of the down-sample table. The num and den pair is applied to both axes, and width and
// height are the expected results for a full size of 720 x 486.
struct FrameCase {
    int32_t command;
    int32_t num;
    uint32_t den;
    int32_t width, height;
    const char* why;
};
// Commands 5, 6, 10 and 11 scale the frame, 0 and 4 do not. In the 2/3 row, 720 * 2 / 3 gives 480
// and 486 * 2 / 3 gives 324.
constexpr FrameCase kFrameCases[] = {
    {11, 1, 2, 360, 243, "render halves 720 x 486 (243 = 486 / 2)"},
    {10, 1, 2, 360, 243, "frame setup is scaled too"},
    {5, 1, 3, 240, 162, "sequence setup; 720/3, 486/3"},
    {6, 2, 3, 480, 324, "sequence resetup"},
    {11, 1, 0, 720, 486, "a zero denominator keeps the full size"},
    {0, 1, 2, 720, 486, "about ignores the down-sample factors"},
    {4, 1, 2, 720, 486, "parameter setup ignores them"},
};

// Calls Setup without Dispatch, so the size must be known before a command runs. Parameter list,
// output and extra are null here, and Setup has to accept that for each of these commands.
TEST(EffectBaseSetup, FrameSizeFollowsTheDownSampleOnlyForFrameCommands)
{
    for (const FrameCase& c : kFrameCases) {
        HostInData in{};
        HostOutData out{};
        in.width = 720;
        in.height = 486;
        in.downsample_x_num = c.num;
        in.downsample_x_den = c.den;
        in.downsample_y_num = c.num;
        in.downsample_y_den = c.den;
        BandLightEffect effect;
        effect.Setup(c.command, &in, &out, nullptr, nullptr, nullptr);
        EXPECT_EQ(effect.frameWidth, c.width) << c.why;
        EXPECT_EQ(effect.frameHeight, c.height) << c.why;
        EXPECT_EQ(effect.error, 0);
        EXPECT_EQ(effect.outputLayer, nullptr);
    }
}

// The width tells truncation from rounding, as 3.5 would round to 4. The height shows that the
// factor is not cut to an integer first: 2 / 3 would become 0 and the height with it.
TEST(EffectBaseSetup, FrameSizeTruncatesTowardZero)
{
    HostInData in{};
    HostOutData out{};
    in.width = 7;
    in.height = 5;
    in.downsample_x_num = 1;
    in.downsample_x_den = 2;  // 3.5 -> 3
    in.downsample_y_num = 2;
    in.downsample_y_den = 3;  // 3.33 -> 3
    BandLightEffect effect;
    effect.Setup(11, &in, &out, nullptr, nullptr, nullptr);
    EXPECT_EQ(effect.frameWidth, 3);
    EXPECT_EQ(effect.frameHeight, 3);
}

TEST_F(EffectBaseTest, AboutPrintsTheTextWithACarriageReturn)
{
    ASSERT_EQ(host_.Call(HostCommand::About), 0);
    const std::string text = host_.out.return_msg;
    // rfind with position 0 can match at the very start only, which makes this a test for the
    // prefix.
    EXPECT_EQ(text.rfind("Talmo Shimmerbar 2.0     \n", 0), 0u) << "title line with its five blanks";
    // back() on an empty string is undefined, so the test has to stop here if there is no text.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\r');
    EXPECT_FALSE(host_.messageTruncated);
    EXPECT_EQ(host_.out.out_flags & kOutFlagDisplayMessage, 0u);
}

TEST_F(EffectBaseTest, GlobalSetupGivesVersionFlagsAndOptionsFromAnEmptyStore)
{
    ASSERT_EQ(host_.Call(HostCommand::GlobalSetup), 0);
    EXPECT_EQ(host_.out.my_version, 0x100609u);
    EXPECT_EQ(host_.out.out_flags, 0x8001u);
    ASSERT_NE(host_.globalData, nullptr);
    // 3 is binary 11: both option bits are set.
    EXPECT_EQ(host_.StoredOptionBits(), 3) << "missing settings read as on";
    // The global data is a handle: its first bytes hold the address of the real block. One copy
    // fetches that address, the next reads three 32-bit words from the block, which must therefore
    // be at least 12 bytes long.
    void* block = nullptr;
    std::memcpy(&block, host_.globalData, sizeof(block));
    int32_t words[3] = {};
    std::memcpy(words, block, sizeof(words));
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 0);
}

TEST_F(EffectBaseTest, GlobalSetupTwiceKeepsTheFirstBlock)
{
    ASSERT_EQ(host_.Call(HostCommand::GlobalSetup), 0);
    void* first = host_.globalData;
    // Counted after the first setup, so the block is included: the second setup must leave the
    // number as it is and the setdown must lower it by one.
    const int live = FxGlobalLiveBlocks();
    ASSERT_EQ(host_.Call(HostCommand::GlobalSetup), 0);
    EXPECT_EQ(host_.globalData, first);
    EXPECT_EQ(FxGlobalLiveBlocks(), live) << "no second block";
    EXPECT_EQ(host_.out.my_version, 0x100609u);
    EXPECT_EQ(host_.out.out_flags, 0x8001u);
    ASSERT_EQ(host_.Call(HostCommand::GlobalSetdown), 0);
    EXPECT_EQ(host_.globalData, nullptr);
    EXPECT_EQ(FxGlobalLiveBlocks(), live - 1);
}

TEST_F(EffectBaseTest, GlobalSetupWithoutMemoryShowsTheMessageAndKeepsNoBlock)
{
    // Makes the next global allocation fail. The command still returns 0 and sets the version, so
    // a caller can tell the failure by the null global data and the message, not by the result.
    FxGlobalFailNthAllocation(1);
    EXPECT_EQ(host_.Call(HostCommand::GlobalSetup), 0) << "the command still counts as done";
    EXPECT_EQ(host_.globalData, nullptr);
    EXPECT_EQ(host_.DisplayedMessage(), "Memory Allocation Failure!");
    EXPECT_EQ(host_.out.my_version, 0x100609u);
}

TEST_F(EffectBaseTest, EffectThatCannotBeMadeFailsWithOutOfMemory)
{
    // The first allocation is refused, so there is no effect object to report anything; code and
    // message must come from the entry body itself.
    FxAllocFailNth(1);
    EXPECT_EQ(host_.Call(HostCommand::About), -108);
    EXPECT_EQ(host_.DisplayedMessage(), "Memory Allocation Failure!");
}

TEST_F(EffectBaseTest, SetdownWithoutMemoryForTheEffectStillDisposesOfTheGlobalData)
{
    // Both baselines are taken before the setup, so equal numbers at the end prove that the global
    // block was freed and that no half-made object stayed behind.
    const int blocks = FxGlobalLiveBlocks();
    const int objects = FxAllocLiveBlocks();
    ASSERT_EQ(host_.Call(HostCommand::GlobalSetup), 0);
    ASSERT_NE(host_.globalData, nullptr);
    // Armed after the setup has succeeded, so that the failure falls into the setdown call.
    FxAllocFailNth(1);  // the effect object
    EXPECT_EQ(host_.Call(HostCommand::GlobalSetdown), -108);
    EXPECT_EQ(host_.DisplayedMessage(), "Memory Allocation Failure!");
    EXPECT_EQ(host_.globalData, nullptr);
    EXPECT_EQ(FxGlobalLiveBlocks(), blocks);
    EXPECT_EQ(FxAllocLiveBlocks(), objects);
}

TEST_F(EffectBaseTest, ParamsSetupAddsEveryParameterAndRegistersTheCustomUiOnce)
{
    ASSERT_EQ(host_.Call(HostCommand::GlobalSetup), 0);
    ASSERT_EQ(host_.Call(HostCommand::ParamsSetup), 0);
    // The total includes the input layer at index 0, so the added parameters run from 1 to 33 and
    // the loop below starts at 1.
    EXPECT_EQ(host_.out.num_params, 34);
    EXPECT_EQ(host_.params.size(), 34u) << "33 added after the input layer the host supplies";
    EXPECT_TRUE(host_.customUiRegistered);
    EXPECT_EQ(host_.customUi.events, kCustomUiEffectWindowEvents);
    EXPECT_STREQ(host_.params[2]->name, "Light Center");
    EXPECT_STREQ(host_.params[33]->name, "View Selectrix");
    for (size_t i = 1; i < host_.params.size(); ++i)
        EXPECT_EQ(host_.params[i]->id, 0) << "scheme 0 gives every parameter id 0";
}

// A host whose add_param refuses the nth addition.
int g_refuseAt = 0;
// Counts the refused call as well, starting from 1.
int g_addCalls = 0;
// The host's own function, to which the accepted additions are passed on. It is a global because a
// plain function pointer carries no state of its own.
HostAddParamFn g_realAdd = nullptr;
// With g_refuseAt at 5, calls 1 to 4 reach the host and the fifth returns 7 without touching it. A
// sixth call would be forwarded again, so an effect that carried on would show in both the call
// count and the host's list.
int32_t FX_HOST_CALL RefusingAdd(HostEffectRef ref, int32_t index, HostParamDef* def)
{
    if (++g_addCalls == g_refuseAt)
        return 7;
    return g_realAdd(ref, index, def);
}

TEST_F(EffectBaseTest, ParamsSetupStopsAtTheFirstRefusalAndReturnsItsError)
{
    // Must be saved before add_param is replaced below; saved afterwards it would be RefusingAdd
    // itself, which would then call itself without end.
    g_realAdd = host_.in.add_param;
    g_refuseAt = 5;
    g_addCalls = 0;
    host_.in.add_param = RefusingAdd;
    EXPECT_EQ(host_.Call(HostCommand::ParamsSetup), 7);
    EXPECT_EQ(g_addCalls, 5) << "no addition after the refused one";
    EXPECT_EQ(host_.params.size(), 5u) << "input layer and the four accepted";
    // The full count is reported even though the additions stopped early.
    EXPECT_EQ(host_.out.num_params, 34);
    EXPECT_FALSE(host_.customUiRegistered) << "the record is not registered after a failure";
}

// A parameter that records the events it gets.
class RecordingParam : public ParamBase {
public:
    explicit RecordingParam(int32_t i) : ParamBase(i, 0, "Recorder") {}
    // Name and type have to be in the definition before it is handed to the host.
    int32_t AddToHost() override
    {
        CopyNameToDefinition();
        definition.param_type = static_cast<int32_t>(HostParamType::NoData);
        return AddDefToHost(&definition);
    }
    void StoreValue(ValueMap&) override {}
    // Counts the event, then leaves the result to the base class, so recording does not change how
    // the event is answered.
    int32_t HandleEvent(HostEventRecord* event) override
    {
        ++events;
        return ParamBase::HandleEvent(event);
    }
    // Shared by all recorders, so an event that reached the wrong slot would be counted too. Each
    // case has to reset it first.
    static int events;
};
int RecordingParam::events = 0;

// A small effect with known gaps and limits: three slots of which two are filled, an about text of
// the greatest length, and a render that notes what it finds before the base class does the work.
class ProbeEffect : public EffectBase {
public:
    // 254 characters and the terminator take 255 of the 256 bytes, which leaves exactly one for
    // the carriage return added later.
    int16_t GetAboutText(char buffer[256]) override
    {
        std::memset(buffer, 'a', 254);
        buffer[254] = '\0';
        return 0;
    }
    uint32_t GetVersion() override { return 1; }
    uint32_t GetOutFlags() override { return 0; }
    int16_t GetParamCount() override { return 3; }
    void CreateParams() override
    {
        SetParam(0, new RecordingParam(0));
        SetParam(1, new RecordingParam(1));
        // Slot 2 stays empty.
    }
    // Notes whether the services exist at this moment, since they are gone again once Dispatch
    // returns. The progress answer is stored but not acted on; the result is that of the base
    // render.
    int32_t Render(TQXWorld& inputView, TQXWorld& outputView) override
    {
        servicesDuringRender = services != nullptr;
        if (services != nullptr)
            progressAnswer = services->Progress(0, 0);
        return EffectBase::Render(inputView, outputView);
    }
    bool servicesDuringRender = false;
    int16_t progressAnswer = 0;
};

struct EventCase {
    int32_t windowType;
    int32_t index;
    int expectedEvents;
    const char* why;
};
// Slot 0 does hold a recorder, so its row shows that index 0 itself is turned away. 65537 is
// 0x10001, whose low 16 bits are 1, so that event reaches parameter 1.
constexpr EventCase kEventCases[] = {
    {2, 1, 1, "effect-controls window, parameter 1"},
    {1, 1, 0, "another window type"},
    {2, 0, 0, "parameter index 0"},
    {2, 2, 0, "an empty slot"},
    {2, 3, 0, "an index past the count"},
    {2, 65537, 1, "the index is taken as 16 bits"},
};

TEST(EffectBaseEvent, OnlyEffectWindowEventsOfAParameterReachIt)
{
    for (const EventCase& c : kEventCases) {
        RecordingParam::events = 0;
        HostInData in{};
        HostOutData out{};
        HostContextRecord context{0, c.windowType, 0};
        // The event refers to its context through a pointer to a pointer, so both locals must live
        // until Dispatch has returned.
        HostContextRecord* contextPointer = &context;
        HostEventRecord event;
        std::memset(&event, 0, sizeof(event));
        event.contextH = &contextPointer;
        event.effect_win.index = c.index;
        event.evt_out_flags = 1;
        ProbeEffect effect;
        effect.Setup(15, &in, &out, nullptr, nullptr, &event);
        effect.Dispatch();
        EXPECT_EQ(RecordingParam::events, c.expectedEvents) << c.why;
    }
}

// Index 2 lies within the count but its slot is empty, 3 is the first index past the end and -1
// lies before the start; callers get null for all three. SetParam answers 1 for an index outside
// the range.
TEST(EffectBaseParams, GetParamGivesNullOutsideTheCount)
{
    HostInData in{};
    HostOutData out{};
    ProbeEffect effect;
    effect.Setup(0, &in, &out, nullptr, nullptr, nullptr);
    EXPECT_NE(effect.GetParam(0), nullptr);
    EXPECT_EQ(effect.GetParam(0)->owner, &effect);
    EXPECT_EQ(effect.GetParam(2), nullptr);
    EXPECT_EQ(effect.GetParam(3), nullptr);
    EXPECT_EQ(effect.GetParam(-1), nullptr);
    EXPECT_EQ(effect.SetParam(3, nullptr), 1);
    EXPECT_EQ(effect.SetParam(-1, nullptr), 1);
}

TEST(EffectBaseParams, ParamsSetupSkipsAnEmptySlot)
{
    ModuleHost host;
    host.UseEntryPoint(Entry);
    ProbeEffect effect;
    effect.Setup(4, &host.in, &host.out, host.paramPointers.data(), nullptr, nullptr);
    effect.Dispatch();
    EXPECT_EQ(effect.error, 0);
    EXPECT_EQ(host.out.num_params, 3);
    // The input layer the host supplies and the two recorders; the empty slot adds nothing.
    EXPECT_EQ(host.params.size(), 3u);
}

TEST(EffectBaseAbout, LongestAboutTextFitsWithItsCarriageReturn)
{
    ModuleHost host;
    ProbeEffect effect;
    effect.Setup(0, &host.in, &host.out, nullptr, nullptr, nullptr);
    effect.Dispatch();
    EXPECT_FALSE(host.messageTruncated);
    const std::string text = host.out.return_msg;
    // 254 characters of text plus the carriage return.
    ASSERT_EQ(text.size(), 255u);
    EXPECT_EQ(text.back(), '\r');
}

TEST(EffectBaseMessages, ShowMessageKeepsAtMost254Characters)
{
    ModuleHost host;
    ProbeEffect effect;
    effect.Setup(0, &host.in, &host.out, nullptr, nullptr, nullptr);
    const std::string longText(400, 'x');
    // The second argument comes back as the result, so a caller can show a message and return its
    // error in one statement.
    EXPECT_EQ(effect.ShowMessage(longText.c_str(), 12), 12);
    EXPECT_EQ(std::strlen(host.out.return_msg), 254u);
    EXPECT_NE(host.out.out_flags & kOutFlagDisplayMessage, 0u);
    EXPECT_EQ(effect.ReportMessage(3), 3);
    EXPECT_STREQ(host.out.return_msg, "Memory Allocation Failure!");
}

// A render of a 3 x 2 picture through the host, with the base render's copy.
struct RenderRig {
    // Alpha values of 0, 7 and 128 would expose a copy that blends or clears transparent pixels,
    // and the output starts with a value absent from the input, so a pixel left unwritten shows.
    RenderRig()
    {
        input.width = 3;
        input.height = 2;
        input.pixels = {ArgbPixel(255, 1, 2, 3), ArgbPixel(0, 0, 0, 0),     ArgbPixel(128, 10, 20, 30),
                        ArgbPixel(255, 255, 255, 255), ArgbPixel(7, 8, 9, 10), ArgbPixel(255, 0, 0, 0)};
        output.width = 3;
        output.height = 2;
        output.pixels.assign(6, ArgbPixel(9, 9, 9, 9));
        host.in.width = 3;
        host.in.height = 2;
        // The worlds refer to the pixels of the images, so they are made after the pixels are in
        // place; resizing an image later would leave its world pointing at old storage.
        inputWorld = WorldOfImage(input);
        outputWorld = WorldOfImage(output);
    }
    HostImage input, output;
    HostWorld inputWorld{}, outputWorld{};
    ModuleHost host;
};

TEST(EffectBaseRender, BaseRenderCopiesTheInputAndReleasesItsServices)
{
    RenderRig rig;
    ProbeEffect effect;
    rig.host.PrepareRenderList(&rig.inputWorld);
    std::vector<HostParamDef*> list = {rig.host.params[0].get()};
    list[0]->u.ld = rig.inputWorld;
    effect.Setup(11, &rig.host.in, &rig.host.out, list.data(), &rig.outputWorld, nullptr);
    effect.Dispatch();
    EXPECT_EQ(effect.error, 0);
    EXPECT_TRUE(effect.servicesDuringRender);
    EXPECT_EQ(effect.services, nullptr);
    EXPECT_EQ(effect.outputLayer, nullptr);
    EXPECT_EQ(effect.inputLayer, nullptr);
    EXPECT_EQ(rig.output.pixels, rig.input.pixels) << "transparent pixels copied as they are";
    // Counts instances across the program, so it also catches a services object that the effect
    // forgot without destroying.
    EXPECT_EQ(HostServicesInstanceCount(), 0);
}

TEST(EffectBaseRender, BottomUpOutputWorldGetsTheRowsInItsOrder)
{
    RenderRig rig;
    // Rows stored bottom-up: the world's first row is the last in memory, the step is negative.
    std::vector<ArgbPixel> memory(6, ArgbPixel(9, 9, 9, 9));
    // A row is 3 pixels of 4 bytes. The first row starts at element 3, and stepping back 12 bytes
    // from there puts the second row at element 0.
    rig.outputWorld.data = memory.data() + 3;
    rig.outputWorld.rowbytes = -12;
    ProbeEffect effect;
    std::vector<HostParamDef*> list = {rig.host.params[0].get()};
    list[0]->u.ld = rig.inputWorld;
    effect.Setup(11, &rig.host.in, &rig.host.out, list.data(), &rig.outputWorld, nullptr);
    effect.Dispatch();
    EXPECT_EQ(effect.error, 0);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(memory[3 + x], rig.input.At(x, 0)) << "top row stored last";
        EXPECT_EQ(memory[x], rig.input.At(x, 1));
    }
}

TEST(EffectBaseRender, HostStopAnswerBecomesTheRenderError)
{
    RenderRig rig;
    ProbeEffect effect;
    std::vector<HostParamDef*> list = {rig.host.params[0].get()};
    list[0]->u.ld = rig.inputWorld;
    // A global that the host's answer depends on: set before Dispatch and cleared right after it,
    // or later renders would be stopped as well.
    g_hostStopRequested = 1;
    effect.Setup(11, &rig.host.in, &rig.host.out, list.data(), &rig.outputWorld, nullptr);
    effect.Dispatch();
    g_hostStopRequested = 0;
    EXPECT_EQ(effect.progressAnswer, kHostErrInterrupted);
    // The probe's Render ignores the answer it got, so the error has to arrive without its help.
    EXPECT_EQ(effect.error, kHostErrInterrupted);
}

TEST(HostServicesTest, FrameDefaultsAndReportedErrors)
{
    ModuleHost host;
    ProbeEffect effect;
    effect.Setup(11, &host.in, &host.out, nullptr, nullptr, nullptr);
    AeHostServices services(&effect);
    EXPECT_EQ(services.GetFrameWidth(), 640.0f);
    EXPECT_EQ(services.GetFrameHeight(), 480.0f);
    EXPECT_EQ(services.GetFrameRate(), 29.97f);
    EXPECT_FALSE(services.IsInterlaced());
    host.in.quality = 0;
    // The level is one above the host's value: 0 gives 1, which counts as draft, and 1 gives 2.
    EXPECT_EQ(services.GetQualityLevel(), 1);
    EXPECT_TRUE(services.IsDraftQuality());
    host.in.quality = 1;
    EXPECT_EQ(services.GetQualityLevel(), 2);

    struct ErrorCase {
        int16_t lastError;
        const char* message;
    };
    const ErrorCase cases[] = {
        {-36, "Settings not compatible with this version of plug-in."},
        {-108, "Memory Allocation Failure!"},
        {5, "Host Error. Read from bad handle."},
    };
    for (const ErrorCase& c : cases) {
        // Wiped for each case, so that the message of the case before cannot satisfy the check.
        std::memset(&host.out, 0, sizeof(host.out));
        services.lastError = c.lastError;
        EXPECT_EQ(services.ReportError(), c.lastError);
        EXPECT_STREQ(host.out.return_msg, c.message);
    }
    std::memset(&host.out, 0, sizeof(host.out));
    services.lastError = 0;
    EXPECT_EQ(services.ReportError(), 0);
    EXPECT_EQ(host.out.out_flags, 0u) << "no message for success";
}

TEST_F(EffectBaseTest, WorkerPoolOnlyWithTheOptionAndSeveralProcessors)
{
    ASSERT_EQ(host_.Call(HostCommand::GlobalSetup), 0);
    BandLightEffect effect;
    effect.Setup(11, &host_.in, &host_.out, nullptr, nullptr, nullptr);
    SetProcessorCountForTesting(2);
    {
        AeHostServices services(&effect);
        WorkerPool* pool = services.GetWorkerPool();
        EXPECT_NE(pool, nullptr) << "option on (empty store), effect allows it, two processors";
        // Asking again gives the same pool, not a second one.
        EXPECT_EQ(services.GetWorkerPool(), pool);
    }
    SetProcessorCountForTesting(1);
    {
        AeHostServices services(&effect);
        EXPECT_EQ(services.GetWorkerPool(), nullptr) << "one processor";
    }
    // Back to two processors, so that the option is the one thing left that can withhold the pool.
    SetProcessorCountForTesting(2);
    effect.SetMultiprocessingOn(false);
    {
        AeHostServices services(&effect);
        EXPECT_EQ(services.GetWorkerPool(), nullptr) << "option off";
    }
    // The processor count is shared by the whole program, so the 2 must not stay behind for later
    // tests.
    SetProcessorCountForTesting(0);
}

}  // namespace
