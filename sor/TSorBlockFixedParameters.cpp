/*
 * Holds the acquisition settings of a trace and converts between point numbers and times. The
 * points are split into TPW consecutive groups: NPPW gives the points in each, DS the time of
 * 10,000 points and PWU the pulse width, so the three arrays must keep the same length.
 * SetPulseWidthsCount sizes them together, and ReadBody goes through it before filling them.
 * RunOfPoint and SumPointTimes walk the groups from StartTime, and TimeToPoint walks them the
 * other way, so a change to how one treats a group has to be made in all three.
 */
#include "sor/TSorBlockFixedParameters.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "sor/SorDateTime.h"
#include "sor/SorDistance.h"

TSorBlockFixedParameters::TSorBlockFixedParameters() : TSorBlock("FxdParams", 200), DTS(UtcTimeNow())
{
  // Three groups of which only the first is described.
  SetPulseWidthsCount(3);
  PWU[0] = 10;
  DS[0] = 10;
  NPPW[0] = 10;
}

// Keeps the present values when the count and the array size already match; otherwise all three
// arrays are refilled with zeros and nothing of the old groups is carried over. A negative count
// throws before anything is changed.
void TSorBlockFixedParameters::SetPulseWidthsCount(int32_t n)
{
  if (n == TPW && static_cast<int32_t>(PWU.size()) == n)
    return;
  if (n < 0)
    throw std::bad_alloc();
  TPW = static_cast<int16_t>(n);
  PWU.assign(static_cast<size_t>(n), 0);
  DS.assign(static_cast<size_t>(n), 0);
  NPPW.assign(static_cast<size_t>(n), 0);
}

int32_t TSorBlockFixedParameters::GetPointsCount() const
{
  int64_t count = 0;
  for (int32_t n : NPPW)
    count += n;
  return static_cast<int32_t>(count);
}

double TSorBlockFixedParameters::PointToTime(int32_t i) const { return RunOfPoint(i).TimeOf(i); }

// Walks the groups, adding up the time of each one passed. With DS {10000, 20000} and NPPW {100,
// 50}, point 120 passes group 0, which adds 1.0 x 100, and lands in group 1 with origin 100 and
// step 2.0, which puts it 100 + 2.0 x 20 = 140 after StartTime. The run covers points 100 to 149,
// so a caller can reuse it for its neighbours. A negative index falls into group 0 if that group's
// count is not negative.
TSorBlockFixedParameters::PointTimeRun TSorBlockFixedParameters::RunOfPoint(int32_t i) const
{
  // Point i belongs to the first group g with i - start(g) < NPPW[g]; the
  // indexes that do too lie past every earlier group's end and before g's.
  PointTimeRun run;
  run.time = StartTime();
  run.first = INT64_MIN;
  int64_t start = 0;
  for (size_t g = 0; g < NPPW.size(); ++g) {
    const int64_t next = start + NPPW[g];
    if (i - start < NPPW[g]) {
      run.end = next;
      run.step = DS[g] / 10000.0;
      run.origin = start;
      run.inGroup = true;
      return run;
    }
    run.time = run.time + DS[g] / 10000.0 * NPPW[g];
    // The maximum matters when a count is negative and next steps back. With NPPW {100, -30, 50}
    // the third group starts at 70 and ends at 120, but points below 100 were taken by the first,
    // so its run begins at 100.
    run.first = std::max(run.first, next);
    start = next;
  }
  run.end = INT64_MAX;
  return run;
}

