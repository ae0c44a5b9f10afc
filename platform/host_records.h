#pragma once
// The host's records and callbacks as the plug-in interface lays them out on the 32-bit target
// (little-endian, byte offsets checked below). Only the fields the framework reads or writes are
// named; the rest are reserved room so every named field keeps its offset. Code uses sizeof on
// these records, never literal sizes.
#include <cstddef>
#include <cstdint>

#include "image/pixel.h"

// The host calls its plug-ins and callbacks with the C calling convention.
#if defined(_WIN32) && !defined(_WIN64)
#define FX_HOST_CALL __cdecl
#else
#define FX_HOST_CALL
#endif

// Host command codes (the first argument of the entry point).
enum class HostCommand : int32_t {
    About = 0,
    GlobalSetup = 1,
    Unused = 2,
    GlobalSetdown = 3,
    ParamsSetup = 4,
    SequenceSetup = 5,
    SequenceResetup = 6,
    SequenceFlatten = 7,
    SequenceSetdown = 8,
    DoDialog = 9,
    FrameSetup = 10,
    Render = 11,
    FrameSetdown = 12,
    UserChangedParam = 13,
    UpdateParamsUi = 14,
    Event = 15,
    GetExternalDependencies = 16,
    CompletelyGeneral = 17,
};

// Host parameter type codes (`param_type` of a definition).
enum class HostParamType : int32_t {
    Layer = 0,
    Slider = 1,
    FixedSlider = 2,
    Angle = 3,
    Checkbox = 4,
    Color = 5,
    Point = 6,
    Popup = 7,
    NoData = 9,
};

// Out-flag bits the framework uses.
inline constexpr uint32_t kOutFlagDisplayMessage = 0x100;
inline constexpr uint32_t kOutFlagKeepResourceOpen = 0x1;
inline constexpr uint32_t kOutFlagCustomUi = 0x8000;

// Event and window codes of the effect-controls window.
inline constexpr int32_t kWindowTypeEffect = 2;  // context w_type of the effect-controls window
inline constexpr int32_t kEventDraw = 4;         // e_type of a draw event
inline constexpr int32_t kEventClick = 1;        // e_type of a mouse click
inline constexpr int32_t kEffectAreaControl = 2; // effect_win area of a custom control
inline constexpr int32_t kEventOutHandled = 0x1; // evt_out_flags bit: event handled
inline constexpr int32_t kCustomUiEffectWindowEvents = 4;  // custom-UI `events` bit

// Host application id of the host that folds parameter groups ('FXTC').
inline constexpr int32_t kHostApplFxtc = 0x46585443;

// Opaque reference the host passes to every callback.
using HostEffectRef = void*;

// A host rectangle: 32-bit edges in the order left, top, right, bottom.
struct HostRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A host rectangle with 16-bit edges in the order top, left, bottom, right (event frames).
struct HostShortRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// The host's image of a layer or buffer (76 bytes on the target).
struct HostWorld {
    void* reserved0;        // 0
    void* reserved1;        // 4
    int32_t world_flags;    // 8
    ArgbPixel* data;        // 12: first row; null when the layer has no pixels
    int32_t rowbytes;       // 16: signed distance between rows
    int32_t width;          // 20
    int32_t height;         // 24
    HostRect extent_hint;   // 28
    void* platform_ref;     // 44
    int32_t reserved2[5];   // 48..67
    int32_t origin_x;       // 68
    int32_t last_word;      // 72: overlaps a layer definition's `dephault`
};

// Parameter definition (148 bytes on the target).
struct HostParamDef {
    int32_t id;            // 0
    int32_t ui_flags;      // 4: 2 = custom control
    int16_t ui_width;      // 8
    int16_t ui_height;     // 10
    int32_t param_type;    // 12: HostParamType
    char name[32];         // 16: NUL-terminated
    int32_t flags;         // 48
    int32_t reserved;      // 52

