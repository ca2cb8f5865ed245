/*
 * Serves the label, description and unit of a property by its number, and the names and codes of
 * conditions and trace types. The first call that needs them copies the constant tables into two
 * maps and two code lists under a single once_flag; units are searched directly in their own
 * table. The wide variants convert the narrow result with ansiToWide. A property's number is its
 * row in the text table, so inserting a row shifts the later numbers and the unit ranges must move
 * with them.
 */
#include "common/sor/sorproperties.h"

#include <map>
#include <mutex>

#include "common/sor/SorCodeList.h"
#include "common/util/KivraAssert.h"
#include "common/util/StringConversion.h"

namespace Quendor::Sor {
namespace {

struct PropertyText {
  const char* label;
  const char* description;
};

// The row position is the property number: "File type" is 0, "Nominal wavelength" 20 and "End
// loss" 42. A row beyond kSorPropertyCount does not compile, but a missing one does and leaves
// null texts at the end, from which initSorProperties would then build strings.
constexpr PropertyText kPropertyTexts[kSorPropertyCount] = {
    {"File type", "The type of a file"},
    {"File size", "The size of the file, in kilobytes"},
    {"Date and time", "Date and time the trace was made"},
    {"Cable ID", "Cable ID for which the trace was made"},
    {"Fiber ID", "Fiber ID for which the trace was made"},
    {"Fiber type", "Fiber type for which the trace was made"},
    {"Originating location", "Originating location of the trace"},
    {"Terminating location", "Terminating location of the trace"},
    {"Condition", "Status of the fiber measurement"},
    {"Trace type", "The type of trace displayed"},
    {"Cable code", "The cable and fiber description code"},
    {"Operator", "The name or ID of the operator of the OTDR that made the measurement"},
    {"Comment", "The user-defined string, describing the measurement"},
    {"Supplier name", "The name of the OTDR supplier"},
    {"OTDR mainframe ID", "The name of the OTDR mainframe"},
    {"OTDR mainframe serial number", "The OTDR mainframe serial number"},
    {"Optical module ID", "The name of the OTDR plug-in module"},
    {"Optical module serial number", "The serial number of the OTDR plug-in module"},
    {"Software revision", "The revision number of the software used by the OTDR to produce the trace"},
    {"Other", "Any other information about the OTDR or other resources used to produce the trace"},
    {"Nominal wavelength", "Nominal wavelength in nanometers"},
    {"Actual wavelength", "Actual wavelength in nanometers"},
    {"Refractive index", "The fiber's refractive index"},
    {"Distance range", "The distance range selected by the OTDR and its plug-in module, in kilometers"},
    {"Section begin",
     "The length of any optical fiber between the OTDR's optical port to the first fiber trace data, in "
     "kilometers"},
    {"Section end", "The length of the fiber to the last trace data, in kilometers"},
    {"Resolution", "The resolution between the trace two closest data points, in meters"},
    {"Pulse width", "The duration of the measurement pulse, in nanoseconds"},
    {"Power offset", "The additional added attenuation, in decibels"},
    {"Averaging time", "The duration of the trace averaging, in seconds"},
    {"Number of averages", "Total number of averages"},
    {"Backscatter coefficient",
     "The backscatter coefficient for the fiber link using a 1-nanosecond pulse, in decibels"},
    {"Loss event threshold",
     "The minimum optical power loss that will be identified as a loss type fiber event, in decibels"},
    {"Reflectance event threshold",
     "The absolute value of the minimum reflectance that will be identified as a reflectance type fiber "
     "event, in decibels"},
    {"End-of-fiber threshold",
     "The minimum optical power loss that will be identified as the end-of-fiber, in decibels"},
    {"End of fiber", "The distance to the last event, in kilometers"},
    {"End-to-end loss", "The loss between the start and finish end-to-end marker positions, in decibels"},
    {"Input reflectance", "The reflectance in the first trace event, in decibels"},
    {"Input level", "The trace input signal level, in decibels"},
    {"Cumulative loss", "The trace cumulative loss, in decibels"},
    {"End section attenuation coefficient", "The end section attenuation coefficient, in decibels per kilometer"},
    {"End reflectance", "The reflectance in the last trace event, in decibels"},
    {"End loss", "The loss in the last trace event, in decibels"},
};

// Both ends belong to the range, so a single property has first equal to last.
struct UnitRange {
  int32_t first;
  int32_t last;
  const char* unit;
};

// The ranges do not overlap, so their order does not affect the result. Property 35, a distance,
// splits the decibel rows into 31 to 34 and 36 to 39. Numbers without a range have no unit, such
// as 22 (refractive index) and 30 (number of averages).
constexpr UnitRange kUnits[] = {
    {1, 1, "KB"},   {20, 21, "nm"}, {23, 25, "km"}, {35, 35, "km"}, {26, 26, "m"}, {27, 27, "ns"},
    {28, 28, "dB"}, {31, 34, "dB"}, {36, 39, "dB"}, {41, 42, "dB"}, {29, 29, "s"}, {40, 40, "dB/km"},
};

struct CodePair {
  const char* code;
  const char* name;
};

constexpr CodePair kConditions[] = {{"BC", "as-built"}, {"RC", "as-repaired"}, {"OT", "other"}};
constexpr CodePair kTraceTypes[] = {
    {"ST", "standard trace"}, {"RT", "reverse trace"}, {"DT", "difference trace"}, {"RF", "reference"}};

// The maps and lists below are filled together by initSorProperties and only read afterwards,
// which is why the readers take no lock.
std::map<int32_t, std::string> s_PropertyNames;
std::map<int32_t, std::string> s_PropertyDescriptions;
// Both lists start without codes and names, so a lookup made before initSorProperties would have
// nothing to search.
SorCodeList s_ConditionList{{}, {}, 2};
SorCodeList s_TraceTypeList{{}, {}, 0};
std::once_flag s_PropertiesBuilt;

void initSorProperties()
{
  // One flag covers all four containers: whichever function is called first fills them all, and
  // other threads wait here until that is finished.
  std::call_once(s_PropertiesBuilt, [] {
    for (int32_t i = 0; i < kSorPropertyCount; ++i)
      s_PropertyNames.emplace(i, kPropertyTexts[i].label);
    for (int32_t i = 0; i < kSorPropertyCount; ++i)
      s_PropertyDescriptions.emplace(i, kPropertyTexts[i].description);
    for (const auto& pair : kConditions) {
      // A code and its name are pushed as a pair, so they share an index in the two vectors; "RC"
      // and "as-repaired" are both at 1.
      s_ConditionList.codes.push_back(pair.code);
      s_ConditionList.names.push_back(pair.name);
    }
    for (const auto& pair : kTraceTypes) {
      s_TraceTypeList.codes.push_back(pair.code);
      s_TraceTypeList.names.push_back(pair.name);
    }
  });
}

}  // namespace

std::string getPropertyName(int32_t prop)
{
  initSorProperties();
  const auto found = s_PropertyNames.find(prop);
  // Reached for a negative number or one from kSorPropertyCount upwards. The caller gets an empty
  // string after the report, and getPropertyNameWithUnit relies on that.
  if (found == s_PropertyNames.end()) {
    reportAssertion("s_PropertyNames.find(prop) != s_PropertyNames.end()", "sorproperties");
    return {};
  }
  return found->second;
}

std::u16string getPropertyNameW(int32_t prop) { return ansiToWide(getPropertyName(prop)); }

// Follows the same path as getPropertyName, with its own map and the same empty result for an
// unknown number.
std::string getPropertyDescription(int32_t prop)
{
  initSorProperties();
  const auto found = s_PropertyDescriptions.find(prop);
  if (found == s_PropertyDescriptions.end()) {
    reportAssertion("s_PropertyDescriptions.find(prop) != s_PropertyDescriptions.end()", "sorproperties");
    return {};
  }
  return found->second;
}

// Needs no initialisation, because it reads only the constant table. It reports nothing: a
// property without a unit and a number that does not exist both give an empty string, so the
// result cannot be used to test a number.
std::string getPropertyUnit(int32_t prop)
{
  for (const auto& range : kUnits)
    if (prop >= range.first && prop <= range.last)
      return range.unit;
  return {};
}

std::u16string getPropertyUnitW(int32_t prop) { return ansiToWide(getPropertyUnit(prop)); }

std::string getPropertyNameWithUnit(int32_t prop)
{
  const std::string name = getPropertyName(prop);
  // An unknown number has already been reported by getPropertyName, so it ends here without a
  // second message.
  if (name.empty())
    return {};
  const std::string unit = getPropertyUnit(prop);
  // Property 26 gives "Resolution, m", while 22 has no unit and stays "Refractive index" without a
  // trailing comma.
  return unit.empty() ? name : name + ", " + unit;
}

std::u16string getPropertyNameWithUnitW(int32_t prop) { return ansiToWide(getPropertyNameWithUnit(prop)); }

std::vector<std::string> getConditionNames()
{
  initSorProperties();
  // Returns a copy in table order ("as-built", "as-repaired", "other"), so a caller may change it
  // without touching the shared list.
  return s_ConditionList.names;
}

std::vector<std::string> getTraceTypeNames()
{
  initSorProperties();
  // Also a copy; it starts with "standard trace" and ends with "reference".
  return s_TraceTypeList.names;
}

std::string getConditionName(const std::string& code)
{
  initSorProperties();
  // What an unlisted code gives is decided by SorCodeList::getName, not here; no assertion is
  // reported on this side.
  return s_ConditionList.getName(code);
}

std::string getTraceTypeName(const std::string& code)
{
  initSorProperties();
  return s_TraceTypeList.getName(code);
}

std::string getConditionCode(const std::string& name)
{
  initSorProperties();
  // The reverse of getConditionName, searching the same list, so the texts in kConditions serve
  // both as display names and as lookup keys.
  return s_ConditionList.getCode(name);
}

std::string getTraceTypeCode(const std::string& name)
{
  initSorProperties();
  // Rewording a name in kTraceTypes also changes what has to be passed in here.
  return s_TraceTypeList.getCode(name);
}

}  // namespace Quendor::Sor