// Sums the times, and their squares, of the points first <= i < end in closed form, so the cost
// grows with the number of groups and not with the number of points. An empty range gives 0 for
// both.
void TSorBlockFixedParameters::SumPointTimes(int64_t first, int64_t end, double& sum, double& squares) const
{
  sum = squares = 0;
  // Adds a <= i < b, where PointToTime gives t + ds x (i - s).
  const auto stretch = [&](int64_t a, int64_t b, double t, double ds, int64_t s) {
    // Clipping to the requested range comes before the sums; a group outside it, or one with a
    // negative count, ends up with b <= a and adds nothing.
    a = std::max(a, first);
    b = std::min(b, end);
    if (b <= a)
      return;
    const double n = static_cast<double>(b - a);
    const double r0 = static_cast<double>(a - s);
    // Sums of r = i - s and of r squared, from r0 over n values.
    const double sr = n * r0 + n * (n - 1) / 2;
    // For r = 2, 3, 4 (r0 = 2, n = 3), sr is 6 + 3 = 9 and srr is 12 + 12 + 5 = 29, which is 4 + 9
    // + 16.
    const double srr = n * r0 * r0 + r0 * n * (n - 1) + (n - 1) * n * (2 * n - 1) / 6;
    sum += n * t + ds * sr;
    squares += n * t * t + 2 * t * ds * sr + ds * ds * srr;
  };
  // As PointToTime walks the groups: an index reaches group g once it lies
  // past the running sums of every group before, and stays there below g's
  // own end; past all of them the time stands still.
  double t = StartTime();
  int64_t start = 0;
  int64_t reached = INT64_MIN;
  for (size_t g = 0; g < NPPW.size(); ++g) {
    const int64_t next = start + NPPW[g];
    stretch(reached, next, t, DS[g] / 10000.0, start);
    t = t + DS[g] / 10000.0 * NPPW[g];
    reached = std::max(reached, next);
    start = next;
  }
  // A step of 0 gives each point past the last group the same time t, so the origin passed here
  // has no effect.
  stretch(reached, INT64_MAX, t, 0, 0);
}

// Inverse of PointToTime, with a fractional result. A time before point 0 gives -1, and one past
// the end gives the points count. With DS {10000, 20000} and NPPW {100, 50}, a time 140 after
// StartTime uses up 100 in group 0, and the remaining 40 at 2.0 per point gives 100 + 20 = 120.
double TSorBlockFixedParameters::TimeToPoint(double t) const
{
  if (PointToTime(0) > t)
    return -1;
  if (t > PointToTime(GetPointsCount()))
    return GetPointsCount();
  double c = t - StartTime();
  if (TPW <= 0)
    return 0;
  double n = 0;
  for (size_t g = 0; g < NPPW.size(); ++g) {
    // A group whose DS or NPPW is 0 has w = 0, so with c at 0 or above it is passed over and its
    // DS is not used as a divisor.
    const double w = DS[g] / 10000.0 * NPPW[g];
    if (w > c)
      return n + c / (DS[g] / 10000.0);
    c = c - w;
    n = n + NPPW[g];
  }
  return n;
}

// Uses the spacing of the first group alone, even if later groups have another DS; without groups
// the time per point is taken as 0.
double TSorBlockFixedParameters::GetPointSpacing() const
{
  const double ds = DS.empty() ? 0.0 : DS[0];
  return SorDistance::KmOfTime(ds / 10000, SorDistance::GroupIndex(GI));
}

int64_t TSorBlockFixedParameters::WholePointAtTime(double t) const
{
  const double p = TimeToPoint(t);
  // Converting a NaN or an out-of-range double to an integer is undefined, and std::clamp lets a
  // NaN through, so it is caught separately.
  if (std::isnan(p))
    return 0;
  return static_cast<int64_t>(std::clamp(p, -1e18, 1e18));
}

// Finds the group whose running point total first exceeds the point at t. A time before point 0
// arrives as -1 and so picks group 0 when its count is not negative; a time past all points gets
// the last entry of PWU.
int16_t TSorBlockFixedParameters::GetPulseWidthAtTime(double t) const
{
  if (TPW <= 0 || PWU.empty())
    return 0;
  const int64_t p = WholePointAtTime(t);
  int64_t sum = 0;
  for (size_t g = 0; g < NPPW.size(); ++g) {
    sum += NPPW[g];
    if (sum > p)
      return PWU[g];
  }
  return PWU.back();
}

// GI is the index times 100,000: 146800 stands for 1.468.
double TSorBlockFixedParameters::GetGroupIndex() const { return GI * 0.00001; }

TString TSorBlockFixedParameters::GetDateTimeText() const { return FormatDateTime(static_cast<int32_t>(DTS)); }

