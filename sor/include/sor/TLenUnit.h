// Conversions between kilometres (the unit the trace model computes in)
// and the unit the user chose, and texts of lengths, attenuations and
// numbers. Decimal texts always use '.', whatever the locale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/TString.h"

class TLenUnit {
public:
  // Unit types.
  enum : int32_t { Kilometre = 0, Metre = 1, Foot = 2, Kilofoot = 3, Mile = 4 };
  // Display-name slots: 0..4 the length units, then these.
  enum : int32_t { NameLevel = 5, NameTime = 6, NameMultiMode = 7, NameSingleMode = 8 };
  static constexpr int32_t NameCount = 9;
  static constexpr int32_t NameSize = 16;

  TLenUnit();
  virtual ~TLenUnit() = default;

  virtual double KmToM(double x);
  virtual double KmToFt(double x);
  virtual double KmToKft(double x);
  virtual double KmToMi(double x);
  virtual double MToKm(double x);
  virtual double FtToKm(double x);
  virtual double KftToKm(double x);
  virtual double MiToKm(double x);
  // The display names again, the level unit written "db".
  virtual void ResetNames();
  virtual void SetType(int32_t type);
  virtual int32_t GetType();
  virtual const char* GetKey(int32_t type);
  virtual const char* GetCurrentKey();
  // 1 to 4 for "mt", "ft", "kf", "mi" (exact); 0 for anything else.
  virtual int32_t FindKey(const char* key);
  virtual double ToKm(double x);
  virtual double ToKmFrom(double x, int32_t type);
  virtual double FromKm(double x);
  virtual double FromKmTo(double x, int32_t type);
  // Kilometres to metres, or to feet for the imperial units.
  virtual double ToSmallUnit(double x);
  // dB/km to dB per display unit and back; 0 for an unknown unit.
  virtual double AttenuationToUnit(double x);
  virtual double AttenuationFromUnit(double x);
  virtual int32_t GetDecimalsOf(int32_t type);
  virtual int32_t GetDecimals();
  // The formatting operations write a NUL-terminated text into buffer
  // (cut to size) and return the length of the whole text.
  virtual int32_t FormatLength(char* buffer, size_t size, double km, bool withUnit);
  virtual int32_t FormatLengthAs(char* buffer, size_t size, double km, int32_t type, bool withUnit);
  virtual int32_t FormatAttenuation(char* buffer, size_t size, double dbPerKm, bool withUnit, bool convert);
  // Precision chosen by the reference value; trim drops trailing zeros.
  virtual int32_t FormatRounded(char* buffer, size_t size, double x, double reference, bool trim);
  virtual int32_t FormatNumber(char* buffer, size_t size, double x);
  // "MM-n" for code 651, "SM-n" otherwise.
  virtual int32_t FormatFibreType(char* buffer, size_t size, int32_t code, int32_t number);
  virtual const char* GetName(int32_t index);
  virtual const char* GetCurrentName();
  virtual const char* GetSmallUnitName();
  virtual const char* GetLevelUnitName();
  virtual TString GetAttenuationUnit();
  virtual const char* GetTimeUnitName();

private:
  int32_t type_ = Kilometre;
};
