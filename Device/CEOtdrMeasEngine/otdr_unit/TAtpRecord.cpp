/*
 * Moves one record of scaled integers between three forms: the fields, the keys of an ini section
 * and a 28-byte block with the low byte first. LoadPatch opens a patch file and passes it to
 * ApplyPatch, which looks for the sections of one serial and hands them to Read. Read uses the
 * present fields as defaults, so a patch needs to name only the values it changes. ToBytes and
 * FromBytes share one fixed layout and must be changed together.
 */
#include "otdr_unit/TAtpRecord.h"

#include <cmath>
#include <string>

namespace {

// Key value times the factor, truncated toward zero (the unsigned fields wrap).
int32_t Scaled(double value, double factor)
{
  const double v = std::trunc(value * factor);
  // NaN and anything beyond 32 bits become 0. Narrowing to 16 bits is left to the caller: an R2AS
  // of 70 scales to 70000 and is stored as 4464.
  if (!(v > -2147483648.0 && v < 2147483648.0))
    return 0;
  return static_cast<int32_t>(v);
}

void PutU16(uint8_t* p, uint16_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p)
{
  // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Each default is the field turned back into file units, and each factor is the inverse of that
// scale: an L1 of 2.5 is stored as 125000, in steps of 0.00002.
void TAtpRecord::Read(TIniSection& s)
{
  L0 = static_cast<int16_t>(Scaled(s.GetDouble("L0", L0 * 0.02), 50));
  R2AS = static_cast<uint16_t>(Scaled(s.GetDouble("R2AS", R2AS * 0.001), 1000));
  L1 = Scaled(s.GetDouble("L1", L1 * 0.00002), 50000);
  ACI0 = static_cast<uint16_t>(Scaled(s.GetDouble("ACI0", ACI0 * 0.0001), 10000));
  dEL0 = static_cast<int16_t>(Scaled(s.GetDouble("dEL0", dEL0 * 0.1), 10));
  dACI = static_cast<int16_t>(Scaled(s.GetDouble("dACI", dACI * 0.00001), 100000));
  dTdT = static_cast<int16_t>(Scaled(s.GetDouble("dTdT", dTdT * 0.1), 10));
  LendT0 = Scaled(s.GetDouble("LendT0", LendT0 * 0.00002), 50000);
  LbegT0 = Scaled(s.GetDouble("LbegT0", LbegT0 * 0.00002), 50000);
}

void TAtpRecord::Write(TIni& ini) const
{
  ini.AddSection("Unit");
  TIniSection* s = ini.AddSection("ATP");
  // Unset values are left out of the file, and for L0 and dTdT negative ones too. A later Read
  // then keeps whatever its record already holds for those keys.
  if (R2AS != 0)
    s->SetDouble("R2AS", R2AS * 0.001);
  if (L0 > 0)
    s->SetDouble("L0", L0 * 0.02);
  s->SetDouble("dACI", dACI * 0.00001);
  if (dTdT > 0)
    s->SetDouble("dTdT", dTdT * 0.1);
  // L1 decides for the whole group: without a positive L1, the four values after it are not
  // written either, even if they are set.
  if (L1 > 0) {
    s->SetDouble("L1", L1 * 0.00002);
    s->SetDouble("ACI0", ACI0 * 0.0001);
    s->SetDouble("dEL0", dEL0 * 0.1);
    s->SetDouble("LbegT0", LbegT0 * 0.00002);
    s->SetDouble("LendT0", LendT0 * 0.00002);
  }
}

// For serial "0042" the patch needs a section Unit_0042 with a nonzero Enabled and a section
// ATP_0042. If either is missing or the unit is not enabled, the result is 0 and the record stays
// untouched.
int TAtpRecord::ApplyPatch(TIni& patch, const char* serial)
{
  const std::string suffix = serial == nullptr ? "" : serial;
  TIniSection* unit = patch.FindSection(("Unit_" + suffix).c_str());
  if (unit == nullptr || unit->GetInt("Enabled", 0) == 0)
    return 0;
  TIniSection* atp = patch.FindSection(("ATP_" + suffix).c_str());
  if (atp == nullptr)
    return 0;
  Read(*atp);
  return 1;
}

void TAtpRecord::ReadSection(TIni& ini, const char* sectionName) { Read(*ini.AddSection(sectionName)); }

int TAtpRecord::LoadPatch(const char* path, const char* serial)
{
  TIni patch(path);
  if (patch.Load() != 0)
    return 0;
  return ApplyPatch(patch, serial);
}

// Six 16-bit fields fill offsets 0 to 11, so the three 32-bit fields start at multiples of four.
// Signed fields go out as their bit pattern, -1 as 0xFFFF, and come back through the signed casts
// in FromBytes.
void TAtpRecord::ToBytes(uint8_t out[ByteSize]) const
{
  PutU16(out + 0, Size);
  PutU16(out + 2, R2AS);
  PutU16(out + 4, ACI0);
  PutU16(out + 6, static_cast<uint16_t>(dEL0));
  PutU16(out + 8, static_cast<uint16_t>(dACI));
  PutU16(out + 10, static_cast<uint16_t>(L0));
  PutU32(out + 12, static_cast<uint32_t>(L1));
  PutU32(out + 16, static_cast<uint32_t>(LbegT0));
  PutU32(out + 20, static_cast<uint32_t>(LendT0));
  PutU16(out + 24, static_cast<uint16_t>(dTdT));
  out[26] = Reserved[0];
  out[27] = Reserved[1];
}

void TAtpRecord::FromBytes(const uint8_t in[ByteSize])
{
  Size = GetU16(in + 0);
  R2AS = GetU16(in + 2);
  ACI0 = GetU16(in + 4);
  dEL0 = static_cast<int16_t>(GetU16(in + 6));
  dACI = static_cast<int16_t>(GetU16(in + 8));
  L0 = static_cast<int16_t>(GetU16(in + 10));
  L1 = static_cast<int32_t>(GetU32(in + 12));
  LbegT0 = static_cast<int32_t>(GetU32(in + 16));
  LendT0 = static_cast<int32_t>(GetU32(in + 20));
  dTdT = static_cast<int16_t>(GetU16(in + 24));
  Reserved[0] = in[26];
  Reserved[1] = in[27];
}
