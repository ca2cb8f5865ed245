#include "sor/TSorBlockDataPoints.h"

#include <algorithm>
#include <limits>

#include "sor/SorLinearTable.h"

namespace {

// The lowest (or, with Highest, the highest) of n > 0 values taken as
// int16_t, in eight lanes so that the comparisons do not wait on each other
// and become one vector instruction.
template <bool Highest>
int16_t Extreme(const uint16_t* values, size_t n, uint16_t flip)
{
  auto better = [](int16_t a, int16_t b) { return Highest ? (a > b ? a : b) : (a < b ? a : b); };
  auto value = [&](size_t i) { return static_cast<int16_t>(values[i] ^ flip); };
  int16_t lane[8];
  for (int16_t& v : lane)
    v = value(0);
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (size_t k = 0; k < 8; ++k)
      lane[k] = better(value(i + k), lane[k]);
  for (; i < n; ++i)
    lane[0] = better(value(i), lane[0]);
  int16_t result = lane[0];
  for (int16_t v : lane)
    result = better(v, result);
  return result;
}

// The same over the values as unsigned: with the top bit flipped they
// order as signed ones.
template <bool Highest>
uint16_t ExtremeUnsigned(const uint16_t* values, size_t n)
{
  return static_cast<uint16_t>(static_cast<uint16_t>(Extreme<Highest>(values, n, 0x8000)) ^ 0x8000);
}

// Levels found in blocks of this many by FindExtremes.
constexpr int64_t ExtremesBlock = 64;

// The lowest and highest of a block's levels that are not NaN (+inf and
// -inf when all are), in eight lanes that become vector instructions.
void BlockExtremes(const float* block, float& low, float& high)
{
  constexpr float Inf = std::numeric_limits<float>::infinity();
  float lows[8], highs[8];
  for (size_t k = 0; k < 8; ++k) {
    lows[k] = Inf;
    highs[k] = -Inf;
  }
  for (int64_t i = 0; i < ExtremesBlock; i += 8)
    for (size_t k = 0; k < 8; ++k) {
      const float v = block[i + static_cast<int64_t>(k)];
      lows[k] = v < lows[k] ? v : lows[k];
      highs[k] = v > highs[k] ? v : highs[k];
    }
  low = Inf;
  high = -Inf;
  for (size_t k = 0; k < 8; ++k) {
    low = lows[k] < low ? lows[k] : low;
    high = highs[k] > high ? highs[k] : high;
  }
}

// The first index of a block whose level equals value, a level of it.
int64_t FirstEqual(const float* block, float value)
{
  int64_t i = 0;
  while (!(block[i] == value))
    ++i;
  return i;
}

// The levels of n samples, eight at a time: a block of fixed length is
// turned into vector instructions, the same conversions as one by one.
template <bool Temperature>
void LevelsOfSamples(const uint16_t* points, size_t n, int32_t sf, float* out)
{
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (size_t k = 0; k < 8; ++k)
      out[i + k] = SorLevelOfSample(points[i + k], sf, Temperature);
  for (; i < n; ++i)
    out[i] = SorLevelOfSample(points[i], sf, Temperature);
}

}  // namespace

TSorBlockDataPoints::TSorBlockDataPoints() : TSorBlock("DataPts", 200) { Groups.Add(new TSorBlockDataPoints1SF()); }

TSorBlockDataPoints::~TSorBlockDataPoints() { BeforeLevelsChange(false); }

void TSorBlockDataPoints::AddDependent(std::shared_ptr<SorLinearPointsSource> source)
{
  if (dependent_ != source)
    BeforeLevelsChange();
  dependent_ = std::move(source);
}

void TSorBlockDataPoints::LeaveLevels(bool samplesStay)
{
  const std::shared_ptr<SorLinearPointsSource> dependent = std::move(dependent_);
  TSorBlockDataPoints1SF* first = FirstGroup();
  dependent->BeforeLevelsChange(first != nullptr ? &first->Points : nullptr, samplesStay);
}

int32_t TSorBlockDataPoints::GetPointsCount() const
{
  const TSorBlockDataPoints1SF* first = FirstGroup();
  return first != nullptr ? first->Count() : 0;
}