// Fields are read in their stored order, which WriteBody has to mirror. AOD, AT, ARD, TT and WC
// are present only when HasIdentifier holds after the header is read; otherwise they keep their
// former values.
void TSorBlockFixedParameters::ReadBody(TSorFile& stream)
{
  if (!ReadHeader(stream))
    return;
  const bool issue2 = HasIdentifier();
  stream.ReadU32(DTS);
  stream.ReadFixedString(UD, 2);
  stream.ReadI16(AW);
  stream.ReadI32(AO);
  if (issue2)
    stream.ReadI32(AOD);
  stream.ReadI16(TPW);
  const int16_t count = TPW;
  // SetPulseWidthsCount throws on a negative count before it touches TPW, so TPW is first put back
  // to the array size; after such a throw it still agrees with the arrays.
  TPW = static_cast<int16_t>(PWU.size());
  SetPulseWidthsCount(count);
  // Each array is stored whole, one after the other, not group by group.
  for (int16_t& v : PWU)
    stream.ReadI16(v);
  for (int32_t& v : DS)
    stream.ReadI32(v);
  for (int32_t& v : NPPW)
    stream.ReadI32(v);
  stream.ReadI32(GI);
  stream.ReadI16(BC);
  stream.ReadI32(NAV);
  if (issue2)
    stream.ReadU16(AT);
  stream.ReadI32(AR);
  if (issue2)
    stream.ReadI32(ARD);
  stream.ReadI32(FPO);
  stream.ReadU16(NF);
  stream.ReadI16(NFSF);
  stream.ReadU16(PO);
  stream.ReadU16(LT);
  stream.ReadU16(RT);
  stream.ReadU16(ET);
  if (issue2) {
    stream.ReadFixedString(TT, 2);
    for (int32_t& v : WC)
      stream.ReadI32(v);
  }
}

void TSorBlockFixedParameters::WriteBody(TSorFile& stream)
{
  const bool issue2 = HasIdentifier();
  WriteIdentifier(stream);
  stream.WriteU32(DTS);
  stream.WriteFixedString(UD.c_str(), 2, false);
  stream.WriteI16(AW);
  stream.WriteI32(AO);
  if (issue2)
    stream.WriteI32(AOD);
  stream.WriteI16(TPW);
  // The arrays always hold TPW entries; a count set by hand without them
  // still writes a consistent block.
  for (int32_t g = 0; g < TPW; ++g)
    stream.WriteI16(static_cast<size_t>(g) < PWU.size() ? PWU[g] : int16_t(0));
  for (int32_t g = 0; g < TPW; ++g)
    stream.WriteI32(static_cast<size_t>(g) < DS.size() ? DS[g] : 0);
  for (int32_t g = 0; g < TPW; ++g)
    stream.WriteI32(static_cast<size_t>(g) < NPPW.size() ? NPPW[g] : 0);
  stream.WriteI32(GI);
  stream.WriteI16(BC);
  stream.WriteI32(NAV);
  if (issue2)
    stream.WriteU16(AT);
  stream.WriteI32(AR);
  if (issue2)
    stream.WriteI32(ARD);
  stream.WriteI32(FPO);
  stream.WriteU16(NF);
  stream.WriteI16(NFSF);
  stream.WriteU16(PO);
  stream.WriteU16(LT);
  stream.WriteU16(RT);
  stream.WriteU16(ET);
  if (issue2) {
    stream.WriteFixedString(TT.c_str(), 2, false);
    for (int32_t v : WC)
      stream.WriteI32(v);
  }
}

// Prints every field whatever the layout, so AOD, AT, ARD, TT and WC appear even for a block that
// would not store them.
void TSorBlockFixedParameters::Dump(FILE* out)
{
  DumpTitle(out, "FixedParameters");
  std::fprintf(out, "BID  = '%s'\n", BlockId.c_str());
  std::fprintf(out, "DTS  = %ld =%s\n", static_cast<long>(static_cast<int32_t>(DTS)), GetDateTimeText().c_str());
  std::fprintf(out, "UD   = '%s'\n", UD.c_str());
  std::fprintf(out, "AW   = %hd\n", AW);
  std::fprintf(out, "AO   = %ld\n", static_cast<long>(AO));
  std::fprintf(out, "AOD  = %ld\n", static_cast<long>(AOD));
  std::fprintf(out, "TPW  = %hd\n", TPW);
  std::fprintf(out, "PWU  = \t");
  for (int16_t v : PWU)
    std::fprintf(out, "%hd, ", v);
  std::fprintf(out, "\nDS   = \t");
  for (int32_t v : DS)
    std::fprintf(out, "%ld, ", static_cast<long>(v));
  std::fprintf(out, "\nNPPW = \t");
  for (int32_t v : NPPW)
    std::fprintf(out, "%ld, ", static_cast<long>(v));
  std::fprintf(out, "\nGI   = %ld\n", static_cast<long>(GI));
  std::fprintf(out, "BC   = %hd\n", BC);
  std::fprintf(out, "NAV  = %ld\n", static_cast<long>(NAV));
  std::fprintf(out, "AT   = %hd\n", static_cast<int16_t>(AT));
  std::fprintf(out, "AR   = %ld\n", static_cast<long>(AR));
  std::fprintf(out, "ARD  = %ld\n", static_cast<long>(ARD));
  std::fprintf(out, "FPO  = %ld\n", static_cast<long>(FPO));
  std::fprintf(out, "NF   = %hu\n", NF);
  std::fprintf(out, "NFSF = %hd\n", NFSF);
  std::fprintf(out, "PO   = %hu\n", PO);
  std::fprintf(out, "LT   = %hu\n", LT);
  std::fprintf(out, "RT   = %hu\n", RT);
  std::fprintf(out, "ET   = %hu\n", ET);
  std::fprintf(out, "TT   = '%s'\n", TT.c_str());
  for (int i = 0; i < 4; ++i)
    std::fprintf(out, "WC%d  = %ld\n", i, static_cast<long>(WC[i]));
}

