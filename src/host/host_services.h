#pragma once
// What render code may ask of the host: progress and stop, quality, the worker pool, interlacing,
// frame defaults, and the render's last error.
#include <cstdint>

#include "image/tqx_world.h"

class WorkerPool;
class EffectBase;

// The framework's default frame settings.
struct HostDefaults {
    int16_t defaultWidth = 640;
    int16_t defaultHeight = 480;
    float pixelAspect = 1.0f;
    float frameRate = 29.97f;
    uint8_t poolAllowed = 1;
};

class HostServices {
public:
    HostServices();
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;
    // Deletes both pools (their threads stop), releases an add-on library with the last object.
    virtual ~HostServices();

    // The render's pool, made on the first call when multiprocessing is allowed and the machine has
    // more than one processor; the same pool afterwards; null otherwise. Valid until destruction.
    virtual WorkerPool* GetWorkerPool();
    virtual void SetFieldIndex(int32_t field, int32_t unused);
    virtual int32_t ReservedA(int32_t);
    virtual bool HasHostFrameInfo();
    virtual float GetFrameWidth();
    virtual float GetFrameHeight();
    virtual float GetFrameRate();
    virtual float GetPixelAspect();
    virtual void NotifyEffect(int16_t what, int32_t value) = 0;
    virtual int16_t GetEffectStatus();
    virtual TQXWorld GetOutputView() = 0;
    virtual bool IsInterlaced() = 0;
    virtual bool IsOddField();
    virtual bool ReservedB();
    virtual bool ReservedC();
    virtual bool ReservedD();
    virtual bool ReservedE();
    virtual bool ReservedF();
    virtual bool IsMultiprocessingEnabled();
    virtual bool GetHostFrameInfo(int32_t* width, int32_t* height, float* rate);
    virtual bool IsDraftQuality();
    virtual void ReservedG(int32_t) = 0;
    virtual void ReservedH(int32_t, int32_t, int32_t) = 0;
    // 2 for the host's high quality, 1 for low.
    virtual int32_t GetQualityLevel() = 0;
    // Asks whether to go on: non-zero means stop now. The answer is also kept as lastError.
    virtual int16_t Progress(int32_t current, int32_t total);
    virtual int16_t ReportError() = 0;
    virtual bool InvertsFieldParity();

    TQXWorld outputView;
    int32_t configA = 32;
    int32_t configB = 30;
    WorkerPool* ownPool = nullptr;
    WorkerPool* lentPool = nullptr;
    HostDefaults defaults;
    int16_t lastError = 0;  // last progress answer, or -108 after a failed image allocation
    int32_t fieldIndex = 0;
};

// Live HostServices objects.
int32_t HostServicesInstanceCount();

// The stop checks of a row loop over rows [first, last), asked ahead so that the rows can then run
// in bands: before every row whose index is a multiple of 64, and after each such row (or after
// every row, with afterEveryRow). Answers the end of the rows the loop would have run: a stop
// answered before row y ends them at y, one answered after row y at y + 1, no stop at last;
// stopped tells which.
int32_t AskStopChecksAhead(HostServices& host, int32_t first, int32_t last, bool afterEveryRow,
                           bool& stopped);

// The services of an After Effects host call, bound to the call's effect (not owned).
class AeHostServices : public HostServices {
public:
    explicit AeHostServices(EffectBase* boundEffect);
    ~AeHostServices() override;

    void NotifyEffect(int16_t what, int32_t value) override;
    int16_t GetEffectStatus() override;
    TQXWorld GetOutputView() override;
    bool IsInterlaced() override;
    bool IsOddField() override;
    bool ReservedB() override;
    bool ReservedE() override;
    bool IsMultiprocessingEnabled() override;
    bool IsDraftQuality() override;
    void ReservedG(int32_t) override;
    void ReservedH(int32_t, int32_t, int32_t) override;
    int32_t GetQualityLevel() override;
    // Calls the host's progress callback every time; its answer (16 bits) becomes lastError.
    int16_t Progress(int32_t current, int32_t total) override;
    // Shows the message that fits lastError and returns lastError.
    int16_t ReportError() override;

    virtual int32_t* GetExtraWordRef();
    virtual int32_t GetExtraWord();
    virtual bool ReservedI();
    virtual bool ReservedJ();
    virtual bool ReservedK();
    virtual bool ReservedL();
    virtual bool ReservedM();
    virtual bool ReservedN();
    virtual void ReservedO(int32_t);
    virtual int32_t* ClearValue(int32_t* out);
    virtual int32_t ReservedP();

    // Shows message index of list 420 through the effect (nothing without an effect).
    void ReportMessage(int16_t index);

    int32_t extraWord = 0;
    EffectBase* effect = nullptr;
};

// Add-on library facility of the framework kit (no command of this effect uses it).
void* LoadAddOnLibrary(int16_t nameId);
void* GetAddOnProc(int16_t nameId);
void FreeAddOnLibrary();
