// Writing a unit description as unit.ini: only the keys that carry more than
// the full-read defaults, in a fixed order.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "otdr_unit/TUnitOTDR.h"

namespace {

// Stops at size when there is no NUL, because a completely filled field has none.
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

// The double carries small whole numbers exactly, so one function can serve both the W and the K
// values.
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

// When a key is written, from its value v.
struct Rule {
  enum Test : uint8_t { Always, Above, Differs, AtLeast, NotEmpty };
  Test test = Always;
  double ref = 0.0;
  double eps = 0.0;
  // Written only beside this earlier key of the same section.
  const char* beside = nullptr;

  bool Holds(double v) const
  {
    // Differs excludes its tolerance and AtLeast includes it. With Differs(20, 0.001) a value of
    // 20.0005 is dropped and 20.01 is written; with eps 0 the comparison is exact, which suits the
    // integer members.
    switch (test) {
    case Above:
      return v > ref;
    case Differs:
      return eps == 0.0 ? v != ref : std::fabs(v - ref) > eps;
    case AtLeast:
      return std::fabs(v - ref) >= eps;
    case Always:
    // Holds sees only numbers, so KeyWriter::Write does the test for an empty text.
    case NotEmpty:
      break;
    }
    return true;
  }
};

constexpr Rule kAlways{};
constexpr Rule Above(double ref) { return {Rule::Above, ref, 0.0, nullptr}; }
constexpr Rule Differs(double ref, double eps = 0.0) { return {Rule::Differs, ref, eps, nullptr}; }
constexpr Rule AtLeast(double eps) { return {Rule::AtLeast, 0.0, eps, nullptr}; }
constexpr Rule kNotEmpty{Rule::NotEmpty, 0.0, 0.0, nullptr};
// Adds the dependency to the given rule, so both must hold before the key is written.
constexpr Rule Beside(const char* key, Rule rule = kAlways)
{
  rule.beside = key;
  return rule;
}

using Member = std::variant<TString TUnitOTDR::*, double TUnitOTDR::*, int16_t TUnitOTDR::*, int32_t TUnitOTDR::*>;

// One key of the head, Unit or PhD section, in the order of the file.
struct KeyRow {
  // These values index KeyWriter::sections, so their order must match the list that WriteToIni
  // passes in.
  enum Section : uint8_t { Head, Unit, PhD };
  Section section;
  const char* key;
  // The member's type decides how the value is written: as text, as a decimal or as an integer.
  Member member;
  Rule rule = kAlways;
  bool asInt = false;  // a double written as a whole number
};

using U = TUnitOTDR;
constexpr double kTiny = 0.000001;

// The keys before the attenuation pairs.
const KeyRow kKeysBeforePairs[] = {
    {KeyRow::Head, "MFID", &U::MFID},
    {KeyRow::Head, "MN", &U::MN},
    {KeyRow::Unit, "SN", &U::SN},
    {KeyRow::Unit, "ID", &U::ID},
    {KeyRow::Unit, "OMSN", &U::OMSN},
    {KeyRow::Unit, "Date", &U::Date},
    {KeyRow::Unit, "SC", &U::SC},
    {KeyRow::Unit, "U25", &U::U25, Above(0)},
    {KeyRow::Unit, "U25A", &U::U25A, Above(0)},
    {KeyRow::Unit, "kPW", &U::kPW},
    {KeyRow::Unit, "oPW", &U::oPW},
    {KeyRow::Unit, "A25", &U::A25, Differs(0)},
    {KeyRow::Unit, "dAdT", &U::dAdT, Differs(0, 0.001)},
    {KeyRow::Unit, "G23", &U::G23, Differs(20, 0.001)},
    {KeyRow::Unit, "CMT", &U::CMT, kNotEmpty},
    {KeyRow::Unit, "VL", &U::VL},
    {KeyRow::Unit, "VH", &U::VH},
    {KeyRow::Unit, "Rkom", &U::Rkom},
    {KeyRow::Unit, "BW", &U::BW},
    {KeyRow::Unit, "dM", &U::dM, Above(kTiny)},
    {KeyRow::Unit, "dM2", &U::dM2, Above(kTiny)},
    {KeyRow::Unit, "Tm2", &U::Tm2, Beside("dM2", Above(0))},
    {KeyRow::Unit, "pM", &U::pM, Above(kTiny)},
    {KeyRow::Unit, "dMdT", &U::dMdT, Differs(0, kTiny)},
    {KeyRow::Unit, "tLF", &U::tLF, Beside("dMdT", Differs(1, kTiny))},
    {KeyRow::Unit, "dMdT2", &U::dMdT2, Differs(0, kTiny)},
    {KeyRow::PhD, "Rt", &U::Rt, Above(0)},
    {KeyRow::Unit, "PWFix", &U::PWFix, Above(-1)},
    {KeyRow::Unit, "PWMax", &U::PWMax, Above(4)},
    {KeyRow::Unit, "kAPD", &U::kAPD, Beside("PWMax")},
    {KeyRow::Unit, "sqo0", &U::sqo0, Beside("PWMax", Above(0))},
    {KeyRow::Unit, "PWMin", &U::PWMin, Differs(0)},
    {KeyRow::Unit, "PWM25", &U::PWM25, Differs(0)},
    {KeyRow::Unit, "PWTm", &U::PWTm, Differs(25)},
    {KeyRow::Unit, "PWdW", &U::PWdW, Differs(1)},
    {KeyRow::Unit, "swG_5dB", &U::swG_5dB, Differs(0, kTiny)},
    {KeyRow::Unit, "swG2", &U::swG2, Differs(0, kTiny)},
    {KeyRow::Unit, "NF", &U::NF},
    {KeyRow::Unit, "LF", &U::LF},
    {KeyRow::Unit, "LF2", &U::LF2},
};

// The keys after the attenuation pairs.
const KeyRow kKeysAfterPairs[] = {
    {KeyRow::Unit, "Tfrc", &U::Tfrc, Differs(0)},     {KeyRow::Unit, "Twk", &U::Twk},
    {KeyRow::Unit, "Wk", &U::Wk, Above(0.001), true}, {KeyRow::Unit, "tBE", &U::tBE},
    {KeyRow::Unit, "VVV", &U::VVV, AtLeast(0.001)},   {KeyRow::Unit, "kVcc", &U::kVcc, AtLeast(0.001)},
    {KeyRow::Unit, "PDn", &U::PDn, Above(0)},         {KeyRow::Unit, "TL", &U::TL},
};

// The three sections the key rows write into, and the keys written so far.
struct KeyWriter {
  const TUnitOTDR& unit;
  TIniSection* sections[3];
  std::vector<const char*> written;

