// Reading a unit description from unit.ini (full read, fixed defaults) or
// from the per-module sections of unit_patch.ini (patch read, the current
// values as defaults).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "otdr_unit/TUnitOTDR.h"
#include "otdr_unit/TruncToInt.h"

namespace {

// One section read either with the full-read defaults or with the current values.
struct Reader {
  TIniSection& s;
  bool full;

  TString Text(const char* key, const char* fullDefault, const TString& current)
  {
    return TString(s.GetString(key, full ? fullDefault : current.c_str()));
  }
  int32_t Int(const char* key, int32_t fullDefault, int32_t current)
  {
    return s.GetInt(key, full ? fullDefault : current);
  }
  double Num(const char* key, double fullDefault, double current)
  {
    return s.GetDouble(key, full ? fullDefault : current);
  }
};

// The first n bytes of a text into a fixed field, NUL-padded.
void CopyField(char* field, size_t size, const char* text)
{
  // A text of size bytes or more fills the field without a closing NUL, so such a field has to be
  // read through FieldText.
  std::memset(field, 0, size);
  const size_t n = std::strlen(text);
  std::memcpy(field, text, n < size ? n : size);
}

// A fixed field as text (it may be unterminated when full).
std::string FieldText(const char* field, size_t size)
{
  size_t n = 0;
  while (n < size && field[n] != '\0')
    ++n;
  return std::string(field, n);
}

// Wavelength from a laser name: the number after its first two characters.
uint16_t WavelengthOfName(const TString& name)
{
  // "SM1310" gives 1310. A name of two characters or fewer, or one without a number there, gives
  // 0.
  unsigned short nw = 0;
  if (name.Length() > 2 && std::sscanf(name.c_str() + 2, "%hu", &nw) == 1)
    return nw;
  return 0;
}

}  // namespace

int TUnitOTDR::LoadFile(const char* path)
{
  TIni ini(path);
  if (ini.Load() != 0)
    return 0;
  return ReadFromIni(ini, "");
}

int TUnitOTDR::ApplyPatch(const char* path)
{
  TIni ini(path);
  if (ini.Load() != 0)
    return 0;
  // The serial is copied first because the read may replace OMSN, while the Atp patch must look
  // for the same suffix as the other sections. If the read fails, Atp is left alone.
  const TString serial = OMSN;
  if (ReadFromIni(ini, serial.c_str()) != 1)
    return 0;
  Atp.ApplyPatch(ini, serial.c_str());
  return 1;
}

int TUnitOTDR::ReadFromIni(TIni& ini, const char* suffixText)
{
  // The suffix may be our own OMSN, which the read replaces.
  const TString suffix(suffixText);
  const bool full = suffix.IsEmpty();
  // The head section is handled before the Unit section is looked for, so MFID and MN may already
  // have changed when the result is 0.
  if (TIniSection* head = ini.FindSection(SectionName("", suffix.c_str()).c_str())) {
    Reader r{*head, full};
    MFID = r.Text("MFID", "", MFID).Trim();
    MN = r.Text("MN", "", MN);
  }
  TIniSection* unit = ini.FindSection(SectionName("Unit", suffix.c_str()).c_str());
  if (unit == nullptr)
    return 0;
  // The order of the next calls matters. The unit section sets ID, TL and the fallbacks that the
  // laser sections use, and the sources are then collected from the finished laser records.
  int32_t unitIFb = 0;
  ReadUnitSection(*unit, ini, suffix.c_str(), full, unitIFb);
  bool anySource = false;
  ReadLaserSections(ini, suffix.c_str(), full, unitIFb, anySource);
  ReadSources(ini, suffix.c_str(), full, anySource);
  ReadPhd(ini, suffix.c_str(), full);
  // In a patch read this part is left to ApplyPatch, which calls Atp.ApplyPatch afterwards.
  if (full)
    Atp.Read(*ini.AddSection("ATP"));
  return 1;
}

