// The linear value of every 16-bit sample of one level scale, shared by all
// traces on that scale: a sample's level is one of 65,536 values, so its
// linear value (one pow) is worked out once per process and then looked up.
// Entries are filled the first time a sample is asked for, so a short trace
// costs no more than before; every entry is exactly the value
// TSorBlockZRVParameters::LinearValueOnScale gives the sample's level.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

class TSorBlockDataPoints;

// Level in dB of a sample: v x SF x 1e-6 dB below the reference; temperature
// traces hold signed values above it, so a point below 0 °C reads negative.
inline float SorLevelOfSample(uint16_t v, int32_t sf, bool temperature)
{
  if (temperature)
    return static_cast<float>(static_cast<int16_t>(v) * sf * 1e-6);
  return static_cast<float>(-static_cast<int32_t>(v) * sf * 1e-6);
}

class SorLinearTable {
public:
  struct Scale {
    int32_t sf = 1000;
    bool temperature = false;
    double floor = 0;
    int32_t belowFloorFactor = 1;
    bool operator==(const Scale& other) const;
  };

  // The table of scale; the same one for every caller while it is in use.
  static std::shared_ptr<const SorLinearTable> Of(const Scale& scale);

  explicit SorLinearTable(const Scale& scale);
  SorLinearTable(const SorLinearTable&) = delete;
  SorLinearTable& operator=(const SorLinearTable&) = delete;

  const Scale& GetScale() const { return scale_; }
  float Level(uint16_t v) const { return SorLevelOfSample(v, scale_.sf, scale_.temperature); }
  // LinearValueOnScale of Level(v).
  double Value(uint16_t v) const
  {
    const uint64_t bits = entries_[v].load(std::memory_order_relaxed);
    if (bits != Unfilled) {
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    return Fill(v);
  }
  // Value(v) as a float for every v in samples[0 .. n - 1], in an array
  // indexed by the sample (a point's value is then one load), when
  // levels[0 .. n - 1] are the samples' levels; null when a level is not
  // its sample's (bits compared, so -0.0 is not 0.0).
  const float* FloatValuesIfLevels(const uint16_t* samples, const float* levels, size_t n) const;

private:
  // A NaN pattern: a finite level never gives a NaN linear value.
  static constexpr uint64_t Unfilled = 0x7FF4'5A3C'0000'0001ull;

  double Fill(uint16_t v) const;
  // Whether levels[0 .. n - 1] are the levels of samples[0 .. n - 1], bits
  // compared.
  bool AreLevels(const uint16_t* samples, const float* levels, size_t n) const;
  void FillFloats(uint32_t run) const;

  // The float values are filled a run of samples at a time, so that a
  // short trace costs a few runs rather than all 65,536 values.
  static constexpr uint32_t FloatRun = 256;

  Scale scale_;
  // Relaxed atomics: two threads filling one entry store the same bits.
  mutable std::array<std::atomic<uint64_t>, 65536> entries_;
  // Written under floatsMutex_ before their run is marked ready, read only
  // after: plain floats, so a read is one load.
  mutable std::array<float, 65536> floats_{};
  mutable std::array<std::atomic<bool>, 65536 / FloatRun> floatsReady_{};
  mutable std::mutex floatsMutex_;
};

// The linear values of one data-points block's levels on one scale: a
// level that is the one its sample gives comes from the shared table, any
// other (a level set by hand, an index outside the samples) is computed.
// Either way the value is LinearValueOnScale of the level given.
class SorPointLinearValues {
public:
  SorPointLinearValues(const TSorBlockDataPoints& points, double floor, int32_t belowFloorFactor);

  // Linear value of level, the level of point i as the caller has it.
  double At(int32_t i, double level) const
  {
    double value;
    if (FromSample(i, level, value))
      return value;
    return Compute(level);
  }
  // At's value from the shared table where level is point i's sample's
  // own; false (value untouched) where At computes it.
  bool FromSample(int32_t i, double level, double& value) const
  {
    if (i >= 0 && i < count_) {
      const uint16_t v = samples_[i];
      const double fromSample = static_cast<double>(table_->Level(v));
      if (std::memcmp(&fromSample, &level, sizeof level) == 0) {
        value = table_->Value(v);
        return true;
      }
    }
    return false;
  }
  const SorLinearTable::Scale& GetScale() const { return table_->GetScale(); }

  // The linear values of levels[0 .. count - 1], the levels of points
  // first on (all of them samples of the block), as floats into out.
  void Fill(int32_t first, const float* levels, int32_t count, float* out) const;

private:
  double Compute(double level) const;

  std::shared_ptr<const SorLinearTable> table_;
  const uint16_t* samples_ = nullptr;
  int32_t count_ = 0;
};
