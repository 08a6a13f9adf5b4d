#pragma once
// What a Y-T plot is handed of a series: the points of its visible key range, decimated to the
// plot's pixel columns. Few points are handed as they are; many become two per column, its
// minimum and its maximum, read from the store's block summaries, so a redraw costs the same
// whatever the history.
//
// Threads: any (it only reads the store it is given, which belongs to one thread).

#include <vector>

#include "PointStore.h"

struct PlotPoint {
    double key;
    double value;
};

// Replaces out with the points of store to draw over the keys [xLo, xHi] on a plot columns
// pixel columns wide (at least 1). One point beyond each end keeps the line running to the
// edges. At most two points per column: every point in that range. More: for each column its
// minimum and then its maximum, both at the column's middle key; columns wider than two summary
// blocks start on block boundaries, and the last column takes what is left.
void YtColumns(const YtStore& store, double xLo, double xHi, int columns, std::vector<PlotPoint>& out);
