#pragma once
// The warp grid of the strip-parallel renderer: for every corner of every destination pixel the
// source position that lands there, and the edge fades and pull that move a grid toward the
// identity before it is drawn.
//
// Conventions:
// - Node (i, x) is the top-left corner of destination pixel (i, x); its identity position is
//   (256 i, 256 x). Positions are 24.8 in the source's pixel grid (256 = one pixel).
// - Row i holds positions only when built[i] is set, and then for the node columns first[i] ..
//   last[i], both included.
// - Moves toward the identity use arithmetic shifts on the displacement (round toward minus
//   infinity), as the renderer's integer arithmetic has always done.
#include <cstdint>

#include "image/area_sampler.h"  // WarpNode: the grid point shared with the area sampler

class IntPlane;

class WarpMap
{
  public:
    // nodeRowCount = destination height + 1, nodeColumnCount = destination width + 1. The arrays
    // come from the non-throwing path: ok is 1 with every built flag 0 when all four were had, else
    // ok is 0 and the arrays are freed. Nodes are zero-filled.
    WarpMap(int32_t nodeRowCount, int32_t nodeColumnCount);
    ~WarpMap();
    WarpMap(const WarpMap&) = delete;
    WarpMap& operator=(const WarpMap&) = delete;

    WarpNode* Row(int32_t i) { return nodes + static_cast<int64_t>(i) * nodeColumns; }
    const WarpNode* Row(int32_t i) const { return nodes + static_cast<int64_t>(i) * nodeColumns; }

    // Moves every built node toward its identity position by the product of the module's edge
    // tables (BuildEdgeTables must have run for this map's size): a node keeps w / 4096 of its
    // displacement, w = (row entry x column entry) >> 20. A built row whose columns leave the map
    // ends the fade there. Does nothing once abort is set.
    void ApplyEdgeFade();
    // Moves row i's nodes toward the identity by the pull grid's weights (0..4096, 4096 = onto the
    // identity) when the grid's row i is open and the map's row i is built. Columns beyond the grid
    // count as weight 0.
    void PullRow(int32_t row, const IntPlane* pullGrid);

    WarpNode* nodes = nullptr;  // nodeRows x nodeColumns, row by row
    int32_t nodeRows = 0;
    int32_t nodeColumns = 0;
    int32_t* first = nullptr;   // per node row: first column holding a position
    int32_t* last = nullptr;    // per node row: last column holding a position (inclusive)
    uint8_t* built = nullptr;   // per node row: the row holds positions
    uint8_t ok = 0;             // every array was allocated
    // A band job's progress call asked to stop. Set to 1 by whichever band asks, never cleared,
    // read at the start of each band: a relaxed atomic byte, since bands on several workers touch it.
    uint8_t abort = 0;

    void SetAbort();
    bool Aborted() const;
};
