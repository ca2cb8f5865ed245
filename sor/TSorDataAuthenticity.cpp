// The authenticity mark of a trace: the legacy test from descriptive
// fields and the data-points fingerprint. The constants are in
// SorAuthenticityMark.h.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "sor/SorAuthenticityMark.h"
#include "sor/TSorData.h"

bool TSorData::IsKnownSupplier() const
{
  for (const char* name : SorAuthenticity::KnownSuppliers)
    if (SupplierParameters->SN.Equals(name))
      return true;
  return false;
}

bool TSorData::CheckPulseWidthConsistency() const
{
  if (ZRVParameters->ATP0 == 0)
    return false;
  const int32_t actual = static_cast<int16_t>(GetPulseWidthAtTime(0));
  const int32_t nominal = static_cast<int16_t>(FixedParameters->GetPulseWidthAtTime(0));
  const int32_t tolerance =
      SorAuthenticity::PulseWidthToleranceNs + actual * SorAuthenticity::PulseWidthTolerancePercent / 100;
  return std::abs(actual - nominal) <= tolerance;
}

bool TSorData::HasMakerVersionTag() const
{
  const char* text = SupplierParameters->OT.c_str();
  const char* open = std::strchr(text, '[');
  const char* close = std::strrchr(text, ']');
  if (open == nullptr || close == nullptr || close <= open + 1)
    return false;
  return open[1] == SorAuthenticity::VersionTagCharacter;
}

bool TSorData::IsAuthenticLegacy() const
{
  return IsKnownSupplier() && CheckPulseWidthConsistency() && HasMakerVersionTag();
}

std::vector<uint8_t> TSorData::ComputeFingerprint() const
{
  const TSorBlockDataPoints* points = AltDataPoints ? AltDataPoints.get() : DataPoints.get();
  if (points == nullptr)
    return {};
  const TSorBlockDataPoints1SF* group = points->FirstGroup();
  if (group == nullptr || group->Count() == 0)
    return {};
  return MakeDataPointsFingerprint(*group);
}

bool TSorData::FingerprintMatches() const { return ComputeFingerprint() == ZRVParameters->Fingerprint; }

void TSorData::RefreshFingerprint()
{
  // A trace without points has nothing to vouch for: the field is written
  // as zeros and reads back as not authentic.
  std::vector<uint8_t> fingerprint = ComputeFingerprint();
  if (fingerprint.empty())
    fingerprint.assign(TSorBlockZRVParameters::FingerprintSize, 0);
  ZRVParameters->Fingerprint = std::move(fingerprint);
}