    struct LayerPart {        // the layer's host world; `dephault` is the world's last word
        int32_t world_words[18];
        int32_t dephault;     // 128: 0 none, -1 the layer the effect is applied to
    };
    struct FixedSliderPart {
        int32_t value;        // 56: 16.16
        char value_str[32];   // 60
        char value_desc[32];  // 92
        int32_t valid_min;    // 124: 16.16
        int32_t valid_max;    // 128
        int32_t slider_min;   // 132
        int32_t slider_max;   // 136
        int32_t dephault;     // 140
        int16_t precision;    // 144
        int16_t display_flags;// 146
    };
    struct AnglePart {
        int32_t value;        // 56: 16.16 degrees
        int32_t dephault;     // 60
    };
    struct CheckboxPart {
        int32_t value;        // 56: 0 off, non-zero on
        uint8_t dephault;     // 60
        uint8_t reserved[3];  // 61..63
        const char* nameptr;  // 64: label beside the box
    };
    struct ColorPart {
        ArgbPixel value;      // 56
        ArgbPixel dephault;   // 60
    };
    struct PointPart {
        int32_t x_value;      // 56: 16.16
        int32_t y_value;      // 60
        uint8_t reserved[3];  // 64..66
        uint8_t restrict_bounds;  // 67
        int32_t x_dephault;   // 68
        int32_t y_dephault;   // 72
    };
    struct PopupPart {
        int32_t value;        // 56: chosen item, 1-based
        int16_t num_choices;  // 60
        int16_t dephault;     // 62: 1-based
        const char* namesptr; // 64: items separated by '|'
    };

    // Starts all zero (the colour parts' pixels have their own defaults otherwise).
    union TypePart {
        TypePart() : raw{} {}
        HostWorld ld;         // 56..131: layer world as the host fills it
        LayerPart layer;
        FixedSliderPart fs_d;
        AnglePart ad;
        CheckboxPart bd;
        ColorPart cd;
        PointPart td;
        PopupPart pd;
        uint8_t raw[92];
    } u;                      // 56
};

// Custom-control registration record (44 bytes).
struct HostCustomUIRecord {
    int32_t reserved0;     // 0
    int32_t events;        // 4: kCustomUiEffectWindowEvents asks for effect-window events
    int32_t reserved[9];   // 8..43
};

// The record an event's context handle leads to.
struct HostContextRecord {
    uint32_t magic;        // 0
    int32_t w_type;        // 4: kWindowTypeEffect for the effect-controls window
    int32_t window;        // 8: window word passed back to the device-context callback
};

#pragma pack(push, 2)
// Extra argument of EVENT; the host packs it on 2-byte boundaries.
struct HostEventRecord {
    HostContextRecord** contextH;  // 0
    int32_t e_type;                // 4: kEventDraw, kEventClick ...
    uint8_t u[34];                 // 8..41: event-specific data the framework does not read
    struct EffectWindow {
        int32_t index;             // 42: parameter index of the event
        int32_t area;              // 46: kEffectAreaControl
        HostShortRect current_frame;  // 50
        uint8_t reserved[56];      // 58..113
    } effect_win;
    int32_t evt_out_flags;         // 114: kEventOutHandled
};
#pragma pack(pop)

// Host callbacks (all take the effect reference first).
using HostCheckoutParamFn = int32_t(FX_HOST_CALL*)(HostEffectRef ref, int32_t index, int32_t time,
                                                  int32_t timeStep, uint32_t timeScale, HostParamDef* def);
using HostCheckinParamFn = int32_t(FX_HOST_CALL*)(HostEffectRef ref, HostParamDef* def);
using HostAddParamFn = int32_t(FX_HOST_CALL*)(HostEffectRef ref, int32_t index, HostParamDef* def);
using HostAbortFn = int32_t(FX_HOST_CALL*)(HostEffectRef ref);
using HostProgressFn = int32_t(FX_HOST_CALL*)(HostEffectRef ref, int32_t current, int32_t total);
using HostRegisterUiFn = int32_t(FX_HOST_CALL*)(HostEffectRef ref, HostCustomUIRecord* record);
// Null rectangles mean whole worlds.
using HostCopyFn = int32_t(FX_HOST_CALL*)(HostEffectRef ref, HostWorld* src, HostWorld* dst, HostRect* srcRect,
                                         HostRect* dstRect);
// A null rectangle means the whole world.
using HostFillFn = int32_t(FX_HOST_CALL*)(HostEffectRef ref, const ArgbPixel* color, const HostRect* rect,
                                         HostWorld* world);
using HostNewWorldFn = int32_t(FX_HOST_CALL*)(HostEffectRef ref, int32_t width, int32_t height, int32_t flags,
                                             HostWorld* world);
using HostDisposeWorldFn = int32_t(FX_HOST_CALL*)(HostEffectRef ref, HostWorld* world);
using HostSprintfFn = int32_t(FX_HOST_CALL*)(char* dest, const char* format, ...);
// Gives the device-context handle of a window of the event's context; 0 on success.
using HostGetWindowDcFn = int32_t(FX_HOST_CALL*)(HostEffectRef ref, int32_t window, int32_t reserved,
                                                void** dcHandle);

