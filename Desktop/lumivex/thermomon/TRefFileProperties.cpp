/*
 * Keeps a trace together with the figures derived from it. Each object owns its TRef from
 * construction on, so Assign can copy into it without a check.
 */
#include "TRefFileProperties.h"

#include "sor/TSorData.h"
#include "standin/filetime.h"
#include "vcl/AnsiString.h"
#include "vcl/DateTime.h"
#include "win/timeapi.h"

TRefFileProperties::TRefFileProperties() : trace(std::make_unique<TRef>()) {}

TRefFileProperties::TRefFileProperties(const TRef* source) : trace(std::make_unique<TRef>())
{
  trace->Assign(source);
  time = DtsToDateTime(trace->Data->FixedParameters->DTS);
}

TRefFileProperties::~TRefFileProperties() = default;

void TRefFileProperties::Assign(const TRefFileProperties* other)
{
  trace->Assign(other->trace.get());
  time = other->time;
  maxTemperature = other->maxTemperature;
  maxDistance = other->maxDistance;
}

double TRefFileProperties::DtsToDateTime(uint32_t dts)
{
  const uint64_t ft = win::UnixSecondsToFileTime(dts);
  FILETIME utc{win::FileTimeLow(ft), win::FileTimeHigh(ft)};
  FILETIME local{};
  SYSTEMTIME st{};
  // The shift to local time comes before the split into calendar fields, so day and hour are
  // already local ones.
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &st);
  return vcl::SystemTimeToDateTime(st);
}