void TUnitOTDR::ReadUnitSection(TIniSection& unit, TIni& ini, const char* suffix, bool full, int32_t& unitIFb)
{
  Reader r{unit, full};
  SN = r.Text("SN", "", SN);
  ID = r.Text("ID", "", ID);
  OMSN = r.Text("OMSN", "", OMSN);
  Date = r.Text("Date", "", Date);
  SC = r.Num("SC", 0, SC);
  U25 = static_cast<int16_t>(r.Int("U25", 0, U25));
  U25A = static_cast<int16_t>(r.Int("U25A", 0, U25A));
  kPW = r.Num("kPW", 100, kPW);
  oPW = r.Int("oPW", 0, oPW);
  A25 = static_cast<int16_t>(r.Int("A25", 0, A25));
  dAdT = r.Num("dAdT", 0, dAdT);
  G23 = r.Num("G23", 20, G23);
  CMT = r.Text("CMT", "", CMT);
  TL = static_cast<int16_t>(r.Int("TL", 0, TL));
  // ID and TL are already read at this point, as the default names need both. A patch keeps the
  // existing records, so that keys it omits can fall back to them.
  if (full) {
    SetLaserCount(TL);
    SetDefaultLasers();
  }
  VL = static_cast<int16_t>(r.Int("VL", 0, VL));
  VH = static_cast<int16_t>(r.Int("VH", 0, VH));
  Rkom = static_cast<int16_t>(r.Int("Rkom", 0, Rkom));
  BW = static_cast<int16_t>(r.Int("BW", 0, BW));
  dM = r.Num("dM", 0, dM);
  dM2 = r.Num("dM2", 0, dM2);
  Tm2 = r.Num("Tm2", -1, Tm2);
  pM = r.Num("pM", 0, pM);
  dMdT = r.Num("dMdT", 0, dMdT);
  dMdT2 = r.Num("dMdT2", 0, dMdT2);
  // Rt belongs to the PhD section but is read here. Without that section it keeps its value, in a
  // full read too.
  if (TIniSection* phd = ini.FindSection(SectionName("PhD", suffix).c_str())) {
    Reader p{*phd, full};
    Rt = p.Num("Rt", -1, Rt);
  }
  PWMax = r.Int("PWMax", 4, PWMax);
  PWMin = r.Int("PWMin", 0, PWMin);
  PWFix = r.Int("PWFix", -1, PWFix);
  PWM25 = r.Int("PWM25", 2, PWM25);
  PWTm = r.Int("PWTm", 25, PWTm);
  PWdW = r.Num("PWdW", 1, PWdW);
  // The bias start step follows from the step range.
  if (PWM25 > PWMax) {
    // A PWM25 beyond PWMax widens the range to 255. The start of 64 is what the next branch would
    // give for 255.
    PWMax = 255;
    PwmStart = 64;
  } else if (PWMax > 4) {
    // Start at a quarter of the range: 255 gives 256 / 4 = 64. Ranges up to 4 start at half
    // instead, so 4 gives 2.
    PwmStart = (PWMax + 1) / 4;
  } else {
    PwmStart = PWMax / 2;
  }
  PwmStep = PwmStart;
  kAPD = r.Num("kAPD", 1.2, kAPD);
  sqo0 = r.Num("sqo0", -1, sqo0);
  ApdValue2 = -1.0;
  // A value of 3.0 or less counts as no gain step and gives a factor of 1. Above that, 5.0 gives
  // 10 to the power of 1.0, which is 10.
  swG_5dB = r.Num("swG_5dB", 0, swG_5dB);
  // Linear gain of the 5 dB switch.
  GainFactor = swG_5dB > 3.0 ? std::pow(10.0, swG_5dB * 0.2) : 1.0;
  swG2 = r.Num("swG2", 0, swG2);
  // SC is raised to at least 50 when the three gains together pass 12: 5.21 + 6 + 2 = 13.21 does
  // so.
  if (SC < 50.0 && swG_5dB + dM + swG2 > 12.0)
    SC = 50.0;
  NF = r.Num("NF", 20, NF);
  LF = r.Num("LF", 0, LF);
  LF2 = r.Num("LF2", 0, LF2);
  tLF = r.Num("tLF", 1, tLF);
  // APF and TPF are other keys for pair 0. They are read first, so that AF0 and TF0 override them
  // when present and otherwise fall back to them.
  Pairs[0].AF = r.Num("APF", 0, Pairs[0].AF);
  Pairs[0].TF = r.Num("TPF", 0.5, Pairs[0].TF);
  for (int32_t i = 0; i < PairCount; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%s%d", "AF", i);
    // The fallback is the current value in both kinds of read, so a pair the file does not name
    // stays as it is.
    Pairs[i].AF = unit.GetDouble(key, Pairs[i].AF);
    std::snprintf(key, sizeof key, "%s%d", "TF", i);
    Pairs[i].TF = unit.GetDouble(key, Pairs[i].TF);
  }
  Tfrc = static_cast<int16_t>(r.Int("Tfrc", 0, Tfrc));
  Twk = static_cast<int16_t>(r.Int("Twk", 0, Twk));
  // Wk is a double but is read as an integer, so it holds no fraction after this line, even when
  // the key is absent.
  Wk = r.Int("Wk", 0, TruncToInt(Wk));
  tBE = static_cast<int16_t>(r.Int("tBE", 50, tBE));
  VVV = r.Num("VVV", 0, VVV);
  kVcc = r.Num("kVcc", 0, kVcc);
  // This value reaches the lasers only as their fallback in a full read; in a patch each laser
  // falls back to its own iFb.
  unitIFb = r.Int("iFb", 0, 0);
  PDn = static_cast<int16_t>(r.Int("PDn", 0, PDn));
}