// A point past all groups counts as belonging to the last one, and the result is -1 when TPW is 0,
// so callers must check it before indexing, as DurationToPoints does.
int32_t TSorBlockFixedParameters::GetGroupOfPoint(int32_t i) const
{
  int64_t sum = 0;
  for (size_t g = 0; g < NPPW.size() && static_cast<int32_t>(g) < TPW; ++g) {
    sum += NPPW[g];
    if (sum > i)
      return static_cast<int32_t>(g);
  }
  return TPW - 1;
}

// The whole duration is measured at the rate of the group holding point i, even if it runs past
// that group's end. With DS = 20000 a point takes 2.0, so a duration of 10 gives 5 points.
double TSorBlockFixedParameters::DurationToPoints(int32_t i, double d) const
{
  const int32_t g = GetGroupOfPoint(i);
  if (g < 0 || static_cast<size_t>(g) >= DS.size() || DS[static_cast<size_t>(g)] == 0)
    return 0;
  // DS is the time of 10,000 points, so DS x 1e-4 is the time per point.
  return d / (DS[static_cast<size_t>(g)] * 1e-4);
}

namespace {

// Truncation towards zero, held to 0..65535: a level above 0 dB (or a
// negative scale) must not wrap to a huge unsigned value.
uint16_t TruncToU16(double v)
{
  // Written as a negated comparison so that a NaN also gives 0.
  if (!(v > 0))
    return 0;
  if (v >= 65535.0)
    return 65535;
  return static_cast<uint16_t>(v);
}

}  // namespace

// Stores the level as the product of NF and NFSF. With NFSF 1000 a level of -40 gives NF 40000. A
// level of -80 is out of reach, so NFSF becomes 1230 and NF 65040. Levels from -65.535 up keep
// whatever nonzero scale is already set.
void TSorBlockFixedParameters::SetNoiseFloor(double level)
{
  // Below the reach of the default scale: NFSF = -level / 0.065, so that
  // NF comes out at 65000.
  if (level < -65.535)
    NFSF = static_cast<int16_t>(static_cast<uint32_t>(std::min(level * -15.384615384615385, 4294967295.0)));
  // Prevents a division by zero below; at 1000 the largest NF, 65535, stands for 65.535 dB, which
  // is the limit tested above.
  if (NFSF == 0)
    NFSF = 1000;
  // NF x NFSF x 1e-6 dB is the floor's depth.
  NF = TruncToU16(level / NFSF * -1000000);
}

// A null source leaves the block unchanged, and BlockId is not copied. TPW and the arrays are
// copied directly, since SetPulseWidthsCount would zero them.
void TSorBlockFixedParameters::Assign(const TSorBlockFixedParameters* source)
{
  if (source == nullptr || source == this)
    return;
  RevisionNo = source->RevisionNo;
  DTS = source->DTS;
  UD = source->UD;
  AW = source->AW;
  AO = source->AO;
  AOD = source->AOD;
  TPW = source->TPW;
  PWU = source->PWU;
  DS = source->DS;
  NPPW = source->NPPW;
  GI = source->GI;
  BC = source->BC;
  NAV = source->NAV;
  AT = source->AT;
  AR = source->AR;
  ARD = source->ARD;
  FPO = source->FPO;
  NF = source->NF;
  NFSF = source->NFSF;
  PO = source->PO;
  LT = source->LT;
  RT = source->RT;
  ET = source->ET;
  TT = source->TT;
  for (int i = 0; i < 4; ++i)
    WC[i] = source->WC[i];
}
