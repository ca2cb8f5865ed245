/*
 * Holds three threshold values with their defaults and exchanges them with a section of an ini
 * file, by default Monitor.ini, through the same shared routine for reading and writing.
 */
#include "analysis/TdTH.h"

#include "analysis/ThresholdFile.h"

namespace {

const char kDefaultFileName[] = "Monitor.ini";

}  // namespace

TdTH::TdTH(const char* fileName) : fileName_(fileName == nullptr ? kDefaultFileName : fileName) { SetDefaults(); }

void TdTH::SetFileName(const char* fileName) { fileName_ = fileName == nullptr ? kDefaultFileName : fileName; }

void TdTH::SetDefaults()
{
  dTHLoss = 0.2;
  dTHRef = -60;
  ddBkm = 0.25;
}

void TdTH::ReadKeys(TIniSection& section)
{
  // Current values serve as fallbacks, so what was set beforehand matters.
  dTHLoss = section.GetDouble("dTHLoss", dTHLoss);
  dTHRef = section.GetDouble("dTHRef", dTHRef);
  ddBkm = section.GetDouble("d(dBkm)", ddBkm);
}

void TdTH::WriteKeys(TIniSection& section) const
{
  // These key names must stay equal to those in ReadKeys, including the brackets in "d(dBkm)".
  section.SetDouble("dTHLoss", dTHLoss);
  section.SetDouble("dTHRef", dTHRef);
  section.SetDouble("d(dBkm)", ddBkm);
}

int TdTH::ReadWrite(const char* sectionName, char mode)
{
  return analysis::ReadWriteThresholds(*this, fileName_.c_str(), sectionName, mode);
}
