/*
 * Turns a property index and a trace into text, a number, a date or a code, and writes edited text
 * back into the trace's blocks. Reading tries the directly stored strings first, then the few
 * properties with their own conversion, and last the numeric ones, which numericValue computes
 * once for both the text and the number form. Writing goes the other way: text is parsed strictly,
 * scaled to the integer unit of the field and stored only if it fits. Nothing is cached, so a read
 * after a write sees the new fields at once.
 */
#include "common/sor/sorpropertiesaccessor.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "common/sor/SorTextHelpers.h"
#include "common/sor/sorproperties.h"
#include "common/util/KivraAssert.h"
#include "common/util/StringConversion.h"
#include "sor/SorDistance.h"

namespace Quendor::Sor {
namespace {

constexpr const char* kSource = "sorpropertiesaccessor";
// Marks two significant digits instead of a fixed number of decimals. Fixed counts are 0 or more,
// so -1 cannot clash with one.
constexpr int kTwoSignificant = -1;

// A computed value with its display rule. NoEvents is kept apart from NoValue because
// hasPropertyValue treats them differently, although both give an empty text and the number 0.
struct NumericValue {
  enum Status { Value, NoEvents, NoValue } status = NoValue;
  double value = 0;
  int places = 0;  // or kTwoSignificant
  // Negative values are shown as 0 in the text form; numberForm ignores this flag and keeps the
  // sign.
  bool clamped = false;
};

// Relies on the enum order: 20 to 42 is one unbroken run of numeric properties, and FileSize (1)
// is the one outside it.
bool isNumberRow(int32_t prop)
{
  return prop == FileSize || (prop >= MeasurementNominalWavelength && prop <= CalculatedEndLoss);
}

// Distance of one data point, km; no value without a data spacing or with
// group index 0.
std::optional<double> getPointSpacing(const SorBlockFixedParameters& fixed)
{
  // Checked before DS[0] is read and before GI becomes a divisor; the group count and the array
  // length are tested separately because they can differ.
  if (fixed.groupCount() == 0 || fixed.DS.empty() || fixed.GI == 0)
    return std::nullopt;
  return SorDistance::KmOfTime(fixed.DS[0] / 10000.0, fixed.GI / 100000.0);
}

// Infinity and NaN end here as NoValue, so the formulas in numericValue need no checks of their
// own and the formatting code sees finite numbers.
NumericValue make(double value, int places, bool clamped = false)
{
  NumericValue v;
  v.status = std::isfinite(value) ? NumericValue::Value : NumericValue::NoValue;
  v.value = v.status == NumericValue::Value ? value : 0;
  v.places = places;
  v.clamped = clamped;
  return v;
}

// Scales the stored integers to display units and fixes the decimals for each property. For
// example, AW 15500 becomes 1550.0, GI 146800 becomes 1.46800 and BC 800 becomes -80.0.
// setPropertyText holds the inverse factors, so a scale changed here must be changed there as
// well.
NumericValue numericValue(int32_t prop, const SorData& trace)
{
  const SorBlockFixedParameters& fixed = trace.FxdParams;
  switch (prop) {
  case FileSize:
    return make(static_cast<double>(trace.getFileSize()) / 1024, 1);
  case MeasurementNominalWavelength:
    return make(trace.GenParams.NW, 0);
  case MeasurementActualWavelength:
    return make(fixed.AW / 10.0, 1);
  case MeasurementRefractiveIndex:
    return make(fixed.GI * 0.00001, 5);
  case MeasurementDistanceRange:
    // The range is a stored time; its distance gets two significant digits, while the section
    // limits below get five decimals.
    return make(trace.timeToDistance(fixed.AR), kTwoSignificant);
  case MeasurementSectionBegin:
    return make(trace.timeToDistance(fixed.AO), 5, true);
  case MeasurementSectionEnd:
    return make(trace.timeToDistance(trace.getEndTime()), 5, true);
  case MeasurementResolution: {
    const auto spacing = getPointSpacing(fixed);
    // The spacing is in km, so the factor 1000 gives metres.
    return spacing ? make(*spacing * 1000, 2, true) : NumericValue{};
  }
  case MeasurementPulseWidth:
    if (fixed.groupCount() == 0 || fixed.PWU.empty())
      return NumericValue{};
    return make(fixed.getPulseWidthAtTime(fixed.AO), 0);
  case MeasurementPowerOffsetFirstPoint:
    return make(fixed.PO / 1000.0, 3);
  case MeasurementAveragingTime:
    return make(fixed.AT / 10.0, 1);
  case MeasurementNumberOfAverages:
    return make(static_cast<double>(trace.getAveragesCount()), 0);
  case AnalysisBackscatterCoefficient:
    // BC and RT are stored without their sign: RT 40000 reads as -40.000.
    return make(-(fixed.BC * 0.1), 1);
  case AnalysisEventLossThreshold:
    return make(fixed.LT / 1000.0, 3);
  case AnalysisReflectanceThreshold:
    return make(-(fixed.RT / 1000.0), 3);
  case AnalysisEndOfFiberThreshold:
    return make(fixed.ET / 1000.0, 3);
  default:
    break;
  }
  // The switch above also falls through for properties that are not numeric; they must leave here,
  // because the second switch takes everything left over as CalculatedEndLoss.
  if (prop < CalculatedEndOfFiber || prop > CalculatedEndLoss)
    return NumericValue{};
  const int32_t n = trace.KeyEvents.getTnke();
  // These values compare a first and a last event, so a single event is not enough. The test also
  // keeps n - 1 below from going negative.
  if (n < 2) {
    NumericValue none;
    none.status = NumericValue::NoEvents;
    return none;
  }
  const SorBlockKeyEventsElement first = trace.KeyEvents.getKeyEvent(0);
  const SorBlockKeyEventsElement last = trace.KeyEvents.getKeyEvent(static_cast<uint32_t>(n - 1));
  switch (prop) {
  case CalculatedEndOfFiber:
    return make(trace.timeToDistance(trace.positionToTime(last.EPT)), 5, true);
  case CalculatedEndToEndLoss:
    return make(trace.KeyEvents.EEL / 1000.0, 3);
  case CalculatedInputReflectance:
    return make(first.ER / 1000.0, 2);
  case CalculatedInputLevel:
    // The level is taken at the third marker position of the first event, not at the event's own
    // position EPT.
    return make(trace.getLevelAtTime(trace.positionToTime(first.ML[2])), 2);
  case CalculatedCumulativeLoss:
    return make(getTotalLoss(trace), 3);
  case CalculatedEndSectionAttenuationCoefficient:
    return make(last.ACI / 1000.0, 3);
  case CalculatedEndReflectance:
    return make(last.ER / 1000.0, 2);
  default:
    return make(last.EL / 1000.0, 3);
  }
}

// The number form rounds to the same places as the text but does not clamp: a section begin of
// -0.01 stays -0.01 here while textForm gives "0.00000".
double numberForm(const NumericValue& v)
{
  double result = 0;
  // Zero has no leading digit from which to count significant places, so it bypasses
  // twoDigitDecimals.
  if (v.places == kTwoSignificant)
    result = v.value == 0 ? 0 : roundToDecimals(v.value, static_cast<int16_t>(twoDigitDecimals(v.value)));
  else
    result = roundToDecimals(v.value, static_cast<int16_t>(v.places));
  // A negative zero compares equal to 0 and is replaced by a positive one.
  return result == 0 ? 0.0 : result;
}

std::string fixed(double value, int places)
{
  if (value == 0)
    value = 0.0;  // no "-0"
  // The largest finite double has 309 digits before the point, so 400 characters hold it with its
  // sign and the few decimals used here; snprintf cuts anything longer.
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  return text;
}

std::string textForm(const NumericValue& v)
{
  double value = v.value;
  // Clamping comes first so that a negative value takes the zero path below and is not formatted
  // with its sign.
  if (v.clamped && value < 0)
    value = 0;
  if (v.places != kTwoSignificant)
    return fixed(value, v.places);
  if (value == 0)
    return "0.0";
  const int32_t places = twoDigitDecimals(value);
  // A negative count means rounding left of the point, as when 123 becomes 120. printf treats a
  // negative precision as missing and would print six decimals, so the value is rounded first and
  // printed with 0.
  if (places < 0)
    return fixed(roundToDecimals(value, static_cast<int16_t>(places)), 0);
  return fixed(value, places);
}

// Maps the free-text properties to their string fields in the trace. A null result is the normal
// answer for all other properties and tells getPropertyText and setPropertyText to go on with
// their own cases. The pointer stays tied to the trace.
const std::string* storedText(int32_t prop, const SorData& trace)
{
  const SorBlockGeneralParameters& g = trace.GenParams;
  const SorBlockSupplierParameters& s = trace.SupParams;
  switch (prop) {
  case GeneralCableId:
    return &g.CID;
  case GeneralFiberId:
    return &g.FID;
  case GeneralOriginatingLocation:
    return &g.OL;
  case GeneralTerminatingLocation:
    return &g.TL;
  case GeneralCableCode:
    return &g.CCD;
  case GeneralOperator:
    return &g.OP;
  case GeneralComment:
    return &g.CMT;
  case SupplierName:
    return &s.SN;
  case SupplierOtrdMainframeId:
    return &s.MFID;
  case SupplierOtrdMainframeSn:
    return &s.OTDR;
  case SupplierOpticalModuleId:
    return &s.OMID;
  case SupplierOpticalModuleSn:
    return &s.OMSN;
  case SupplierSoftwareRevision:
    return &s.SR;
  case SupplierOther:
    return &s.OT;
  default:
    return nullptr;
  }
}

std::string* storedText(int32_t prop, SorData& trace)
{
  // Reuses the const mapping so that reading and writing cannot drift apart. The cast only
  // restores access the caller already had, since the trace came in non-const.
  return const_cast<std::string*>(storedText(prop, static_cast<const SorData&>(trace)));
}

// Needed because from_chars does not skip white space. The range '\t' to '\r' covers tab, line
// feed, vertical tab, form feed and carriage return. The result points into the argument, which
// must outlive it.
std::string_view skipLeadingBlanks(const std::string& text)
{
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r')))
    ++start;
  return std::string_view(text).substr(start);
}

// Accepts "1550", " +1.5" and "1.5e3"; refuses "", "5 km", "1,5" and "1e999". from_chars ignores
// the locale, so the decimal separator is a point on every system.
std::optional<double> tryParseNumber(const std::string& text)
{
  std::string_view s = skipLeadingBlanks(text);
  // from_chars takes a minus sign but no plus sign.
  if (!s.empty() && s[0] == '+')
    s.remove_prefix(1);
  const size_t digitAt = !s.empty() && s[0] == '-' ? 1 : 0;
  // Decimal digits only: no "inf", "nan" or hexadecimal forms.
  if (s.size() <= digitAt || !(std::isdigit(static_cast<unsigned char>(s[digitAt])) || s[digitAt] == '.'))
    return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // The end check refuses anything after the number, trailing blanks included: "0x10" passes the
  // digit test, but parsing stops at the x.
  if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<uint32_t> tryParseUnsigned(const std::string& text)
{
  std::string_view s = skipLeadingBlanks(text);
  if (!s.empty() && s[0] == '+')
    s.remove_prefix(1);
  // Requiring a digit first refuses "-1" instead of letting it near an unsigned value. "12.5"
  // fails at the end check and 4294967296 with a range error.
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0])))
    return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size())
    return std::nullopt;
  return value;
}

