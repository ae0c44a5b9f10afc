/*
 * Runs a single line per job, either through the filter's row or column pass or by applying a
 * sparse kernel to one destination row.
 */
#include "filters/line_jobs.h"

#include "filters/box_blur.h"
#include "filters/separable_filter.h"
#include "filters/sparse_kernel.h"

LineJob::~LineJob() = default;

void LineJob::Execute()
{
    if (filter == nullptr) return;
    if (columns)
        filter->ColumnPass(&source, &destination, line);
    else
        filter->RowPass(&source, &destination, line);
}

KernelLineJob::~KernelLineJob() { FxDeleteArray(lineBuffer); }

void KernelLineJob::Execute()
{
    // RowAt needs a line inside the destination, so the range is checked first.
    if (kernel == nullptr || destination.pixels == nullptr || line < 0 || line >= destination.height) return;
    ApplyKernelLine(*kernel, &source, RowAt(destination, line), line, lineBuffer);
}