// Utility callbacks (pointed to by in-data `utils`).
struct HostUtilCallbacks {
    void* reserved0[8];               // 0..31
    HostCopyFn copy;                  // 32
    HostFillFn fill;                  // 36
    void* reserved1[4];               // 40..55
    HostNewWorldFn new_world;         // 56
    void* reserved2;                  // 60
    HostDisposeWorldFn dispose_world; // 64
    void* reserved3[25];              // 68..167
    HostSprintfFn sprintf;            // 168
    void* reserved4[13];              // 172..223
    HostGetWindowDcFn get_window_dc;  // 224
    void* reserved5[7];               // 228..255
};

// In-data, passed with every command (read-only for the plug-in).
struct HostInData {
    HostCheckoutParamFn checkout_param;  // 0
    HostCheckinParamFn checkin_param;    // 4
    HostAddParamFn add_param;            // 8
    HostAbortFn abort;                   // 12
    HostProgressFn progress;             // 16
    HostRegisterUiFn register_ui;        // 20
    void* reserved_callbacks[16];        // 24..87
    HostUtilCallbacks* utils;            // 88
    HostEffectRef effect_ref;            // 92
    int32_t quality;                     // 96: 0 low quality
    int32_t version;                     // 100
    int32_t serial_num;                  // 104
    int32_t appl_id;                     // 108: four-character code of the host
    int32_t num_params;                  // 112
    int32_t reserved1[4];                // 116..131
    int32_t current_time;                // 132
    int32_t time_step;                   // 136
    int32_t total_time;                  // 140
    int32_t local_time_step;             // 144
    uint32_t time_scale;                 // 148
    int32_t field;                       // 152
    int32_t shutter_angle;               // 156
    int32_t width;                       // 160: full-resolution frame size
    int32_t height;                      // 164
    HostRect extent_hint;                // 168
    int32_t downsample_x_num;            // 184
    uint32_t downsample_x_den;           // 188
    int32_t downsample_y_num;            // 192
    uint32_t downsample_y_den;           // 196
    int32_t pixel_aspect_num;            // 200
    uint32_t pixel_aspect_den;           // 204
    void* global_data;                   // 208
    void* sequence_data;                 // 212
    void* frame_data;                    // 216
};

// Out-data, written by the plug-in.
struct HostOutData {
    uint32_t my_version;     // 0
    char name[32];           // 4
    void* global_data;       // 36: handle the host keeps between commands
    int32_t num_params;      // 40
    void* sequence_data;     // 44
    int32_t flat_sdata_size; // 48
    void* frame_data;        // 52
    int32_t width;           // 56
    int32_t height;          // 60
    int16_t origin_h;        // 64
    int16_t origin_v;        // 66
    uint32_t out_flags;      // 68
    char return_msg[256];    // 72: zero-terminated
};

// The entry point the host calls (exported as `main`).
using HostEntryFn = int32_t(FX_HOST_CALL*)(int32_t command, HostInData* inData, HostOutData* outData,
                                          HostParamDef** params, HostWorld* output, void* extra);

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(void*) == 4);
static_assert(offsetof(HostInData, checkout_param) == 0);
static_assert(offsetof(HostInData, checkin_param) == 4);
static_assert(offsetof(HostInData, add_param) == 8);
static_assert(offsetof(HostInData, progress) == 16);
static_assert(offsetof(HostInData, register_ui) == 20);
static_assert(offsetof(HostInData, utils) == 88);
static_assert(offsetof(HostInData, effect_ref) == 92);
static_assert(offsetof(HostInData, quality) == 96);
static_assert(offsetof(HostInData, appl_id) == 108);
static_assert(offsetof(HostInData, current_time) == 132);
static_assert(offsetof(HostInData, time_step) == 136);
static_assert(offsetof(HostInData, time_scale) == 148);
static_assert(offsetof(HostInData, width) == 160);
static_assert(offsetof(HostInData, height) == 164);
static_assert(offsetof(HostInData, downsample_x_num) == 184);
static_assert(offsetof(HostInData, downsample_x_den) == 188);
static_assert(offsetof(HostInData, downsample_y_num) == 192);
static_assert(offsetof(HostInData, downsample_y_den) == 196);

static_assert(offsetof(HostUtilCallbacks, copy) == 32);
static_assert(offsetof(HostUtilCallbacks, fill) == 36);
static_assert(offsetof(HostUtilCallbacks, new_world) == 56);
static_assert(offsetof(HostUtilCallbacks, dispose_world) == 64);
static_assert(offsetof(HostUtilCallbacks, sprintf) == 168);
static_assert(offsetof(HostUtilCallbacks, get_window_dc) == 224);