// trunc(v) into the field when it is finite and fits; else the field stays.
template <typename T>
bool storeTruncated(double v, T& field)
{
  // The finite and range checks come before the cast because converting a double that does not fit
  // an integer type is undefined.
  if (!std::isfinite(v))
    return false;
  // The range is tested after truncation, so 65535.9 still fits a 16-bit unsigned field as 65535.
  // Callers that want rounding add 0.5 beforehand.
  const double t = std::trunc(v);
  if (t < static_cast<double>(std::numeric_limits<T>::min()) || t > static_cast<double>(std::numeric_limits<T>::max()))
    return false;
  field = static_cast<T>(t);
  return true;
}

}  // namespace

std::string getPropertyText(int32_t prop, const SorData& trace)
{
  // Stored strings are returned as they are, even when empty; the cases below build their text.
  if (const std::string* text = storedText(prop, trace))
    return *text;
  switch (prop) {
  case FileType:
    return "SOR file";
  case GeneralDateTime:
    return trace.FxdParams.getDateTimeText();
  case GeneralFiberType:
    return fiberTypeToText(trace.GenParams.FT);
  case GeneralCondition:
    return getConditionName(trace.GenParams.CDF);
  case GeneralTraceType:
    return getTraceTypeName(trace.FxdParams.TT);
  default:
    break;
  }
  if (!isNumberRow(prop)) {
    reportAssertion("false", kSource);
    return {};
  }
  const NumericValue v = numericValue(prop, trace);
  // Too few events and an incomputable value both show as empty text.
  return v.status == NumericValue::Value ? textForm(v) : std::string();
}