void TSorBlockDataPoints::ReadBody(TSorFile& stream)
{
  if (!ReadHeader(stream))
    return;
  BeforeLevelsChange(false);
  int32_t tndp = 0;
  int16_t tsf = 0;
  stream.ReadI32(tndp);
  stream.ReadI16(tsf);
  Groups.Clear();
  const int32_t count = tsf > 1 ? tsf : 1;
  for (int32_t g = 0; g < count; ++g) {
    auto* group = new TSorBlockDataPoints1SF();
    group->RevisionNo = RevisionNo;
    Groups.Add(group);
    group->ReadBody(stream);
    // The group count is only a claim: none are made beyond the data.
    if (stream.GetStatus() != SorStatusOk)
      break;
  }
  ComputeLevels();
}

void TSorBlockDataPoints::WriteBody(TSorFile& stream)
{
  WriteIdentifier(stream);
  // Groups beyond the first are kept and written back, not dropped.
  int64_t total = 0;
  for (int32_t g = 0; g < Groups.Count(); ++g)
    total += Groups.At(g)->Count();
  stream.WriteI32(static_cast<int32_t>(total));
  stream.WriteI16(static_cast<int16_t>(Groups.Count()));
  for (int32_t g = 0; g < Groups.Count(); ++g)
    Groups.At(g)->WriteBody(stream);
}

void TSorBlockDataPoints::Dump(FILE* out)
{
  DumpTitle(out, "DataPoints");
  std::fprintf(out, "BID  = '%s'\n", BlockId.c_str());
  std::fprintf(out, "TNDP = %ld\n", static_cast<long>(GetPointsCount()));
  std::fprintf(out, "TSF  = %hd\n", static_cast<int16_t>(Groups.Count()));
  if (GetPointsCount() < 1)
    return;
  for (int32_t g = 0; g < Groups.Count(); ++g) {
    std::fprintf(out, "%s", SorDumpRecordRule);
    std::fprintf(out, "// data block #%d \n", g + 1);
    Groups.At(g)->Dump(out);
  }
}

void TSorBlockDataPoints::SetTraceKind(int32_t kind)
{
  if (kind == TraceKind)
    return;
  TraceKind = kind;
  ComputeLevels();
}

void TSorBlockDataPoints::ComputeLevels()
{
  BeforeLevelsChange();
  const TSorBlockDataPoints1SF* first = FirstGroup();
  const size_t n = first != nullptr ? first->Points.size() : 0;
  // Built in one pass into exactly n entries.
  std::vector<float> levels(n);
  if (n > 0) {
    const int32_t sf = first->SF;
    const uint16_t* points = first->Points.data();
    if (TraceKind == SorTraceTemperature)
      LevelsOfSamples<true>(points, n, sf, levels.data());
    else
      LevelsOfSamples<false>(points, n, sf, levels.data());
  }
  Levels.swap(levels);
}

void TSorBlockDataPoints::FindMinMax(int32_t count, float& minLevel, int32_t& minIndex, float& maxLevel,
                                     int32_t& maxIndex) const
{
  FindExtremes(0, count, minLevel, minIndex, maxLevel, maxIndex);
}

float TSorBlockDataPoints::RangeStatistics(int32_t first, int32_t end, float& minLevel, int32_t& minIndex,
                                           float& maxLevel, int32_t& maxIndex) const
{
  minLevel = maxLevel = GetLevel(first);
  minIndex = maxIndex = first;
  if (end <= first)
    return GetLevel(first);
  float sum = minLevel;
  for (int32_t i = first + 1; i < end; ++i) {
    const float level = GetLevel(i);
    sum += level;
    if (level < minLevel) {
      minLevel = level;
      minIndex = i;
    }
    if (level > maxLevel) {
      maxLevel = level;
      maxIndex = i;
    }
  }
  return sum / static_cast<float>(end - first);
}

