#pragma once
// The scripted services object the tests hand to code that reports progress: quality, interlacing
// and the progress answers are the test's to set.
#include <cstdint>

#include "host/host_services.h"
#include "image/tqx_world.h"

class TestHostServices : public HostServices
{
  public:
    int32_t quality = 2;
    bool interlaced = false;
    int32_t progressCalls = 0;
    // From progress call number stopAtCall on (counted from 1; 0: never) the answer is stopAnswer.
    int32_t stopAtCall = 0;
    int16_t stopAnswer = 1;
    // Off: progress always answers 0 and leaves lastError as the code under test set it.
    bool scriptsProgress = true;

    void NotifyEffect(int16_t, int32_t) override {}
    TQXWorld GetOutputView() override { return TQXWorld(); }
    bool IsInterlaced() override { return interlaced; }
    void ReservedG(int32_t) override {}
    void ReservedH(int32_t, int32_t, int32_t) override {}
    int32_t GetQualityLevel() override { return quality; }
    int16_t Progress(int32_t, int32_t) override
    {
        ++progressCalls;
        if (!scriptsProgress) return 0;
        lastError = static_cast<int16_t>(stopAtCall != 0 && progressCalls >= stopAtCall ? stopAnswer : 0);
        return lastError;
    }
    int16_t ReportError() override { return lastError; }
};