std::u16string getPropertyTextW(int32_t prop, const SorData& trace) { return ansiToWide(getPropertyText(prop, trace)); }

std::string getPropertyTextWithUnit(int32_t prop, const SorData& trace)
{
  const std::string text = getPropertyText(prop, trace);
  // Without this check a missing value would appear as a lone unit.
  if (text.empty())
    return {};
  const std::string unit = getPropertyUnit(prop);
  return unit.empty() ? text : text + " " + unit;
}

std::u16string getPropertyTextWithUnitW(int32_t prop, const SorData& trace)
{
  return ansiToWide(getPropertyTextWithUnit(prop, trace));
}

double getPropertyNumber(int32_t prop, const SorData& trace)
{
  if (!isNumberRow(prop)) {
    reportAssertion("false", kSource);
    return 0;
  }
  const NumericValue v = numericValue(prop, trace);
  return v.status == NumericValue::Value ? numberForm(v) : 0;
}

std::tm getPropertyDate(int32_t prop, const SorData& trace)
{
  std::tm result{};
  // A zeroed tm has day 0, which is no date; with day 1 the fallback is valid.
  result.tm_mday = 1;  // 1 January 1900, 00:00:00
  int32_t stamp = 0;
  if (prop == GeneralDateTime)
    stamp = trace.FxdParams.DTS;
  else
    reportAssertion("false", kSource);
  if (stamp < 0)
    return result;
  const std::time_t t = stamp;
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr)
    return result;
  return local;
}

