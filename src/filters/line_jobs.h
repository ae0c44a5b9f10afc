#pragma once
// Worker-pool jobs that run one line of a filter pass. Each job holds views of the source and the
// destination (sharing their pixels, owning nothing) and writes only its own destination line.
#include <cstdint>

#include "image/tqx_world.h"
#include "memory_exception.h"
#include "workers/worker_pool.h"

class SeparableFilter;
class ConvolutionKernel;
struct PixelSum;

class LineJob : public PoolJob, public CObject
{
  public:
    LineJob() = default;
    ~LineJob() override;
    LineJob(const LineJob&) = delete;
    LineJob& operator=(const LineJob&) = delete;

    // The filter's ColumnPass(source, destination, line) when columns is set, else its RowPass.
    void Execute() override;

    SeparableFilter* filter = nullptr;
    int32_t line = 0;
    uint8_t columns = 0;
    TQXWorld source;
    TQXWorld destination;
};

// One destination row of a sparse kernel pass, with its own column of sums.
class KernelLineJob : public LineJob
{
  public:
    KernelLineJob() = default;
    // Releases lineBuffer.
    ~KernelLineJob() override;

    // ApplyKernelLine(kernel, source, destination row `line`, line, lineBuffer).
    void Execute() override;

    ConvolutionKernel* kernel = nullptr;
    PixelSum* lineBuffer = nullptr;  // owned (FxNewArray)
};
