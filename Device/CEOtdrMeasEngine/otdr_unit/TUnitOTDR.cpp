/*
 * Holds the defaults of an OTDR unit, sizes its laser table and picks the active laser. Laser
 * names are not stored: GetLaserName cuts them out of ID each time, guided by TL. Both must
 * therefore be set before SetDefaultLasers or either of the select methods is called.
 */
#include "otdr_unit/TUnitOTDR.h"

#include <cstdio>
#include <cstring>
#include <string>

// A full read has its own fallbacks for absent keys, which can differ from these: VL is 10 here
// but 0 there.
void TUnitOTDR::Reset()
{
  HardwareText = "";
  SN = "ZRV";
  ID = "Unit?";
  MFID = "";
  MN = "";
  OMSN = "?";
  Date = "06.11.2001";
  CMT = "";
  SC = 0.0;
  U25 = 0;
  U25A = 0;
  ModuleWord1 = 0;
  kPW = 100.0;
  G23 = 20.0;
  ActiveLaser = 0;
  ModuleWord2 = 0;
  TL = 0;
  Tfrc = 0;
  ModuleWord3 = 0;
  Lasers.clear();
  Sources.clear();
  SourceCount = 0;
  SourcesUsed = 0;
  Atp.Size = TAtpRecord::ByteSize;
  Atp.R2AS = 0;
  Atp.ACI0 = 200;
  Atp.dACI = 0;
  Atp.L0 = 0;
  Atp.L1 = 0;
  Atp.dTdT = 0;
  VL = 10;
  VH = 610;
  GainIndex = 0;
  Rkom = 2000;
  NonlinearityOff = 0;
  ModuleWord4 = 0;
  dM = 0.0;
  dM2 = 0.0;
  Tm2 = -1.0;
  pM = 0.0;
  Temperature = 25.0;
  Temperature2 = -99.0;
  CoolerValue = -1.0;
  Rt = -1.0;
  dMdT = 0.0;
  dMdT2 = 0.0;
  PWMax = 4;
  PWMin = 0;
  PwmStart = 64;
  PWFix = -1;
  PWM25 = 2;
  DmPwm = -1;
  ApdTick = 0;
  PWTm = 25;
  ModuleInt1 = 1;
  PWdW = 1.0;
  ModeOffset = -1.0;
  PDn = 0;
  swG_5dB = 5.21;
  swG2 = 0.0;
  NF = 20.0;
  BW = 1000;
  LF = 0.0;
  LF2 = 0.0;
  tLF = 1.0;
  GainFactor = 1.0;
  for (AttenuationPair& pair : Pairs)
    pair.AF = 0.0;
  Pairs[0].TF = 0.5;
  tBE = 50;
  VVV = 0.0;
  kVcc = 0.0;
  ModuleWord5 = 15;
  ALV = -20.0;
  TW = 0;
}

void TUnitOTDR::SetLaserCount(int32_t count)
{
  // The count is narrowed to 16 bits, and zero or less leaves the table empty. The sources go too,
  // since they are built from the laser records.
  TL = static_cast<int16_t>(count);
  Lasers.clear();
  Sources.clear();
  SourceCount = 0;
  SourcesUsed = 0;
  if (TL > 0)
    Lasers.resize(static_cast<size_t>(TL));
}

// TL and the table can differ, because a patch read may change TL without resizing. With TL 4 and
// two records the result is 2; a negative TL counts as 0.
int32_t TUnitOTDR::LaserTableSize() const
{
  const int32_t size = static_cast<int32_t>(Lasers.size());
  return TL < 0 ? 0 : (TL < size ? TL : size);
}

// The pointer leads into the vector, so it must not be kept across SetLaserCount or Reset.
TLaserRecord* TUnitOTDR::Laser(int32_t index)
{
  return index >= 0 && index < static_cast<int32_t>(Lasers.size()) ? &Lasers[static_cast<size_t>(index)] : nullptr;
}

const TLaserRecord* TUnitOTDR::Laser(int32_t index) const
{
  return index >= 0 && index < static_cast<int32_t>(Lasers.size()) ? &Lasers[static_cast<size_t>(index)] : nullptr;
}

// The plain values must come first, because AdjustForModuleKind lowers dT relative to them: 300
// becomes 275.
void TUnitOTDR::SetDefaultLasers()
{
  for (TLaserRecord& l : Lasers) {
    l.dT = 300.0;
    l.Ph_mW = 10.0;
    l.swP = 0.0;
    l.P1 = 0.0;
    l.FL = 1.0;
    l.Tmin = 30;
    l.Tmax = 20000;
    l.Qmin = 49;
    l.Lmax = 520;
    l.FPl = 0;
    l.ddM = 0.0;
    l.CN = "";
    l.PLC = 0;
    l.Twk = 65535;
    l.Wk = 0.0;
    l.Tfrc = 0;
    l.PowerCoef = 0.7;
    l.Src = 0;
    l.iFb = 0;
  }
  AdjustForModuleKind(nullptr, 0);
  for (int32_t i = 0; i < static_cast<int32_t>(Lasers.size()); ++i) {
    const TString name = GetLaserName(i);
    TLaserRecord& l = Lasers[static_cast<size_t>(i)];
    l.FB[0] = name.Length() > 0 ? name.c_str()[0] : '\0';
    l.FB[1] = name.Length() > 1 ? name.c_str()[1] : '\0';
    l.FB[2] = '\0';
  }
}

