#include "sor/SorLinearTable.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockZRVParameters.h"

namespace {

// The scales used last; a trace read without a stored scale brings one of
// its own, so the list is bounded (half a megabyte a table).
constexpr size_t KeptTables = 8;

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<const SorLinearTable>> tables;  // most recent last
};

// Destroyed with the module that holds it, so that unloading one frees its
// tables.
Registry& registry()
{
  static Registry r;
  return r;
}

}  // namespace

bool SorLinearTable::Scale::operator==(const Scale& other) const
{
  // The floor by its bits: -0.0 and 0.0 are different scales to the pow.
  return sf == other.sf && temperature == other.temperature && belowFloorFactor == other.belowFloorFactor &&
         std::memcmp(&floor, &other.floor, sizeof floor) == 0;
}

std::shared_ptr<const SorLinearTable> SorLinearTable::Of(const Scale& scale)
{
  // No thread-local cache: one with a destructor would keep a module built
  // with this from ever being unloaded.
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (!r.tables.empty() && r.tables.back()->GetScale() == scale)
    return r.tables.back();
  for (auto it = r.tables.begin(); it != r.tables.end(); ++it)
    if ((*it)->GetScale() == scale) {
      std::shared_ptr<const SorLinearTable> found = *it;
      r.tables.erase(it);
      r.tables.push_back(found);
      return found;
    }
  if (r.tables.size() >= KeptTables)
    r.tables.erase(r.tables.begin());
  r.tables.push_back(std::make_shared<const SorLinearTable>(scale));
  return r.tables.back();
}

SorLinearTable::SorLinearTable(const Scale& scale) : scale_(scale)
{
  for (auto& entry : entries_)
    entry.store(Unfilled, std::memory_order_relaxed);
}

double SorLinearTable::Fill(uint16_t v) const
{
  const double value =
      TSorBlockZRVParameters::LinearValueOnScale(static_cast<double>(Level(v)), scale_.floor, scale_.belowFloorFactor);
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  entries_[v].store(bits, std::memory_order_relaxed);
  return value;
}

void SorLinearTable::FillFloats(uint32_t run) const
{
  std::lock_guard lock(floatsMutex_);
  if (floatsReady_[run].load(std::memory_order_relaxed))
    return;
  for (uint32_t v = run * FloatRun; v < (run + 1) * FloatRun; ++v)
    floats_[v] = static_cast<float>(Value(static_cast<uint16_t>(v)));
  floatsReady_[run].store(true, std::memory_order_release);
}

namespace {

// Points checked and filled at a time: a block's levels are compared in one
// pass without an exit, so that the comparison becomes vector instructions.
constexpr size_t LevelBlock = 64;

// Whether levels[0 .. n - 1] are the levels of samples[0 .. n - 1], bits
// compared (so -0.0 is not 0.0).
template <bool Temperature>
bool AreLevelsOf(const uint16_t* samples, const float* levels, size_t n, int32_t sf)
{
  uint32_t differ = 0;
  for (size_t i = 0; i < n; ++i) {
    const float fromSample = SorLevelOfSample(samples[i], sf, Temperature);
    uint32_t a = 0, b = 0;
    std::memcpy(&a, &fromSample, sizeof a);
    std::memcpy(&b, &levels[i], sizeof b);
    differ |= a ^ b;
  }
  return differ == 0;
}

// The same over a whole block: a count known here is what lets the
// compiler use vector instructions.
template <bool Temperature>
bool AreLevelsOfBlock(const uint16_t* samples, const float* levels, int32_t sf)
{
  return AreLevelsOf<Temperature>(samples, levels, LevelBlock, sf);
}

}  // namespace

bool SorLinearTable::AreLevels(const uint16_t* samples, const float* levels, size_t n) const
{
  if (n == LevelBlock)
    return scale_.temperature ? AreLevelsOfBlock<true>(samples, levels, scale_.sf)
                              : AreLevelsOfBlock<false>(samples, levels, scale_.sf);
  return scale_.temperature ? AreLevelsOf<true>(samples, levels, n, scale_.sf)
                            : AreLevelsOf<false>(samples, levels, n, scale_.sf);
}

const float* SorLinearTable::FloatValuesIfLevels(const uint16_t* samples, const float* levels, size_t n) const
{
  for (size_t first = 0; first < n; first += LevelBlock) {
    const size_t count = std::min(LevelBlock, n - first);
    if (!AreLevels(samples + first, levels + first, count))
      return nullptr;
    for (size_t i = first; i < first + count; ++i)
      if (!floatsReady_[samples[i] / FloatRun].load(std::memory_order_acquire))
        FillFloats(samples[i] / FloatRun);
  }
  return floats_.data();
}

SorPointLinearValues::SorPointLinearValues(const TSorBlockDataPoints& points, double floor, int32_t belowFloorFactor)
{
  const TSorBlockDataPoints1SF* first = points.FirstGroup();
  const int32_t sf = first != nullptr ? first->SF : 0;
  table_ = SorLinearTable::Of({sf, points.TraceKind == SorTraceTemperature, floor, belowFloorFactor});
  if (first != nullptr) {
    samples_ = first->Points.data();
    count_ = first->Count();
  }
}

double SorPointLinearValues::Compute(double level) const
{
  const SorLinearTable::Scale& s = table_->GetScale();
  return TSorBlockZRVParameters::LinearValueOnScale(level, s.floor, s.belowFloorFactor);
}

void SorPointLinearValues::Fill(int32_t first, const float* levels, int32_t count, float* out) const
{
  const SorLinearTable& table = *table_;
  const uint16_t* samples = samples_ + first;
  for (int32_t i = 0; i < count; i += static_cast<int32_t>(LevelBlock)) {
    const int32_t end = std::min(i + static_cast<int32_t>(LevelBlock), count);
    // A block of the samples' own levels reads the table's floats, which
    // are the table's values as floats.
    if (const float* values = table.FloatValuesIfLevels(samples + i, levels + i, static_cast<size_t>(end - i))) {
      for (int32_t k = i; k < end; ++k)
        out[k] = values[samples[k]];
      continue;
    }
    for (int32_t k = i; k < end; ++k) {
      const uint16_t v = samples[k];
      const float fromSample = table.Level(v);
      // Bits, not ==: -0.0 and 0.0 give different linear values.
      out[k] = static_cast<float>(std::memcmp(&fromSample, &levels[k], sizeof fromSample) == 0
                                      ? table.Value(v)
                                      : Compute(static_cast<double>(levels[k])));
    }
  }
}
