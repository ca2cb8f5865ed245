// DataPts: the measured curve as 16-bit samples in scale-factor groups and,
// in memory, the first group's samples as levels in dB.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sor/SorLinearPointsSource.h"
#include "sor/TQdArray.h"
#include "sor/TSorBlock.h"
#include "sor/TSorBlockDataPoints1SF.h"

// Level of an index outside the curve, dB.
constexpr float SorLevelOutside = -65.5f;

// Trace kinds, as the maker parameters set them.
enum SorTraceKind : int32_t {
  SorTraceReflectogram = 0,  // "RL"
  SorTraceAntiStokes = 1,    // "AS"
  SorTraceTemperature = 2,   // "TC"
};

class TSorBlockDataPoints : public TSorBlock {
public:
  TSorBlockDataPoints();
  // Whatever still waits to be built from the levels is built first.
  ~TSorBlockDataPoints() override;

  int32_t GetTypeId() const override { return SorTypeDataPoints; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  // Every group is written, with TNDP their total and TSF their count.
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // The first group (always present after construction and every read).
  TSorBlockDataPoints1SF* FirstGroup() const { return Groups.At(0); }
  // Samples of the first group.
  int32_t GetPointsCount() const;
  // Level of point i of the first group, SorLevelOutside outside it.
  float GetLevel(int32_t i) const
  {
    return i >= 0 && static_cast<size_t>(i) < Levels.size() ? Levels[static_cast<size_t>(i)] : SorLevelOutside;
  }
  // Sets the trace kind; the levels are computed again when it changes.
  void SetTraceKind(int32_t kind);

  void ComputeLevels();
  // Raw sample of a level in point i of the first group: trunc(-level /
  // SF x 1e6), held to 0..65535 (a level above 0 dB gives 0, not a wrapped
  // value). Returns the stored sample; an index outside the group changes
  // nothing and gives 0.
  uint16_t SetRawLevel(int32_t i, double level);
  // SetRawLevel, then the level itself as point i's float level. Inline:
  // the analysis sets most points of a trace.
  uint16_t SetLevel(int32_t i, double level) { return SetPoint(i, level, static_cast<float>(level)); }
  uint16_t SetLevelF(int32_t i, float level) { return SetPoint(i, level, level); }
  // SetLevelF for a pass that sets most points of the first group: the
  // group, its size and what waits on the levels are seen to at the first
  // level set, not at every one. Valid while nothing else changes the
  // block's groups or levels.
  class LevelWriter {
  public:
    LevelWriter() = default;
    explicit LevelWriter(TSorBlockDataPoints& block) : block_(&block) {}
    void Set(int32_t i, float level)
    {
      if (!open_)
        Open();
      if (static_cast<uint32_t>(i) < static_cast<uint32_t>(count_)) {
        samples_[static_cast<size_t>(i)] = SampleOfLevel(level, sf_);
        levels_[static_cast<size_t>(i)] = level;
      }
    }

  private:
    void Open();

    TSorBlockDataPoints* block_ = nullptr;
    bool open_ = false;
    uint16_t* samples_ = nullptr;
    float* levels_ = nullptr;
    int32_t count_ = 0;
    double sf_ = 0;
  };
  // Revision, trace kind, a copy of the first group only (none when the
  // source has none) and the levels as they stand.
  void Assign(const TSorBlockDataPoints* source);
  // Lowest and highest of the levels 0 to count - 1, ties keeping the first
  // index.
  void FindMinMax(int32_t count, float& minLevel, int32_t& minIndex, float& maxLevel, int32_t& maxIndex) const;
  // Lowest and highest level over first to end - 1 with their indices; the
  // result is the mean level (single precision).
  float RangeStatistics(int32_t first, int32_t end, float& minLevel, int32_t& minIndex, float& maxLevel,
                        int32_t& maxIndex) const;
  // Lowest and highest level over first to end - 1 with their first
  // indices, as a walk over every point would find them; only the points
  // held are walked, however far the range reaches past them.
  void FindExtremes(int32_t first, int64_t end, float& minLevel, int32_t& minIndex, float& maxLevel,
                    int32_t& maxIndex) const;
  float FindHighest(int32_t first, int64_t end, int32_t& index) const;
  float GetMinLevel() const;
  // The lowest level ComputeLevels gives the first group's samples, found
  // from the samples themselves (the same value as GetMinLevel while the
  // levels are the ones ComputeLevels made, at a fraction of the cost).
  float GetMinLevelOfSamples() const;

  // Linear points that wait to be built from these levels: they are built
  // (or keep the samples they read) before the levels change through this
  // block's operations (reading, ComputeLevels, SetRawLevel, SetLevel,
  // StoreLevel, Assign) or the block goes away.
  // Levels or samples changed directly are not seen.
  void AddDependent(std::shared_ptr<SorLinearPointsSource> source);

  TQdArray<TSorBlockDataPoints1SF> Groups;
  int32_t TraceKind = SorTraceReflectogram;
  std::vector<float> Levels;

private:
  void StoreLevel(int32_t i, float level);
  // Point i's sample from level and its float level stored, at once.
  uint16_t SetPoint(int32_t i, double level, float stored)
  {
    TSorBlockDataPoints1SF* first = FirstGroup();
    if (first == nullptr || i < 0 || i >= first->Count())
      return 0;
    BeforeLevelsChange();
    const uint16_t raw = StoreSample(*first, i, level);
    StoreLevelOf(*first, i, stored);
    return raw;
  }
  // i is a point of first.
  static uint16_t StoreSample(TSorBlockDataPoints1SF& first, int32_t i, double level)
  {
    const uint16_t value = SampleOfLevel(level, first.SF);
    first.Points[static_cast<size_t>(i)] = value;
    return value;
  }
  // sf: the group's SF (exactly as a double).
  static uint16_t SampleOfLevel(double level, double sf)
  {
    // A sample v stands for -v x SF x 1e-6 dB.
    const double raw = -level / sf * 1000000;
    if (raw >= 65535.0)
      return 65535;
    return raw > 0 ? static_cast<uint16_t>(raw) : 0;
  }
  void StoreLevelOf(const TSorBlockDataPoints1SF& first, int32_t i, float level)
  {
    HoldLevelsOf(first);
    Levels[static_cast<size_t>(i)] = level;
  }
  // A level for every sample of first.
  void HoldLevelsOf(const TSorBlockDataPoints1SF& first)
  {
    if (Levels.size() < first.Points.size())
      Levels.resize(first.Points.size(), SorLevelOutside);
  }
  // Builds what waits on the levels as they stand now, or leaves it the
  // samples; samplesStay is false when the groups are about to go. Inline:
  // every point set asks, and mostly nothing waits.
  void BeforeLevelsChange(bool samplesStay = true)
  {
    if (dependent_)
      LeaveLevels(samplesStay);
  }
  void LeaveLevels(bool samplesStay);

  std::shared_ptr<SorLinearPointsSource> dependent_;
};