// A null kind means the unit's own ID. The three tests are independent, and the last one sets
// lasers 0 and 1 whatever index was passed. Each matching call takes another 25 off dT, so a
// repeat on the same records shifts it again.
void TUnitOTDR::AdjustForModuleKind(const char* kind, int32_t laser)
{
  if (Lasers.empty())
    return;
  const std::string text = kind != nullptr ? kind : ID.c_str();
  // Multimode modules: shorter pulses, more power, an earlier pulse start.
  auto adjust = [this](int32_t index, double power) {
    TLaserRecord* l = Laser(index);
    if (l == nullptr)
      return;
    l->Ph_mW = power;
    l->Tmax = 1000;
    l->dT = l->dT - 25.0;
  };
  if (text.find("MM-1.31") != std::string::npos)
    adjust(laser, 70.0);
  if (text.find("MM-0.85") != std::string::npos)
    adjust(laser, 100.0);
  if (text.find("MMD/0.85/1.31") != std::string::npos) {
    adjust(0, 100.0);
    adjust(1, 70.0);
  }
}

// With TL above 1 the name is the text before the first "/" joined to the laser's segment. For
// "SM/1.31/1.55-A" and TL 2, laser 0 is "SM1.31" and laser 1 is "SM1.55"; a negative index gives
// just "SM".
TString TUnitOTDR::GetLaserName(int32_t laser) const
{
  if (TL == 0)
    return TString("");
  const std::string id = ID.c_str();
  if (TL == 1)
    return TString(id.c_str());
  if (id.size() < 1 || id.size() > 40)
    return TString("OMID???");
  const size_t firstSlash = id.find('/');
  if (firstSlash == std::string::npos)
    return TString(id.c_str());
  const std::string prefix = id.substr(0, firstSlash);
  if (laser < 0)
    return TString(prefix.c_str());
  std::vector<std::string> segments;
  size_t start = firstSlash + 1;
  for (;;) {
    const size_t slash = id.find('/', start);
    if (slash == std::string::npos) {
      segments.push_back(id.substr(start));
      break;
    }
    segments.push_back(id.substr(start, slash - start));
    start = slash + 1;
  }
  std::string segment;
  // Segments before the last are taken whole. The last one also serves larger indexes and loses
  // what follows its first blank or, except for laser 0, its first "-".
  if (static_cast<size_t>(laser) + 1 < segments.size()) {
    segment = segments[static_cast<size_t>(laser)];
  } else {
    segment = segments.back();
    const size_t blank = segment.find(' ');
    if (blank != std::string::npos) {
      segment.resize(blank);
    } else if (laser != 0) {
      const size_t dash = segment.find('-');
      if (dash != std::string::npos)
        segment.resize(dash);
    }
  }
  return TString((prefix + segment).c_str());
}

// The first equal name wins. Without a match the active laser stays, so the result alone does not
// tell whether the name was found.
int16_t TUnitOTDR::SelectLaserByName(const char* name)
{
  const char* wanted = name == nullptr ? "" : name;
  for (int32_t i = 0; i < TL; ++i) {
    if (GetLaserName(i).Equals(wanted)) {
      ActiveLaser = static_cast<int16_t>(i);
      break;
    }
  }
  return ActiveLaser;
}

// The number is searched as text anywhere in the name, so 1310 finds "SM1310", and so would 131.
// The lowest matching index wins.
int16_t TUnitOTDR::SelectLaserByWavelength(int32_t number)
{
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  for (int32_t i = 0; i < TL; ++i) {
    const TString laserName = GetLaserName(i);
    if (!laserName.IsEmpty() && std::strstr(laserName.c_str(), text) != nullptr) {
      ActiveLaser = static_cast<int16_t>(i);
      break;
    }
  }
  return ActiveLaser;
}

TString TUnitOTDR::FormatThreeDecimals(double value)
{
  char text[128];
  std::snprintf(text, sizeof text, "%.3lf", value);
  return TString(text);
}

// "Unit" with suffix "123" gives "Unit_123", and an empty base gives "_123". An empty suffix
// leaves the base unchanged, which is how the full read finds its sections.
TString TUnitOTDR::SectionName(const char* base, const char* suffix)
{
  TString name(base);
  if (suffix != nullptr && suffix[0] != '\0') {
    name.Append("_");
    name.Append(suffix);
  }
  return name;
}