  bool Written(const char* key) const
  {
    for (const char* k : written)
      if (std::strcmp(k, key) == 0)
        return true;
    return false;
  }

  void Write(const KeyRow& row)
  {
    // The other key must come from an earlier row. Tm2, for instance, needs dM2 above 0.000001 and
    // must itself be above 0, so its default of -1 is left out.
    if (row.rule.beside != nullptr && !Written(row.rule.beside))
      return;
    TIniSection& s = *sections[row.section];
    if (const auto* text = std::get_if<TString TUnitOTDR::*>(&row.member)) {
      const TString& v = unit.*(*text);
      if (row.rule.test == Rule::NotEmpty && v.IsEmpty())
        return;
      s.SetString(row.key, v.c_str());
    } else if (const auto* num = std::get_if<double TUnitOTDR::*>(&row.member)) {
      const double v = unit.*(*num);
      if (!row.rule.Holds(v))
        return;
      if (row.asInt) {
        // Matches the reader, which takes this key as an integer; 2.7 goes out as 2.
        s.SetInt(row.key, static_cast<int32_t>(v));
      } else {
        s.SetDouble(row.key, v);
      }
    } else {
      // Both integer widths are widened to 32 bits, which a double holds exactly, so Holds can
      // test them without rounding.
      const int32_t v = std::holds_alternative<int16_t TUnitOTDR::*>(row.member)
                            ? unit.*std::get<int16_t TUnitOTDR::*>(row.member)
                            : unit.*std::get<int32_t TUnitOTDR::*>(row.member);
      if (!row.rule.Holds(v))
        return;
      s.SetInt(row.key, v);
    }
    // Reached only when the key was really written, so a skipped key also holds back the keys that
    // depend on it.
    written.push_back(row.key);
  }

