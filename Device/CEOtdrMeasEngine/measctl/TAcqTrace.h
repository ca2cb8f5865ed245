// The acquired-trace record: the accumulated sums of one pass, kept in up to
// three segments read at different point spacings, with the zero, noise and
// gain values every processing step works with; and the small operations
// through which that processing reads and writes samples.
#pragma once

#include <cstdint>
#include <memory>

// One segment of samples. Positions are fine positions of the read-out:
// sample i covers the positions start + i * step onwards.
struct TAcqSegment {
  std::unique_ptr<uint32_t[]> samples;  // count entries, or null
  int32_t start = 0;
  int32_t count = 0;  // 0: the segment is absent
  int32_t step = 1;
  int32_t phases = 1;  // interleaved acquisitions merged in

  TAcqSegment() = default;
  TAcqSegment(const TAcqSegment&) = delete;
  TAcqSegment& operator=(const TAcqSegment&) = delete;
  TAcqSegment(TAcqSegment&&) = default;
  TAcqSegment& operator=(TAcqSegment&&) = default;

  // Deep copy of start, count, step and samples; phases stay.
  void Assign(const TAcqSegment& source);
  // Zeroed samples for count entries (none when count is 0).
  void Allocate();
  // Frees the samples and sets count to 0.
  void Free();
  int32_t End() const { return start + count * step; }
  // Sample and hold: 0 before start, the last sample at or beyond the end.
  uint32_t ValueAt(int32_t position) const;
  // The first index in [from, to) of the largest positive sample; out is
  // left as it is when there is none or the range is not inside the segment.
  void FindMaxIndex(int32_t from, int32_t to, int32_t& index) const;
  // Merges another segment block-wise, k samples a block: a block of this
  // segment, then the matching block of the other, and so on.
  void Interleave(const TAcqSegment& other, int32_t k);
};

struct TAcqTrace {
  TAcqSegment segFirst, segMain, segLast;
  std::unique_ptr<float[]> levels;  // levelCount entries, or null
  int32_t levelCount = 0;
  int32_t noiseStart = 0;
  int32_t noiseLength = 0;
  uint32_t fullScale = 0;
  uint32_t floorLevel = 0;
  int32_t accumulations = 0;
  uint32_t zeroLevel = 0;
  uint32_t noiseRms = 0;
  uint32_t span = 0;
  int32_t pulsePoints = 0;
  int32_t windowPoints = 0;
  double gain = 1.0;
  double relGain = 1.0;
  double nonlinFactor = 1.0;
  double zeroRatio = 0.0;
  double scale = 1.0;
  double linCoeff = 0.0;
  int32_t ratioFixed = 0;
  int32_t calibrated = 0;

  TAcqTrace() = default;
  TAcqTrace(const TAcqTrace&) = delete;
  TAcqTrace& operator=(const TAcqTrace&) = delete;
  TAcqTrace(TAcqTrace&&) = default;
  TAcqTrace& operator=(TAcqTrace&&) = default;

  // Frees samples and levels; zeroLevel, noiseRms, ratioFixed, calibrated 0.
  void Clear();
  // Deep copy of segments (not their phases), scalars and levels.
  void Assign(const TAcqTrace& source);
  // levels[i] = sample i - zeroLevel over the global index.
  void BuildLevels();
  // The number of samples of the three segments.
  int32_t TotalCount() const { return segFirst.count + segMain.count + segLast.count; }
};

// --- Sample access by global index and position -----------------------------
// The global index runs through segFirst, segMain and segLast in order.

// Position of a global index; 0 beyond the last segment.
int32_t PositionOfIndex(const TAcqTrace& record, int32_t index);
// The sample covering a position, 0 when none does (gaps, before, beyond).
uint32_t ValueAtPosition(const TAcqTrace& record, int32_t position);
// Stores a sample by global index; nothing beyond the last segment.
void SetSampleAt(TAcqTrace& record, int32_t index, uint32_t value);
// Stores zeroLevel + (a * weight + b) / (weight + 1); nothing when a is 0.
void BlendSample(TAcqTrace& record, int32_t index, uint32_t a, uint32_t b, float weight);
// The largest sample of the record (0 without samples).
uint32_t PeakLevel(const TAcqTrace& record);
// (peak - zero) / (full scale - zero); 0 when full scale equals the zero.
double RelativePeak(const TAcqTrace& record);
// Mean level above zero over the global indexes [from, to).
double MeanLevel(const TAcqTrace& record, int32_t from, int32_t to);
// The index of segMain at which the strong signal ends.
int32_t FindSignalEnd(const TAcqTrace& record);
