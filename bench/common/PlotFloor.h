// The drawing floor of a report's trace plots: for each trace a plot bitmap
// of the report's resolution cleared and the trace drawn once across it as
// a line through each pixel column's lowest and highest point (found before
// the timing), the least any report of those traces paints.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// Median CPU seconds of drawing every trace of traces once so, each on a
// width x height plot.
double PlotFloorSeconds(const std::vector<std::vector<uint16_t>>& traces, int width, int height);

// The same with each trace's column minima and maxima found in the timing
// too: one pass over every point read, as a plot rebuilt from the traces.
double PlotFromPointsFloorSeconds(const std::vector<std::vector<uint16_t>>& traces, int width, int height);

// Every trace drawn from its points into one width x height box cleared
// once, as a view of several traces paints them.
double BoxFromPointsFloorSeconds(const std::vector<std::vector<uint16_t>>& traces, int width, int height);

// Median CPU seconds of one copy of a width x height picture between two
// bitmaps, the least a paint of a picture made before does.
double BlitFloorSeconds(int width, int height);

// Median CPU seconds of one fill of a width x height picture, the least
// that any drawing of a page of that size writes.
double FillFloorSeconds(int width, int height);

// Median CPU seconds of a line across a box of that height drawn twice in
// exclusive-or (the old place erased, the new one drawn), the least a
// marker moved without a repaint draws.
double XorLineFloorSeconds(int width, int height);

// The points of the first group of a trace file, as read.
std::vector<uint16_t> TraceFileSamples(const std::vector<uint8_t>& file);

}  // namespace bench