  template <size_t N>
  void Write(const KeyRow (&rows)[N])
  {
    for (const KeyRow& row : rows)
      Write(row);
  }
};

}  // namespace

int TUnitOTDR::WriteToIni(const char* path) const
{
  TIni ini(path);
  // All three sections are added up front and in this order, even if no PhD key follows.
  KeyWriter keys{*this, {ini.AddSection(""), ini.AddSection("Unit"), ini.AddSection("PhD")}, {}};
  TIniSection& u = *keys.sections[KeyRow::Unit];
  TIniSection& phd = *keys.sections[KeyRow::PhD];
  keys.Write(kKeysBeforePairs);
  for (int32_t i = 0; i < PairCount; ++i) {
    // AF decides for the pair: a TF of 0.5 beside a zero AF is not written. Pair 0 goes out as AF0
    // and TF0, the keys that take precedence when read.
    if (std::fabs(Pairs[i].AF) > 0.000001) {
      SetIndexed(u, "AF", i, Pairs[i].AF, false);
      SetIndexed(u, "TF", i, Pairs[i].TF, false);
    }
  }
  keys.Write(kKeysAfterPairs);

  const int32_t count = LaserTableSize();
  for (int32_t i = 0; i < count; ++i) {
    const TLaserRecord& l = Lasers[static_cast<size_t>(i)];
    // The reader finds this section by building the same name from ID and TL, both of which are
    // written above.
    TIniSection& s = *ini.AddSection(GetLaserName(i).c_str());
    s.SetString("FB", FieldText(l.FB, 3).c_str());
    s.SetString("N", FieldText(l.N, sizeof l.N).c_str());
    s.SetInt("NW", l.NW);
    // AW is held in tenths and written in whole units, so 50 goes out as 5.
    s.SetInt("AW", static_cast<int32_t>(l.AW * 0.1));
    // Held at ten times the written value: 300 goes out as 30.000.
    SetFixed(s, "dT_m", l.dT * 0.1);
    SetFixed(s, "Ph_mW", l.Ph_mW);
    SetFixed(s, "P1", l.P1);
    // swP has no key of its own here. With P1 20 and swP 6 this writes 14.000, from which the
    // reader gets 6 back.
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
    // Left out when it equals the position the reader falls back to.
    if (l.PLC != i + 1)
      s.SetInt("PLC", l.PLC);
    // The unit's value is signed and the laser's is not. Without the cast a unit value of -1 would
    // never equal the 65535 it becomes in the laser record.
    if (l.Tfrc != static_cast<uint16_t>(Tfrc))
      s.SetInt("Tfrc", l.Tfrc);
    if (l.Twk != static_cast<uint16_t>(Twk))
      s.SetInt("Twk", l.Twk);
    s.SetInt("Src", l.Src);
    // The unit-level iFb is not among the written keys, so the reader falls back to 0 here.
    if (l.iFb != 0)
      s.SetInt("iFb", l.iFb);
  }

  // Only the visible source is written. The laser sources need no section, because the reader
  // rebuilds them from each laser's Src.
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
  // TW itself is written as it stands, while the loop is held within the table.
  const int32_t weights = TW < 0 ? 0 : (TW > PhdWeightCount ? PhdWeightCount : TW);
  for (int32_t i = 0; i < weights; ++i) {
    // Zero entries are left out, since a full read falls back to 0 for them.
    if (PhdWeights[i].W != 0)
      SetIndexed(phd, "W", i, PhdWeights[i].W, true);
    if (std::fabs(PhdWeights[i].K) > 0.000001)
      SetIndexed(phd, "K", i, PhdWeights[i].K, false);
  }

  // Atp adds its part to the same ini, so this has to come before Save, whose result is returned.
  Atp.Write(ini);
  return ini.Save();
}
