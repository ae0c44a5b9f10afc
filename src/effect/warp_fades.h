#pragma once
// Edge fades of the warp renderer: two module-wide tables, one over the node rows and one over
// the node columns (0..65535, 65535 = no fade), whose product fades a warp toward the identity near
// the chosen image edges. Their soft parts follow a linear-then-quadratic ease curve.
//
// The tables are built and read by one run at a time on the calling thread, before any band job
// starts (LightJob::Execute keeps that order).
#include <cstdint>

// The linear-then-quadratic curve: slope x t below the knee, 1 - curvature x (L - t)^2 from the
// knee to L; both pieces meet with equal value and slope at the knee, and it reaches 1 with zero
// slope at t = L, and stays 1 beyond it.
struct EaseCurve
{
    // kneeFraction is clamped to 0.01 .. 0.99 (a negative or NaN fraction takes 0.01).
    EaseCurve(float lengthIn, float kneeFraction);
    // The curve's value at t (long double, as the table fill uses it).
    long double At(long double t) const;

    float length = 0.0f;     // where the curve reaches 1
    float knee = 0.0f;       // kneeFraction x length
    float slope = 0.0f;      // 2 / (2 knee + q), q = length - knee
    float curvature = 0.0f;  // 1 / (q^2 + 2 knee q)
};

// Edge table kinds.
enum EdgeKind : int32_t {
    kEdgeFlat = 0,
    kEdgeBothEnds = 1,
    kEdgeMiddleNotch = 2,
    kEdgeStart = 3,
    kEdgeEnd = 4,
};

// The module-wide tables: EdgeRowTable has height + 1 entries, EdgeColumnTable width + 1, as of the
// last BuildEdgeTables call (null before the first). EdgeTableRows / EdgeTableColumns hold those
// entry counts.
extern int32_t* EdgeRowTable;
extern int32_t* EdgeColumnTable;
extern int32_t EdgeTableRows;
extern int32_t EdgeTableColumns;

// Makes both tables for an edge mode (0..10; see the pairing in warp_fades.cpp) over a destination
// of height x width. Modes 3, 8 and every value outside 0..10 are flat on both axes. The previous
// tables are freed. False after a failed allocation (shown with AlertOutOfMemory; no tables then).
bool BuildEdgeTables(int32_t edgeMode, int32_t height, int32_t width, float softness);
// Writes entries 0..n of table by kind, with soft length softness x n x 0.5; other kinds write
// nothing.
void FillEdgeTable(int32_t* table, int32_t n, int32_t kind, float softness);
// Frees the module-wide tables (for tests and module unload).
void ReleaseEdgeTables();
