/*
 * Converts distances and attenuations between kilometres and the unit chosen in type_, and turns
 * them into display text. Kilometres are the pivot: ToKmFrom and FromKmTo go to or from them, and
 * the length formatters take them as input. Formatting builds a string and hands it to Put, which
 * copies what fits. Unit names come from one table shared by every object, so constructing an
 * object or calling ResetNames changes the text for all of them.
 */
#include "sor/TLenUnit.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "sor/NumberText.h"

namespace {

constexpr double FeetPerKm = 3280.84;
// Also scales attenuation for feet and kilofeet. 1 / 0.3048 is 3.2808399, so kilofeet and
// FeetPerKm agree only to about seven digits.
constexpr double KmPerKft = 0.3048;
constexpr double KmPerMile = 1.609344;
// Attenuation per mile: five digits, unlike the length factor.
constexpr double AttenuationMile = 1.60933;

// Indexed by type, and FindKey returns the index as the type, so the order must follow Kilometre
// to Mile.
constexpr const char* Keys[] = {"km", "mt", "ft", "kf", "mi"};

// The length names must stay in type order, as FormatLengthAs and GetCurrentName index the table
// by type.
constexpr const char* DefaultNames[TLenUnit::NameCount] = {"km", "m", "ft", "kf", "mi", "dB", "ns", "MM", "SM"};

// Shared by every object, as the display needs one set of names.
char Names[TLenUnit::NameCount][TLenUnit::NameSize];

void FillNames(const char* levelName)
{
  for (int32_t i = 0; i < TLenUnit::NameCount; ++i) {
    const char* name = i == TLenUnit::NameLevel ? levelName : DefaultNames[i];
    std::strncpy(Names[i], name, TLenUnit::NameSize - 1);
    // strncpy leaves no terminator when the name fills the space.
    Names[i][TLenUnit::NameSize - 1] = '\0';
  }
}

// "%.*lf" without the locale's decimal separator.
std::string Fixed(double x, int32_t decimals)
{
  // The largest double has 309 digits before the point; with a sign, the point and the five
  // decimals used at most here, it still fits.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
  return WithoutNegativeZero(std::string(text, result.ptr));
}

// Rounds half up to a multiple of step, truncating toward zero as an int
// conversion would, but in doubles: an infinite or huge value (a distance
// over a zero spacing) cannot overflow.
std::string RoundedTo(double x, double step)
{
  // Infinity and NaN become text as they are. For finite input, 1249 with step 100 gives
  // trunc(12.99) * 100 = 1200, and 1250 gives 1300.
  if (!std::isfinite(x))
    return Fixed(x, 0);
  // Adding zero turns a negative zero into "0".
  return Fixed(std::trunc(x / step + 0.5) * step + 0.0, 0);
}

// Returns the full text length, not the number of characters copied, so a null buffer or zero size
// just measures. "12.500 km" in a buffer of 5 leaves "12.5" and returns 9.
int32_t Put(char* buffer, size_t size, const std::string& text)
{
  if (buffer != nullptr && size > 0) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

std::string WithUnit(const std::string& value, const char* unit) { return value + " " + unit; }

bool IsKnownType(int32_t type) { return type >= TLenUnit::Kilometre && type <= TLenUnit::Mile; }

}  // namespace

// Refills the shared names, so a new object also undoes an earlier ResetNames.
TLenUnit::TLenUnit() { FillNames(DefaultNames[NameLevel]); }

double TLenUnit::KmToM(double x) { return x * 1000; }
double TLenUnit::KmToFt(double x) { return x * FeetPerKm; }
double TLenUnit::KmToKft(double x) { return x / KmPerKft; }
double TLenUnit::KmToMi(double x) { return x / KmPerMile; }
double TLenUnit::MToKm(double x) { return x / 1000; }
double TLenUnit::FtToKm(double x) { return x / FeetPerKm; }
double TLenUnit::KftToKm(double x) { return x * KmPerKft; }
double TLenUnit::MiToKm(double x) { return x * KmPerMile; }

void TLenUnit::ResetNames() { FillNames("db"); }

// Takes any value. An unknown type counts as kilometres in the length conversions, while the
// attenuation conversions return 0 for it.
void TLenUnit::SetType(int32_t type) { type_ = type; }
int32_t TLenUnit::GetType() { return type_; }

const char* TLenUnit::GetKey(int32_t type) { return IsKnownType(type) ? Keys[type] : Keys[Kilometre]; }

const char* TLenUnit::GetCurrentKey() { return GetKey(type_); }

int32_t TLenUnit::FindKey(const char* key)
{
  if (key == nullptr)
    return Kilometre;
  // Starts at Metre because a match on "km" and no match give the same result.
  for (int32_t type = Metre; type <= Mile; ++type)
    if (std::strcmp(key, Keys[type]) == 0)
      return type;
  return Kilometre;
}

double TLenUnit::ToKm(double x) { return ToKmFrom(x, type_); }

double TLenUnit::ToKmFrom(double x, int32_t type)
{
  switch (type) {
  case Metre:
    return MToKm(x);
  case Foot:
    return FtToKm(x);
  case Kilofoot:
    return KftToKm(x);
  case Mile:
    return MiToKm(x);
  default:
    return x;
  }
}

double TLenUnit::FromKm(double x) { return FromKmTo(x, type_); }

double TLenUnit::FromKmTo(double x, int32_t type)
{
  switch (type) {
  case Metre:
    return KmToM(x);
  case Foot:
    return KmToFt(x);
  case Kilofoot:
    return KmToKft(x);
  case Mile:
    return KmToMi(x);
  default:
    return x;
  }
}

// Takes kilometres; for the five known types GetSmallUnitName gives the name that goes with the
// result.
double TLenUnit::ToSmallUnit(double x)
{
  return type_ == Foot || type_ == Kilofoot || type_ == Mile ? KmToFt(x) : KmToM(x);
}

double TLenUnit::AttenuationToUnit(double x)
{
  switch (type_) {
  case Kilometre:
  case Metre:
    return x;
  case Foot:
  case Kilofoot:
    return x * KmPerKft;
  case Mile:
    return x * AttenuationMile;
  default:
    return 0;
  }
}

double TLenUnit::AttenuationFromUnit(double x)
{
  switch (type_) {
  case Kilometre:
  case Metre:
    return x;
  case Foot:
  case Kilofoot:
    return x / KmPerKft;
  case Mile:
    return x / AttenuationMile;
  default:
    return 0;
  }
}

// FormatLengthAs holds its own copy of these numbers for the known types; change both.
int32_t TLenUnit::GetDecimalsOf(int32_t type)
{
  switch (type) {
  case Kilometre:
    return 5;
  case Kilofoot:
  case Mile:
    return 4;
  default:
    return 0;
  }
}

int32_t TLenUnit::GetDecimals() { return GetDecimalsOf(type_); }

int32_t TLenUnit::FormatLength(char* buffer, size_t size, double km, bool withUnit)
{
  return FormatLengthAs(buffer, size, km, type_, withUnit);
}

int32_t TLenUnit::FormatLengthAs(char* buffer, size_t size, double km, int32_t type, bool withUnit)
{
  // Value, decimals and name by type; anything else is shown in km.
  double value = km;
  int32_t decimals = 5;
  int32_t name = Kilometre;
  // For 1.5 km as Foot the value is 4921.26, which no decimals turn into "4921", or "4921 ft" with
  // the unit.
  switch (type) {
  case Metre:
    value = km * 1000;
    decimals = 0;
    name = Metre;
    break;
  case Foot:
    value = km * FeetPerKm;
    decimals = 0;
    name = Foot;
    break;
  case Kilofoot:
    value = km / KmPerKft;
    decimals = 4;
    name = Kilofoot;
    break;
  case Mile:
    value = km / KmPerMile;
    decimals = 4;
    name = Mile;
    break;
  default:
    break;
  }
  const std::string text = Fixed(value, decimals);
  return Put(buffer, size, withUnit ? WithUnit(text, Names[name]) : text);
}

// Without convert the number stays as passed and gets only the level name. With it, 0.2 for Mile
// becomes 0.321866 and prints as "0.322 dB/mi".
int32_t TLenUnit::FormatAttenuation(char* buffer, size_t size, double dbPerKm, bool withUnit, bool convert)
{
  const double value = convert ? AttenuationToUnit(dbPerKm) : dbPerKm;
  const std::string text = Fixed(value, 3);
  if (!withUnit)
    return Put(buffer, size, text);
  if (convert)
    return Put(buffer, size, WithUnit(text, GetAttenuationUnit().c_str()));
  return Put(buffer, size, WithUnit(text, Names[NameLevel]));
}

// The size of reference, not of x, picks the precision, so several values can share one. Each
// limit is lowered by half a rounding step: a reference of 949 rounds to tens, while 950 already
// rounds to hundreds, as it would show as 1000. A negative reference fails every test and gets
// three decimals.
int32_t TLenUnit::FormatRounded(char* buffer, size_t size, double x, double reference, bool trim)
{
  const double r = reference;
  std::string text;
  if (r + 50 >= 1000)
    text = RoundedTo(x, 100);
  else if (r + 5 >= 100)
    text = RoundedTo(x, 10);
  else if (r + 0.5 >= 10)
    text = RoundedTo(x, 1);
  else if (r + 0.05 >= 1)
    text = Fixed(x, 1);
  else if (r + 0.005 >= 0.1)
    text = Fixed(x, 2);
  else
    text = Fixed(x, 3);
  // Only text with a point is trimmed, or "100" would lose its zeros; "2.50" becomes "2.5" and
  // "3.000" becomes "3".
  if (trim && text.find('.') != std::string::npos) {
    while (text.size() > 1 && text.back() == '0')
      text.pop_back();
    if (text.size() > 1 && text.back() == '.')
      text.pop_back();
  }
  return Put(buffer, size, text);
}

int32_t TLenUnit::FormatNumber(char* buffer, size_t size, double x) { return FormatRounded(buffer, size, x, x, false); }

int32_t TLenUnit::FormatFibreType(char* buffer, size_t size, int32_t code, int32_t number)
{
  const char* kind = Names[code == 651 ? NameMultiMode : NameSingleMode];
  return Put(buffer, size, std::string(kind) + "-" + std::to_string(number));
}

// The pointer leads into the shared table, so its text changes when the names are refilled. A bad
// index gives an empty string, not null.
const char* TLenUnit::GetName(int32_t index) { return index >= 0 && index < NameCount ? Names[index] : ""; }

const char* TLenUnit::GetCurrentName() { return GetName(type_); }

const char* TLenUnit::GetSmallUnitName() { return Names[type_ == Kilometre || type_ == Metre ? Metre : Foot]; }

const char* TLenUnit::GetLevelUnitName() { return Names[NameLevel]; }

TString TLenUnit::GetAttenuationUnit()
{
  // The prefix is fixed text, so the level name set by ResetNames does not show here.
  TString unit("dB/");
  switch (type_) {
  case Kilometre:
  case Metre:
    unit += Names[Kilometre];
    break;
  case Foot:
  case Kilofoot:
    unit += Names[Kilofoot];
    break;
  case Mile:
    unit += Names[Mile];
    break;
  default:
    break;
  }
  return unit;
}

const char* TLenUnit::GetTimeUnitName() { return Names[NameTime]; }