void TUnitOTDR::ReadLaserSections(TIni& ini, const char* suffix, bool full, int32_t unitIFb, bool& anySource)
{
  const int32_t count = LaserTableSize();
  for (int32_t i = 0; i < count; ++i) {
    const TString name = GetLaserName(i);
    TIniSection* section =
        full ? ini.AddSection(name.c_str()) : ini.FindSection(SectionName(name.c_str(), suffix).c_str());
    // A patch without a section for this laser leaves its record untouched.
    if (section == nullptr)
      continue;
    TLaserRecord& l = Lasers[static_cast<size_t>(i)];
    Reader r{*section, full};
    char nameStart[3] = {name.Length() > 0 ? name.c_str()[0] : '\0', name.Length() > 1 ? name.c_str()[1] : '\0', '\0'};
    CopyField(l.FB, 3, nameStart);
    l.FB[3] = '\0';
    // Without an FB key a full read leaves FB empty, while a patch sets it to the first two
    // characters of the name, not to the old FB.
    const TString fb = r.Text("FB", "", TString(nameStart));
    CopyField(l.FB, 2, fb.c_str());
    l.FB[2] = '\0';
    const TString n = r.Text("N", "", TString(FieldText(l.N, sizeof l.N).c_str()));
    CopyField(l.N, sizeof l.N, n.c_str());
    l.NW = static_cast<uint16_t>(r.Int("NW", 0, l.NW));
    if (l.NW == 0)
      l.NW = WavelengthOfName(name);
    // AW is held in tenths, so 5.5 in the file becomes 55. The patch fallback is scaled down first
    // so that it comes back unchanged.
    l.AW = static_cast<uint16_t>(TruncToInt(r.Num("AW", 0, l.AW * 0.1) * 10));
    l.dT = r.Num("dT", 0, l.dT);
    // dT_m gives the same quantity in units ten times larger and wins over dT: 30 becomes 300.
    // Without it the scaling down and up again keeps dT.
    l.dT = section->GetDouble("dT_m", l.dT * 0.1) * 10;
    l.Ph_mW = r.Num("Ph_mW", 0, l.Ph_mW);
    // The coefficient is derived, not read: a power of 100 gives 0.0, and 70 gives 0.7.
    l.PowerCoef = l.Ph_mW > 90 ? 0.0 : 0.7;
    l.swP = r.Num("swP", 0, l.swP);
    l.swP = section->GetDouble("swP_5dB", l.swP * 0.5) * 2;
    l.P1 = std::fabs(r.Num("P1", 0, l.P1));
    l.Pcn = r.Num("Pcn", 0, l.Pcn);
    // swP is the drop from P1 to P1L, so P1 must be read before this. With P1 20 and P1L 14 it is
    // 6, whatever swP or swP_5dB said; without P1L the earlier value remains.
    l.swP = l.P1 - section->GetDouble("P1L", l.P1 - l.swP);
    l.FL = r.Num("FL", 1, l.FL);
    l.Tmin = static_cast<uint16_t>(r.Int("Tmin", 10, l.Tmin));
    l.Tmax = static_cast<uint16_t>(r.Int("Tmax", 10000, l.Tmax));
    l.Qmin = static_cast<uint16_t>(r.Int("Qmin", 100, l.Qmin));
    l.Lmax = static_cast<uint16_t>(r.Int("Lmax", 520, l.Lmax));
    l.FPl = static_cast<uint16_t>(r.Int("FPl", 0, l.FPl));
    l.ddM = r.Num("ddM", 0, l.ddM);
    l.dLF = r.Num("dLF", 0, l.dLF);
    l.Ladd = r.Num("Ladd", 0, l.Ladd);
    l.CN = r.Text("CN", "", l.CN);
    // The fallback is the laser's one-based position even in a patch, so a patch section without
    // PLC resets it.
    l.PLC = static_cast<uint16_t>(section->GetInt("PLC", i + 1));
    l.Src = static_cast<uint16_t>(r.Int("Src", 0, l.Src));
    if (l.Src != 0)
      anySource = true;
    // In a full read these three fall back to the unit's values, which is why the unit section has
    // to be read first.
    l.Tfrc = static_cast<uint16_t>(r.Int("Tfrc", Tfrc, l.Tfrc));
    l.Twk = static_cast<uint16_t>(r.Int("Twk", Twk, l.Twk));
    l.Wk = static_cast<uint16_t>(r.Int("Wk", TruncToInt(Wk), TruncToInt(l.Wk)));
    l.iFb = r.Int("iFb", unitIFb, l.iFb);
  }
}

