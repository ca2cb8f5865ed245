// Writing a unit description as unit.ini: only the keys that carry more than
// the full-read defaults, in a fixed order.
#include <cmath>
#include <cstdio>
#include <string>

#include "TUnitOTDR.h"

namespace {

std::string FieldText(const char* field, size_t size)
{
  size_t n = 0;
  while (n < size && field[n] != '\0')
    ++n;
  return std::string(field, n);
}

void SetFixed(TIniSection& s, const char* key, double value)
{
  s.SetString(key, TUnitOTDR::FormatThreeDecimals(value).c_str());
}

void SetIndexed(TIniSection& s, const char* stem, int32_t i, double value, bool integer)
{
  char key[16];
  std::snprintf(key, sizeof key, "%s%d", stem, i);
  if (integer) {
    s.SetInt(key, static_cast<int32_t>(value));
  } else {
    s.SetDouble(key, value);
  }
}

}  // namespace

int TUnitOTDR::WriteToIni(const char* path) const
{
  TIni ini(path);
  TIniSection* head = ini.AddSection("");
  head->SetString("MFID", MFID.c_str());
  head->SetString("MN", MN.c_str());

  TIniSection& u = *ini.AddSection("Unit");
  TIniSection& phd = *ini.AddSection("PhD");
  u.SetString("SN", SN.c_str());
  u.SetString("ID", ID.c_str());
  u.SetString("OMSN", OMSN.c_str());
  u.SetString("Date", Date.c_str());
  u.SetDouble("SC", SC);
  if (U25 > 0)
    u.SetInt("U25", U25);
  if (U25A > 0)
    u.SetInt("U25A", U25A);
  u.SetDouble("kPW", kPW);
  u.SetInt("oPW", oPW);
  if (A25 != 0)
    u.SetInt("A25", A25);
  if (std::fabs(dAdT) > 0.001)
    u.SetDouble("dAdT", dAdT);
  if (std::fabs(G23 - 20) > 0.001)
    u.SetDouble("G23", G23);
  if (!CMT.IsEmpty())
    u.SetString("CMT", CMT.c_str());
  u.SetInt("VL", VL);
  u.SetInt("VH", VH);
  u.SetInt("Rkom", Rkom);
  u.SetInt("BW", BW);
  if (dM > 0.000001)
    u.SetDouble("dM", dM);
  const bool dM2Written = dM2 > 0.000001;
  if (dM2Written)
    u.SetDouble("dM2", dM2);
  if (dM2Written && Tm2 > 0)
    u.SetDouble("Tm2", Tm2);
  if (pM > 0.000001)
    u.SetDouble("pM", pM);
  const bool dMdTWritten = std::fabs(dMdT) > 0.000001;
  if (dMdTWritten)
    u.SetDouble("dMdT", dMdT);
  if (dMdTWritten && std::fabs(tLF - 1) > 0.000001)
    u.SetDouble("tLF", tLF);
  if (std::fabs(dMdT2) > 0.000001)
    u.SetDouble("dMdT2", dMdT2);
  if (Rt > 0)
    phd.SetDouble("Rt", Rt);
  if (PWFix >= 0)
    u.SetInt("PWFix", PWFix);
  const bool pwMaxWritten = PWMax > 4;
  if (pwMaxWritten) {
    u.SetInt("PWMax", PWMax);
    u.SetDouble("kAPD", kAPD);
    if (sqo0 > 0)
      u.SetDouble("sqo0", sqo0);
  }
  if (PWMin != 0)
    u.SetInt("PWMin", PWMin);
  if (PWM25 != 0)
    u.SetInt("PWM25", PWM25);
  if (PWTm != 25)
    u.SetInt("PWTm", PWTm);
  if (PWdW != 1.0)
    u.SetDouble("PWdW", PWdW);
  if (std::fabs(swG_5dB) > 0.000001)
    u.SetDouble("swG_5dB", swG_5dB);
  if (std::fabs(swG2) > 0.000001)
    u.SetDouble("swG2", swG2);
  u.SetDouble("NF", NF);
  u.SetDouble("LF", LF);
  u.SetDouble("LF2", LF2);
  for (int32_t i = 0; i < PairCount; ++i) {
    if (std::fabs(Pairs[i].AF) > 0.000001) {
      SetIndexed(u, "AF", i, Pairs[i].AF, false);
      SetIndexed(u, "TF", i, Pairs[i].TF, false);
    }
  }
  if (Tfrc != 0)
    u.SetInt("Tfrc", Tfrc);
  u.SetInt("Twk", Twk);
  if (Wk > 0.001)
    u.SetInt("Wk", static_cast<int32_t>(Wk));
  u.SetInt("tBE", tBE);
  if (std::fabs(VVV) >= 0.001)
    u.SetDouble("VVV", VVV);
  if (std::fabs(kVcc) >= 0.001)
    u.SetDouble("kVcc", kVcc);
  if (PDn > 0)
    u.SetInt("PDn", PDn);
  u.SetInt("TL", TL);

  const int32_t count = LaserTableSize();
  for (int32_t i = 0; i < count; ++i) {
    const TLaserRecord& l = Lasers[static_cast<size_t>(i)];
    TIniSection& s = *ini.AddSection(GetLaserName(i).c_str());
    s.SetString("FB", FieldText(l.FB, 3).c_str());
    s.SetString("N", FieldText(l.N, sizeof l.N).c_str());
    s.SetInt("NW", l.NW);
    s.SetInt("AW", static_cast<int32_t>(l.AW * 0.1));
    SetFixed(s, "dT_m", l.dT * 0.1);
    SetFixed(s, "Ph_mW", l.Ph_mW);
    SetFixed(s, "P1", l.P1);
    SetFixed(s, "P1L", l.P1 - l.swP);
    SetFixed(s, "Pcn", l.Pcn);
    SetFixed(s, "FL", l.FL);
    s.SetInt("Tmin", l.Tmin);
    s.SetInt("Tmax", l.Tmax);
    s.SetInt("Qmin", l.Qmin);
    s.SetInt("Lmax", l.Lmax);
    if (l.FPl != 0)
      s.SetInt("FPl", l.FPl);
    if (std::fabs(l.ddM) >= 0.001)
      SetFixed(s, "ddM", l.ddM);
    if (std::fabs(l.dLF) >= 0.001)
      SetFixed(s, "dLF", l.dLF);
    if (std::fabs(l.Ladd) >= 0.001)
      SetFixed(s, "Ladd", l.Ladd);
    s.SetString("CN", l.CN.c_str());
    if (l.PLC != i + 1)
      s.SetInt("PLC", l.PLC);
    if (l.Tfrc != static_cast<uint16_t>(Tfrc))
      s.SetInt("Tfrc", l.Tfrc);
    if (l.Twk != static_cast<uint16_t>(Twk))
      s.SetInt("Twk", l.Twk);
    s.SetInt("Src", l.Src);
    if (l.iFb != 0)
      s.SetInt("iFb", l.iFb);
  }

  if (SourcesUsed != 0 && SourcesUsed <= static_cast<int16_t>(Sources.size()) && SourcesUsed > 0) {
    const TLightSource& src = Sources[static_cast<size_t>(SourcesUsed - 1)];
    TIniSection& red = *ini.AddSection("RED");
    red.SetInt("NW", src.NW);
    red.SetInt("PLC", src.PLC);
    red.SetString("FB", FieldText(src.FB, sizeof src.FB).c_str());
    red.SetString("N", FieldText(src.N, sizeof src.N).c_str());
  }

  if (std::fabs(ALV) > 0.000001)
    phd.SetDouble("ALV", ALV);
  if (TW != 0)
    phd.SetInt("TW", TW);
  const int32_t weights = TW < 0 ? 0 : (TW > PhdWeightCount ? PhdWeightCount : TW);
  for (int32_t i = 0; i < weights; ++i) {
    if (PhdWeights[i].W != 0)
      SetIndexed(phd, "W", i, PhdWeights[i].W, true);
    if (std::fabs(PhdWeights[i].K) > 0.000001)
      SetIndexed(phd, "K", i, PhdWeights[i].K, false);
  }

  Atp.Write(ini);
  return ini.Save();
}
