#pragma once
// Runs a test body once on the plain loops and once on the AVX2 loops (when the processor has
// them), so that each fast path is held to the same expected values as the plain code.
#include <gtest/gtest.h>

#include "image/cpu_features.h"

template <class Body>
void ForEachLoopPath(Body body)
{
    for (bool avx2 : {false, true}) {
        AllowAvx2(avx2);
        if (avx2 && !UseAvx2()) break;  // this processor has only the plain loops
        SCOPED_TRACE(avx2 ? "AVX2 loops" : "plain loops");
        body();
    }
    AllowAvx2(true);
}
