/*
 * Puts a bitmap into the host's effect-controls window as a parameter without a value. The
 * constructor loads the picture once to measure it, and AddToHost passes that size on with the
 * custom control flag. FillCustomUI asks for effect-window events, and HandleEvent then answers
 * the draw event by painting the bitmap through the window's device context.
 */
#include "params/banner_param.h"

#include "draw/draw_port.h"
#include "gdi.h"
#include "image/dib_buffer.h"
#include "params/param_owner.h"

namespace {

constexpr int32_t kCustomControlUiFlags = 2;
constexpr int32_t kCollapseFlag = 0x20;

}  // namespace

BannerParam::BannerParam(int32_t paramIndex, const char* caption, int16_t bitmapResourceId,
                         int32_t collapseArg)
    : ParamBase(paramIndex, 1, caption),
      bitmapId(bitmapResourceId),
      controlWidth(-1),
      controlHeight(-1),
      collapse(collapseArg)
{
    definition.param_type = static_cast<int32_t>(HostParamType::NoData);
    // Loaded only to measure the picture.
    DibBuffer picture(static_cast<uint16_t>(bitmapId), 32);
    picture.Lock();
    if (picture.GetBits() != nullptr) {
        controlWidth = static_cast<int16_t>(picture.rect.right - picture.rect.left);
        controlHeight = static_cast<int16_t>(picture.rect.bottom - picture.rect.top);
        // Must run before the collapse test below, which turns the forced value into a flag.
        if (CurrentHostApplicationId() != kHostApplFxtc) {
            controlWidth = 0;
            controlHeight = 0;
            collapse = 1;
        }
        if (collapse == 1)
            definition.flags |= kCollapseFlag;
        else
            definition.flags = 0;
    }
    picture.Unlock();
}

int32_t BannerParam::AddToHost()
{
    CopyNameToDefinition();
    definition.ui_flags = kCustomControlUiFlags;
    definition.ui_width = GetUIWidth();
    definition.ui_height = GetUIHeight();
    return AddDefToHost(&definition);
}

void BannerParam::StoreValue(ValueMap&) {}

int32_t BannerParam::HandleEvent(HostEventRecord* event)
{
    if (event == nullptr) return kBannerOtherEvent;
    // The context arrives as a handle, a pointer to a pointer, so both levels are tested before
    // use.
    const HostContextRecord* context =
        event->contextH != nullptr && *event->contextH != nullptr ? *event->contextH : nullptr;
    if (context == nullptr || context->w_type != kWindowTypeEffect || event->effect_win.index != index)
        return kBannerOtherEvent;
    // Other events for this control return 0, not kBannerOtherEvent, because they do belong to
    // this parameter.
    if (event->e_type != kEventDraw || event->effect_win.area != kEffectAreaControl) return 0;

    // Without the window's device context nothing is drawn and the event stays unhandled.
    HostInData* in = OwnerInData(owner);
    if (in == nullptr || in->utils == nullptr || in->utils->get_window_dc == nullptr) return 0;
    void* dcHandle = nullptr;
    const int32_t err = in->utils->get_window_dc(in->effect_ref, context->window, 0, &dcHandle);
    // A host error is passed back unchanged, with the event left unmarked.
    if (err != 0) return err;
    if (dcHandle == nullptr || CDC::FromHandle(static_cast<HDC>(dcHandle)) == nullptr) return 0;

    const HostShortRect& f = event->effect_win.current_frame;
    Rect frame;
    frame.top = f.top;
    frame.left = f.left;
    frame.bottom = f.bottom;
    frame.right = f.right;
    if (!DrawBanner(CDC::FromHandle(static_cast<HDC>(dcHandle)), frame, static_cast<uint16_t>(bitmapId),
                    GetUIWidth()))
        return 0;
    // Reached only after DrawBanner reports success, so a failed draw is not marked as handled.
    event->evt_out_flags |= kEventOutHandled;
    return 0;
}

bool BannerParam::FillCustomUI(HostCustomUIRecord* record)
{
    // Or-ing keeps the event bits already set in the record.
    if (record != nullptr) record->events |= kCustomUiEffectWindowEvents;
    return true;
}

// The unmeasured mark -1 stays internal; the host is given 0 instead.
int16_t BannerParam::GetUIWidth() { return controlWidth == -1 ? 0 : controlWidth; }

int16_t BannerParam::GetUIHeight() { return controlHeight == -1 ? 0 : controlHeight; }