uint16_t getPropertyFiberTypeCode(int32_t prop, const SorData& trace)
{
  if (prop != GeneralFiberType) {
    reportAssertion("false", kSource);
    return 0;
  }
  return trace.GenParams.FT;
}

// Returns the raw code from the file, where getPropertyText returns the name that belongs to it.
std::string getPropertyCode(int32_t prop, const SorData& trace)
{
  if (prop == GeneralCondition)
    return trace.GenParams.CDF;
  if (prop == GeneralTraceType)
    return trace.FxdParams.TT;
  reportAssertion("false", kSource);
  return {};
}

std::u16string getPropertyCodeW(int32_t prop, const SorData& trace) { return ansiToWide(getPropertyCode(prop, trace)); }

bool hasPropertyValue(int32_t prop, const SorData& trace)
{
  // Properties that are not numeric count as having a value even when their text is empty.
  if (!isNumberRow(prop))
    return true;
  const NumericValue v = numericValue(prop, trace);
  // With fewer than two events, 37 to 42 still report true although their text is empty; only 35
  // and 36 report false.
  if (v.status == NumericValue::NoEvents)
    return prop != CalculatedEndOfFiber && prop != CalculatedEndToEndLoss;
  return v.status == NumericValue::Value;
}

// Tries the plain strings, then fiber type, codes and averages, then the editable numbers. Nothing
// is stored until the text has been parsed and the scaled value checked, which is how a failed
// call leaves the trace as it was.
bool setPropertyText(int32_t prop, SorData& trace, const std::string& text)
{
  if (std::string* field = storedText(prop, trace)) {
    *field = text;
    return true;
  }
  SorBlockFixedParameters& fixed = trace.FxdParams;
  switch (prop) {
  case GeneralFiberType:
    trace.GenParams.FT = textToFiberType(text);
    return true;
  case GeneralCondition:
    trace.GenParams.CDF = getConditionCode(text);
    return true;
  case GeneralTraceType:
    fixed.TT = getTraceTypeCode(text);
    return true;
  case MeasurementNumberOfAverages: {
    const auto n = tryParseUnsigned(text);
    // A text that does not parse never reaches setAveragesCount, whose own answer otherwise
    // decides the result.
    return n && trace.setAveragesCount(*n);
  }
  default:
    break;
  }
  const bool numeric = prop == MeasurementNominalWavelength || prop == MeasurementActualWavelength ||
                       prop == MeasurementRefractiveIndex || prop == MeasurementDistanceRange ||
                       prop == MeasurementSectionBegin || prop == MeasurementAveragingTime ||
                       (prop >= AnalysisBackscatterCoefficient && prop <= AnalysisEndOfFiberThreshold);
  // Dates, file data, calculated values and measurement values such as the pulse width cannot be
  // edited and end here.
  if (!numeric) {
    reportAssertion("false", kSource);
    return false;
  }
  const auto parsed = tryParseNumber(text);
  if (!parsed)
    return false;
  const double x = *parsed;
  switch (prop) {
  case MeasurementNominalWavelength:
    return storeTruncated(x, trace.GenParams.NW);
  case MeasurementActualWavelength:
    // Stored in tenths and cut, not rounded: 1550.12 becomes 15501.
    return storeTruncated(x * 10, fixed.AW);
  case MeasurementRefractiveIndex: {
    // A group index of 0 would leave every distance without a value.
    int32_t gi = 0;
    // Parsed into a local so that a refused index leaves GI alone. 1.468 gives 146800.5 and is
    // stored as 146800; 0.000004 gives 0.9, is cut to 0 and refused.
    if (!storeTruncated(x / 0.00001 + 0.5, gi) || gi == 0)
      return false;
    fixed.GI = gi;
    return true;
  }
  case MeasurementDistanceRange:
    // The field holds a time, so the entered distance is converted with the trace's current
    // settings. When the refractive index is edited as well, write it first, or the stored time
    // will stand for another distance.
    return storeTruncated(trace.distanceToTime(x), fixed.AR);
  case MeasurementSectionBegin:
    return storeTruncated(trace.distanceToTime(x), fixed.AO);
  case MeasurementAveragingTime:
    // A negative time is stored as 0 instead of being refused; 30 is stored as 300.
    return storeTruncated(std::max(x, 0.0) * 10, fixed.AT);
  case AnalysisBackscatterCoefficient:
    // Turns the sign back and rounds: -80 gives 0.5 + 800 and is stored as 800, which numericValue
    // shows as -80.0.
    return storeTruncated(0.5 - x / 0.1, fixed.BC);
  case AnalysisEventLossThreshold:
    return storeTruncated(x * 1000 + 0.5, fixed.LT);
  case AnalysisReflectanceThreshold:
    // -40 gives 40000.5 and is stored as 40000.
    return storeTruncated(0.5 - x * 1000, fixed.RT);
  default:
    return storeTruncated(x * 1000 + 0.5, fixed.ET);
  }
}

bool setPropertyTextW(int32_t prop, SorData& trace, const std::u16string& text)
{
  return setPropertyText(prop, trace, wideToAnsi(text));
}

double parseNumber(const std::string& text, double defaultValue) { return tryParseNumber(text).value_or(defaultValue); }

uint32_t parseUnsigned(const std::string& text, uint32_t defaultValue)
{
  return tryParseUnsigned(text).value_or(defaultValue);
}

}  // namespace Quendor::Sor