void TSorBlockDataPoints::FindExtremes(int32_t first, int64_t end, float& minLevel, int32_t& minIndex, float& maxLevel,
                                       int32_t& maxIndex) const
{
  minLevel = maxLevel = GetLevel(first);
  minIndex = maxIndex = first;
  const auto take = [&](int64_t i, float level) {
    if (level < minLevel) {
      minLevel = level;
      minIndex = static_cast<int32_t>(i);
    }
    if (level > maxLevel) {
      maxLevel = level;
      maxIndex = static_cast<int32_t>(i);
    }
  };
  // Points not held all read SorLevelOutside, so of a run of them only the
  // first can be an extreme, and not even that one before the data, where
  // the first point asked for reads the same: a hostile range of billions
  // costs nothing.
  const int64_t held = static_cast<int64_t>(Levels.size());
  const int64_t next = static_cast<int64_t>(first) + 1;
  int64_t i = std::max<int64_t>(next, 0);
  const int64_t stop = std::min(end, held);
  // Whole blocks by their extremes; a walk in order takes a block's extreme
  // at its first index, and only if it passes the one taken so far.
  for (; i + ExtremesBlock <= stop; i += ExtremesBlock) {
    const float* block = Levels.data() + i;
    float blockLow = 0, blockHigh = 0;
    BlockExtremes(block, blockLow, blockHigh);
    if (blockLow < minLevel) {
      const int64_t at = FirstEqual(block, blockLow);
      minLevel = block[at];
      minIndex = static_cast<int32_t>(i + at);
    }
    if (blockHigh > maxLevel) {
      const int64_t at = FirstEqual(block, blockHigh);
      maxLevel = block[at];
      maxIndex = static_cast<int32_t>(i + at);
    }
  }
  for (; i < stop; ++i)
    take(i, Levels[static_cast<size_t>(i)]);
  if (const int64_t past = std::max(next, held); past < end)
    take(past, SorLevelOutside);
}

float TSorBlockDataPoints::FindHighest(int32_t first, int64_t end, int32_t& index) const
{
  float lowest = 0, highest = 0;
  int32_t lowestIndex = 0;
  FindExtremes(first, end, lowest, lowestIndex, highest, index);
  return highest;
}

float TSorBlockDataPoints::GetMinLevelOfSamples() const
{
  const TSorBlockDataPoints1SF* first = FirstGroup();
  if (first == nullptr || first->Points.empty())
    return GetMinLevel();
  // A sample's level falls as the sample grows for a positive scale factor
  // and rises for a negative one (temperature traces: the other way round,
  // on signed samples), so the lowest level is that of an extreme sample.
  const int32_t sf = first->SF;
  const bool temperature = TraceKind == SorTraceTemperature;
  const uint16_t* points = first->Points.data();
  const size_t n = first->Points.size();
  uint16_t sample = 0;
  if (temperature)
    sample = static_cast<uint16_t>(sf >= 0 ? Extreme<false>(points, n, 0) : Extreme<true>(points, n, 0));
  else
    sample = sf >= 0 ? ExtremeUnsigned<true>(points, n) : ExtremeUnsigned<false>(points, n);
  return SorLevelOfSample(sample, sf, temperature);
}

float TSorBlockDataPoints::GetMinLevel() const
{
  float minLevel = 0, maxLevel = 0;
  int32_t minIndex = 0, maxIndex = 0;
  FindMinMax(GetPointsCount(), minLevel, minIndex, maxLevel, maxIndex);
  return minLevel;
}

uint16_t TSorBlockDataPoints::SetRawLevel(int32_t i, double level)
{
  TSorBlockDataPoints1SF* first = FirstGroup();
  if (first == nullptr || i < 0 || i >= first->Count())
    return 0;
  BeforeLevelsChange();
  return StoreSample(*first, i, level);
}

void TSorBlockDataPoints::LevelWriter::Open()
{
  open_ = true;
  TSorBlockDataPoints1SF* first = block_ != nullptr ? block_->FirstGroup() : nullptr;
  if (first == nullptr || first->Count() == 0)
    return;
  // As the first SetLevelF: what waits on the levels first, then the
  // levels as long as the samples.
  block_->BeforeLevelsChange();
  block_->HoldLevelsOf(*first);
  samples_ = first->Points.data();
  levels_ = block_->Levels.data();
  count_ = first->Count();
  sf_ = first->SF;
}

void TSorBlockDataPoints::StoreLevel(int32_t i, float level)
{
  const TSorBlockDataPoints1SF* first = FirstGroup();
  if (first == nullptr || i < 0 || i >= first->Count())
    return;
  BeforeLevelsChange();
  StoreLevelOf(*first, i, level);
}

void TSorBlockDataPoints::Assign(const TSorBlockDataPoints* source)
{
  if (source == nullptr || source == this)
    return;
  BeforeLevelsChange(false);
  RevisionNo = source->RevisionNo;
  TraceKind = source->TraceKind;
  Groups.Clear();
  if (const TSorBlockDataPoints1SF* group = source->FirstGroup()) {
    auto* copy = new TSorBlockDataPoints1SF();
    Groups.Add(copy);
    copy->Assign(group);
  }
  Levels = source->Levels;
}
