#pragma once
// Banner parameters (host type 9, no data): a row of the effect-controls window whose face is a bitmap
// resource that the plug-in draws itself on the host's draw event.
#include <cstdint>

#include "image/tqx_world.h"
#include "params/param_base.h"

class BannerParam : public ParamBase
{
  public:
    // Option word 1, no keys. Measures the bitmap: outside the 'FXTC' host the control size becomes 0
    // by 0 and collapse 1; collapse 1 adds 0x20 to the flags, collapse 0 sets them to 0. A bitmap that
    // cannot be loaded leaves size -1 (reported 0) and the default flags.
    BannerParam(int32_t paramIndex, const char* caption, int16_t bitmapResourceId, int32_t collapseArg);

    // ui_flags 2 (custom control) with the control's width and height.
    int32_t AddToHost() override;
    void StoreValue(ValueMap& map) override;  // records nothing
    // 512 for an event of another window or parameter; 0 otherwise. A draw event in the control area
    // erases the frame, draws the picture into its left part and marks the event handled, unless the
    // host gives no device context (then nothing is drawn and the event is not marked).
    int32_t HandleEvent(HostEventRecord* event) override;
    // Adds effect-window events to the record's events mask; true.
    bool FillCustomUI(HostCustomUIRecord* record) override;

    virtual int16_t GetUIWidth();   // 0 while unmeasured
    virtual int16_t GetUIHeight();  // 0 while unmeasured

    TQXWorld image;  // constructed empty; nothing fills it
    int16_t bitmapId;
    int16_t controlWidth;   // -1 until measured
    int16_t controlHeight;  // -1 until measured
    int32_t collapse;       // 1 lets the host show the banner folded
};

inline constexpr int32_t kBannerOtherEvent = 512;  // HandleEvent: another window or parameter
