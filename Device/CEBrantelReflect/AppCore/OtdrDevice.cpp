/*
 * Reads and sets the parameters of an OTDR engine through one service function that takes a
 * numeric code and two untyped pointers. Text queries pass through QueryServiceText, settings
 * through SetParam and power readings through GetPower; they meet in Call, which holds the
 * instrument lock while the service runs. The getters then split or parse the text they get back.
 * A null service function or a lock that is not obtained shows up as 0 or as no answer, which
 * GetPower turns into an exception and ParamDouble into a failed assertion.
 */
#include "appcore/OtdrDevice.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "appcore/CDeviceException.h"
#include "appcore/InstrumentLock.h"
#include "devui/FatalAssertion.h"
#include "devui/StringUtils.h"

namespace {
constexpr const char* kAssertSource = "OtdrDevice";
constexpr int32_t kServiceParamText = 702;
constexpr int32_t kServiceSetParam = 705;
constexpr int32_t kServiceIdentification = 715;
constexpr int32_t kServiceApply = 716;
constexpr int32_t kServicePower = 726;
// Read, this parameter gives the slash-separated unit names; written with an index into that list,
// it chooses the unit.
constexpr int32_t kParamUnits = 1;
constexpr int32_t kParamRefractiveIndex = 10;
constexpr int32_t kParamBackscatter = 11;
constexpr int32_t kParamUnitEnabled = 15;
// The chosen entry of the pulse list.
constexpr int32_t kSelectedPulseParam = 25;
// Power answers of service 726.
constexpr int32_t kPowerFailed = 0;
constexpr int32_t kPowerNoValue = 2;
constexpr int32_t kPowerOverRange = 3;

// The lock is recursive: the worker and the detector, which already hold
// it, pass at once; the UI thread waits a bounded time.
struct EngineCall {
  CInstrumentAccess access;
};

// A character outside ASCII becomes '?' rather than being dropped, so a number with a stray
// character behind it still fails the strict parse in GetUnitWavelength.
std::string Narrow(const CString& text)
{
  std::string narrow;
  for (const char16_t c : std::u16string(text.GetString()))
    narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

}  // namespace

int32_t OtdrDevice::Call(int32_t code, void* in, void* out) const
{
  if (service_ == nullptr)
    return 0;
  // The guard lives until the function returns, so the lock covers the whole service call and not
  // just the check.
  EngineCall call;
  if (!call.access.IsLocked())
    return 0;
  return service_(code, in, out);
}

// Writes text only on success. A busy instrument leaves answer null just as an unanswered query
// does, so GetPulseWidthText and ParamText give an empty string in both cases.
bool OtdrDevice::QueryServiceText(int32_t code, int32_t* parameter, CString& text) const
{
  if (service_ == nullptr)
    return false;
  const char* answer = nullptr;
  Call(code, parameter, &answer);
  if (answer == nullptr)
    return false;
  text = CString(answer);
  return true;
}

CString OtdrDevice::GetPulseWidthText() const
{
  int32_t parameter = kSelectedPulseParam;
  CString text;
  QueryServiceText(kServiceParamText, &parameter, text);
  return text;
}

void OtdrDevice::GetServiceTextTail(const OtdrDevice* device, CString& text)
{
  FATAL_ASSERT_TEXT(device != nullptr, "otdrDevice.get()");
  text = device->GetServiceTextTail();
}

CString OtdrDevice::GetServiceTextTail() const
{
  CString answer;
  QueryServiceText(kServiceIdentification, nullptr, answer);
  // "a+b+c+d" gives "d"; an answer with any other number of fields, the empty one of a failed
  // query included, gives "0".
  const std::vector<CString> fields = SplitString(answer, u'+');
  return fields.size() == 4 ? fields.back() : CString(u"0");
}

PowerReading OtdrDevice::GetPower() const
{
  int32_t value = 1;
  // The second word holds the address of a reference record (none): a
  // pointer-sized slot, which the module reads as one.
  void* second = nullptr;
  // Call also returns 0 when the lock is not obtained, which equals kPowerFailed, so a busy
  // instrument ends in the exception too.
  const int32_t result = service_ != nullptr ? Call(kServicePower, &value, &second) : kPowerFailed;
  if (result == kPowerFailed)
    throw CDeviceException(kPowerFailure);
  if (result == kPowerNoValue)
    return {false, 0.0};
  if (result == kPowerOverRange)
    return {true, std::numeric_limits<double>::max()};
  // The engine counts in thousandths: -23456 becomes -23.456.
  return {true, value * 0.001};
}

CString OtdrDevice::ParamText(int32_t parameter) const
{
  CString text;
  QueryServiceText(kServiceParamText, &parameter, text);
  return text;
}

void OtdrDevice::SetParam(int32_t parameter, int32_t value) const { Call(kServiceSetParam, &parameter, &value); }

std::vector<CString> OtdrDevice::GetUnits() const
{
  std::vector<CString> units;
  // Empty tokens are dropped so that a trailing slash adds no unit: "SM1310/SM1550/" gives two,
  // with indexes 0 and 1. SelectUnit passes the same index back to the engine.
  for (const CString& token : SplitString(ParamText(kParamUnits), u'/'))
    if (!token.IsEmpty())
      units.push_back(token);
  return units;
}

CString OtdrDevice::GetUnitName(size_t index) const
{
  const std::vector<CString> units = GetUnits();
  FATAL_ASSERT_TEXT(units.size() > index, "GetUnitsNum() > index");
  return units[index];
}

// Accepts SM or MM followed by whole nanometres or by a dash and micrometres: "SM1550" and
// "SM-1.55" both give 1550. A name that fits neither form fails an assertion.
int32_t OtdrDevice::GetUnitWavelength(const CString& unitName)
{
  const std::u16string name = unitName.GetString();
  FATAL_ASSERT_TEXT(name.size() >= 3, "unitName.GetLength() >= 3 && \"Bad unit name\"");
  const std::u16string modePart = name.substr(0, 2);
  FATAL_ASSERT_TEXT(modePart == u"SM" || modePart == u"MM", "modePart == SM || modePart == MM && \"Bad unit name\"");
  const std::string wavelengthPart = Narrow(CString(name.substr(2).c_str()));
  int32_t wavelength = 0;
  char rest = 0;
  // A single-laser module names its laser by the module's identifier, the
  // wavelength in micrometres after a dash (SM-1.55).
  double micrometres = 0;
  // The %c after the number catches trailing text: sscanf then returns 2 instead of 1 and the form
  // is refused. Rounding matters because 1.55 * 1000 need not be exactly 1550 in binary.
  if (wavelengthPart.size() > 1 && wavelengthPart[0] == '-' &&
      std::sscanf(wavelengthPart.c_str() + 1, "%lf%c", &micrometres, &rest) == 1 && micrometres > 0 && micrometres < 10)
    return static_cast<int32_t>(std::lround(micrometres * 1000));
  FATAL_ASSERT_TEXT(!wavelengthPart.empty() && std::sscanf(wavelengthPart.c_str(), "%d%c", &wavelength, &rest) == 1,
                    "wavelengthPart parsed && \"Bad unit name\"");
  return wavelength;
}

void OtdrDevice::SelectUnit(size_t index) const
{
  FATAL_ASSERT_TEXT(GetUnitsNum() > index, "GetUnitsNum() > index");
  // The apply call goes out while the previous unit is still the chosen one; after SetParam it
  // would reach the engine with the new unit chosen.
  StoreUnitParameters();
  SetParam(kParamUnits, static_cast<int32_t>(index));
}

void OtdrDevice::StoreUnitParameters() const
{
  int32_t zero = 0;
  int32_t zero2 = 0;
  Call(kServiceApply, &zero, &zero2);
}

std::vector<CString> OtdrDevice::GetSelectedUnits() const
{
  std::vector<CString> selected;
  const std::vector<CString> units = GetUnits();
  for (size_t unit = 0; unit < units.size(); ++unit) {
    SetParam(kParamUnits, static_cast<int32_t>(unit));
    // The enabled flag is asked for without naming a unit, so the SetParam just before decides
    // whose flag comes back.
    const CString enabled = ParamText(kParamUnitEnabled);
    if (!enabled.IsEmpty() && enabled.GetString()[0] == u'1')
      selected.push_back(units[unit]);
  }
  return selected;
}

// No answer or an empty one is fatal, while text that does not start with a number gives 0.0.
double OtdrDevice::ParamDouble(int32_t parameter) const
{
  CString list;
  const bool answered = QueryServiceText(kServiceParamText, &parameter, list);
  FATAL_ASSERT_TEXT(answered && !list.IsEmpty(), "list");
  double value = 0.0;
  if (std::sscanf(Narrow(list).c_str(), "%lf", &value) != 1)
    return 0.0;
  return value;
}

double OtdrDevice::GetRefractiveIndex() const { return ParamDouble(kParamRefractiveIndex); }

double OtdrDevice::GetBackscatter() const { return ParamDouble(kParamBackscatter); }

void OtdrDevice::SetBackscatter(double value) const { SetParam(kParamBackscatter, static_cast<int32_t>(value * 100)); }

// For 1.4682 the product is 146820.1 and 146820 is sent. Without the nudge a product just under
// 146820 would be cut to 146819.
void OtdrDevice::SetRefractiveIndex(double value) const
{
  // Integer part of the index x 100000, nudged past binary rounding.
  SetParam(kParamRefractiveIndex, static_cast<int32_t>((value + 0.000001) * 100000));
}