static_assert(offsetof(HostOutData, my_version) == 0);
static_assert(offsetof(HostOutData, global_data) == 36);
static_assert(offsetof(HostOutData, num_params) == 40);
static_assert(offsetof(HostOutData, out_flags) == 68);
static_assert(offsetof(HostOutData, return_msg) == 72);
static_assert(sizeof(HostOutData::return_msg) == 256);

static_assert(sizeof(HostWorld) == 76);
static_assert(offsetof(HostWorld, data) == 12);
static_assert(offsetof(HostWorld, rowbytes) == 16);
static_assert(offsetof(HostWorld, width) == 20);
static_assert(offsetof(HostWorld, height) == 24);
static_assert(offsetof(HostWorld, last_word) == 72);

static_assert(sizeof(HostParamDef) == 148);
static_assert(offsetof(HostParamDef, id) == 0);
static_assert(offsetof(HostParamDef, ui_flags) == 4);
static_assert(offsetof(HostParamDef, ui_width) == 8);
static_assert(offsetof(HostParamDef, ui_height) == 10);
static_assert(offsetof(HostParamDef, param_type) == 12);
static_assert(offsetof(HostParamDef, name) == 16);
static_assert(offsetof(HostParamDef, flags) == 48);
static_assert(offsetof(HostParamDef, u) == 56);
static_assert(offsetof(HostParamDef, u.ld) == 56);
static_assert(offsetof(HostParamDef, u.layer.dephault) == 128);
static_assert(offsetof(HostParamDef, u.ld.last_word) == 128);
static_assert(offsetof(HostParamDef, u.fs_d.value) == 56);
static_assert(offsetof(HostParamDef, u.fs_d.value_str) == 60);
static_assert(offsetof(HostParamDef, u.fs_d.value_desc) == 92);
static_assert(offsetof(HostParamDef, u.fs_d.valid_min) == 124);
static_assert(offsetof(HostParamDef, u.fs_d.valid_max) == 128);
static_assert(offsetof(HostParamDef, u.fs_d.slider_min) == 132);
static_assert(offsetof(HostParamDef, u.fs_d.slider_max) == 136);
static_assert(offsetof(HostParamDef, u.fs_d.dephault) == 140);
static_assert(offsetof(HostParamDef, u.fs_d.precision) == 144);
static_assert(offsetof(HostParamDef, u.fs_d.display_flags) == 146);
static_assert(offsetof(HostParamDef, u.ad.value) == 56);
static_assert(offsetof(HostParamDef, u.ad.dephault) == 60);
static_assert(offsetof(HostParamDef, u.bd.value) == 56);
static_assert(offsetof(HostParamDef, u.bd.dephault) == 60);
static_assert(offsetof(HostParamDef, u.bd.nameptr) == 64);
static_assert(offsetof(HostParamDef, u.cd.value) == 56);
static_assert(offsetof(HostParamDef, u.cd.dephault) == 60);
static_assert(offsetof(HostParamDef, u.td.x_value) == 56);
static_assert(offsetof(HostParamDef, u.td.y_value) == 60);
static_assert(offsetof(HostParamDef, u.td.restrict_bounds) == 67);
static_assert(offsetof(HostParamDef, u.td.x_dephault) == 68);
static_assert(offsetof(HostParamDef, u.td.y_dephault) == 72);
static_assert(offsetof(HostParamDef, u.pd.value) == 56);
static_assert(offsetof(HostParamDef, u.pd.num_choices) == 60);
static_assert(offsetof(HostParamDef, u.pd.dephault) == 62);
static_assert(offsetof(HostParamDef, u.pd.namesptr) == 64);

static_assert(sizeof(HostCustomUIRecord) == 44);
static_assert(offsetof(HostCustomUIRecord, events) == 4);

static_assert(offsetof(HostContextRecord, w_type) == 4);
static_assert(offsetof(HostContextRecord, window) == 8);

static_assert(offsetof(HostEventRecord, contextH) == 0);
static_assert(offsetof(HostEventRecord, e_type) == 4);
static_assert(offsetof(HostEventRecord, effect_win.index) == 42);
static_assert(offsetof(HostEventRecord, effect_win.area) == 46);
static_assert(offsetof(HostEventRecord, effect_win.current_frame) == 50);
static_assert(offsetof(HostEventRecord, evt_out_flags) == 114);
#endif
