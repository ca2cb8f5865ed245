/*
 * Builds the laser list of one device from an ini file, laying the device's own section over a
 * general one, and asks the engine when the file yields no laser. The constructor does all of this
 * reading. WriteNoOPM edits only the file and leaves an object already loaded as it was.
 */
#include "appcore/LightSourceConfig.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "appcore/OpmIniFile.h"
#include "devui/FatalAssertion.h"
#include "utility/TIni.h"

namespace {

constexpr const char* kAssertSource = "LightSourceConfig.cpp";

// count stays empty when the section has no LsLasersNum key, which is different from a count of 0.
struct SectionLasers {
  std::vector<LaserEntry> lasers;
  std::optional<int> count;
};

std::string Indexed(const char* name, size_t i)
{
  char text[64];
  std::snprintf(text, sizeof text, "%s%zu", name, i);
  return text;
}

// The leading decimal integer of the value; 0 for none.
int LeadingInt(const TIniKey& key) { return key.GetValue() != nullptr ? std::atoi(key.GetValue()) : 0; }

SectionLasers ReadLasers(const TIniSection& section, BadLaserEntry badEntry)
{
  SectionLasers result;
  if (const TIniKey* count = section.FindKey("LsLasersNum"))
    result.count = LeadingInt(*count);
  // Entries are numbered from 0 without gaps: with LsLaserId0 and LsLaserId2 present, only the
  // first is read.
  for (size_t n = 0;; ++n) {
    const TIniKey* id = section.FindKey(Indexed("LsLaserId", n).c_str());
    if (id == nullptr)
      break;
    const TIniKey* wavelength = section.FindKey(Indexed("LsLaserWaveLength", n).c_str());
    if (wavelength == nullptr)
      break;
    const int idValue = LeadingInt(*id);
    const int nm = LeadingInt(*wavelength);
    // An identifier below 1 switches nothing and a negative wavelength is no
    // laser: the list ends there.
    if (idValue < 1 || nm < 0) {
      if (badEntry == BadLaserEntry::RejectsFile)
        throw CConfigError("Bad laser entry in config file");
      break;
    }
    result.lasers.push_back({static_cast<uint32_t>(idValue), nm});
  }
  return result;
}

std::string UnitSection(const CString& deviceId) { return "LightSource_" + NarrowText(deviceId); }

}  // namespace

LightSourceConfig::LightSourceConfig(const std::string& iniPath, const CString& deviceId, EngineServiceProc service,
                                     BadLaserEntry badEntry)
    : deviceId(deviceId)
{
  TIni ini(iniPath.c_str());
  if (ini.Load() != 0)
    throw CConfigError("Can't open and read config file");
  SectionLasers general, unit;
  if (const TIniSection* section = ini.FindSection("LightSource"))
    general = ReadLasers(*section, badEntry);
  const TIniSection* unitSection = ini.FindSection(UnitSection(deviceId).c_str());
  if (unitSection != nullptr) {
    unit = ReadLasers(*unitSection, badEntry);
    const TIniKey* noOpmKey = unitSection->FindKey("NoOPM");
    const TIniKey* noVflKey = unitSection->FindKey("NoVFL");
    noOPM = noOpmKey != nullptr && LeadingInt(*noOpmKey) == 1;
    noVFL = noVflKey != nullptr && LeadingInt(*noVflKey) == 1;
  }
  // The unit's count wins even when it is 0. With no count in either section the limit is 0 and
  // the entries listed in the file are dropped.
  const int count = unit.count ? *unit.count : (general.count ? *general.count : 0);
  const size_t limit = count > 0 ? static_cast<size_t>(count) : 0;
  // With 3 general lasers, 1 unit laser and a count of 2 the size is 2: entry 0 comes from the
  // unit, entry 1 from the general section.
  const size_t size = std::min(std::max(general.lasers.size(), unit.lasers.size()), limit);
  lasers.assign(size, LaserEntry{});
  for (size_t i = 0; i < std::min(general.lasers.size(), size); ++i)
    lasers[i] = general.lasers[i];
  for (size_t i = 0; i < std::min(unit.lasers.size(), size); ++i)
    lasers[i] = unit.lasers[i];
  if (lasers.empty())
    ReadEngineLasers(service);
}

void LightSourceConfig::ReadEngineLasers(EngineServiceProc service)
{
  if (service == nullptr)
    return;
  int32_t count = 0;
  uint16_t* pairs = nullptr;
  service(kLaserListService, &count, &pairs);
  if (pairs == nullptr)
    return;
  // Each pair holds the wavelength first and the id second, the reverse of LaserEntry.
  for (int32_t i = 0; i < count; ++i)
    lasers.push_back({pairs[2 * i + 1], pairs[2 * i]});
  // Ownership of the array passes to this method, so the service must allocate it with new[].
  delete[] pairs;
}

const LaserEntry& LightSourceConfig::GetLaser(size_t laserIndex) const
{
  FATAL_ASSERT(laserIndex < GetLasersNum());
  return lasers[laserIndex];
}

bool LightSourceConfig::WriteNoOPM(const std::string& iniPath, const CString& deviceId, int value)
{
  TIni ini(iniPath.c_str());
  if (ini.Load() != 0)
    return false;
  // This is the section from which the constructor reads NoOPM.
  ini.AddSection(UnitSection(deviceId).c_str())->SetInt("NoOPM", value);
  return SaveIniReplacing(ini, iniPath) == 0;
}