void TUnitOTDR::ReadSources(TIni& ini, const char* suffix, bool full, bool anySource)
{
  TIniSection* red = ini.FindSection(SectionName("RED", suffix).c_str());
  // With neither a laser source nor a RED section the present table stays in place.
  if (!anySource && red == nullptr)
    return;
  // The visible source before this read gives the patch defaults.
  TLightSource previous;
  previous.NW = 650;
  CopyField(previous.N, sizeof previous.N, "?");
  // SourcesUsed counts from one, and 0 means no visible source.
  const bool hadVisible = SourcesUsed > 0 && SourcesUsed <= static_cast<int16_t>(Sources.size());
  if (hadVisible)
    previous = Sources[static_cast<size_t>(SourcesUsed - 1)];

  std::vector<TLightSource> table;
  for (int32_t i = 0; i < LaserTableSize(); ++i) {
    const TLaserRecord& l = Lasers[static_cast<size_t>(i)];
    if (l.Src == 0)
      continue;
    TLightSource s;
    s.NW = l.NW;
    s.PLC = l.PLC;
    s.FB[0] = l.FB[0];
    std::memcpy(s.N, l.N, sizeof s.N);
    table.push_back(s);
  }
  const int32_t laserSources = static_cast<int32_t>(table.size());
  if (red != nullptr) {
    Reader r{*red, full};
    TLightSource s;
    s.NW = static_cast<uint16_t>(r.Int("NW", 650, hadVisible ? previous.NW : 650));
    // The fallback is the place after the laser sources: with two of them it is 3.
    s.PLC = static_cast<uint16_t>(r.Int("PLC", laserSources + 1, hadVisible ? previous.PLC : laserSources + 1));
    const TString n = r.Text("N", "?", TString(FieldText(previous.N, sizeof previous.N).c_str()));
    CopyField(s.N, sizeof s.N, n.c_str());
    CopyField(s.FB, sizeof s.FB, "SM");
    table.push_back(s);
    SourcesUsed = static_cast<int16_t>(laserSources + 1);
  } else if (!full && hadVisible) {
    // A patch that rebuilds the laser sources keeps the visible source that
    // SourcesUsed names, instead of leaving it pointing past the table.
    table.push_back(previous);
    SourcesUsed = static_cast<int16_t>(laserSources + 1);
  }
  // After a full read without a RED section SourcesUsed is still 0, as SetLaserCount left it.
  Sources = std::move(table);
  SourceCount = static_cast<int16_t>(Sources.size());
}

void TUnitOTDR::ReadPhd(TIni& ini, const char* suffix, bool full)
{
  TIniSection* phd = full ? ini.AddSection("PhD") : ini.FindSection(SectionName("PhD", suffix).c_str());
  if (phd == nullptr)
    return;
  Reader r{*phd, full};
  // ALV falls back to its current value even in a full read.
  ALV = phd->GetDouble("ALV", ALV);
  TW = static_cast<int16_t>(r.Int("TW", 0, TW));
  // The table has four entries; a larger count keeps only those.
  if (TW > PhdWeightCount)
    TW = PhdWeightCount;
  if (TW < 0)
    TW = 0;
  // The clamping above keeps i inside PhdWeights. The keys run W0, K0, W1, K1 and so on.
  for (int32_t i = 0; i < TW; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%s%d", "W", i);
    PhdWeights[i].W = static_cast<int16_t>(r.Int(key, 0, PhdWeights[i].W));
    std::snprintf(key, sizeof key, "%s%d", "K", i);
    PhdWeights[i].K = r.Num(key, 0, PhdWeights[i].K);
  }
}
