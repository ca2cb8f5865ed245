/*
 * Looks up trace properties by pid and names fibre types by code. Two constant tables are copied
 * into maps on first use, each under its own once_flag, and the maps are only read after that. The
 * pid lookups share findEntry, which fills the map, searches it and reports an unknown pid; each
 * caller then supplies its own default. The fibre type lookup has a separate map and falls back to
 * a default row without a report.
 */
#include "common/sor/propschema.h"

#include <map>
#include <mutex>

#include "common/util/KivraAssert.h"

namespace Quendor::Sor {
namespace {

struct SchemaRow {
  uint32_t pid;
  PropertySchemaEntry entry;
};

// Pids come in groups with gaps between them (110 is followed by 200), so they are map keys and
// not array positions. Each pid must appear once: emplace keeps the first row of a pid and drops a
// later one silently.
constexpr SchemaRow kSchema[] = {
    {100, {"Quendor.Kivra.GeneralDateTime", DateTime, GeneralDateTime}},
    {101, {"Quendor.Kivra.GeneralCableId", Text, GeneralCableId}},
    {102, {"Quendor.Kivra.GeneralFiberId", Text, GeneralFiberId}},
    {103, {"Quendor.Kivra.GeneralFiberType", FiberType, GeneralFiberType}},
    {104, {"Quendor.Kivra.GeneralOriginatingLocation", Text, GeneralOriginatingLocation}},
    {105, {"Quendor.Kivra.GeneralTerminatingLocation", Text, GeneralTerminatingLocation}},
    {106, {"Quendor.Kivra.GeneralCondition", Code, GeneralCondition}},
    {107, {"Quendor.Kivra.GeneralTraceType", Code, GeneralTraceType}},
    {108, {"Quendor.Kivra.GeneralCableCode", Text, GeneralCableCode}},
    {109, {"Quendor.Kivra.GeneralOperator", Text, GeneralOperator}},
    {110, {"Quendor.Kivra.GeneralComment", Text, GeneralComment}},
    {200, {"Quendor.Kivra.SupplierName", Text, SupplierName}},
    {201, {"Quendor.Kivra.SupplierOtrdMainframeId", Text, SupplierOtrdMainframeId}},
    {202, {"Quendor.Kivra.SupplierOtrdMainframeSn", Text, SupplierOtrdMainframeSn}},
    {203, {"Quendor.Kivra.SupplierOpticalModuleId", Text, SupplierOpticalModuleId}},
    {204, {"Quendor.Kivra.SupplierOpticalModuleSn", Text, SupplierOpticalModuleSn}},
    {205, {"Quendor.Kivra.SupplierSoftwareRevision", Text, SupplierSoftwareRevision}},
    {206, {"Quendor.Kivra.SupplierOther", Text, SupplierOther}},
    {300, {"Quendor.Kivra.MeasurementNominalWavelength", Number, MeasurementNominalWavelength}},
    {301, {"Quendor.Kivra.MeasurementActualWavelength", Number, MeasurementActualWavelength}},
    {302, {"Quendor.Kivra.MeasurementRefractiveIndex", Number, MeasurementRefractiveIndex}},
    {303, {"Quendor.Kivra.MeasurementDistanceRange", Number, MeasurementDistanceRange}},
    {304, {"Quendor.Kivra.MeasurementSectionBegin", Number, MeasurementSectionBegin}},
    {305, {"Quendor.Kivra.MeasurementSectionEnd", Number, MeasurementSectionEnd}},
    {306, {"Quendor.Kivra.MeasurementResolution", Number, MeasurementResolution}},
    {307, {"Quendor.Kivra.MeasurementPulseWidth", Number, MeasurementPulseWidth}},
    {308, {"Quendor.Kivra.MeasurementPowerOffsetFirstPoint", Number, MeasurementPowerOffsetFirstPoint}},
    {309, {"Quendor.Kivra.MeasurementAveragingTime", Number, MeasurementAveragingTime}},
    {310, {"Quendor.Kivra.MeasurementNumberOfAverages", Number, MeasurementNumberOfAverages}},
    {400, {"Quendor.Kivra.AnalysisBackscatterCoefficient", Number, AnalysisBackscatterCoefficient}},
    {401, {"Quendor.Kivra.AnalysisEventLossThreshold", Number, AnalysisEventLossThreshold}},
    {402, {"Quendor.Kivra.AnalysisReflectanceThreshold", Number, AnalysisReflectanceThreshold}},
    {403, {"Quendor.Kivra.AnalysisEndOfFiberThreshold", Number, AnalysisEndOfFiberThreshold}},
    {500, {"Quendor.Kivra.CalculatedEndOfFiber", Number, CalculatedEndOfFiber}},
    {501, {"Quendor.Kivra.CalculatedEndToEndLoss", Number, CalculatedEndToEndLoss}},
    {502, {"Quendor.Kivra.CalculatedInputReflectance", Number, CalculatedInputReflectance}},
    {503, {"Quendor.Kivra.CalculatedInputLevel", Number, CalculatedInputLevel}},
    {504, {"Quendor.Kivra.CalculatedCumulativeLoss", Number, CalculatedCumulativeLoss}},
    {505,
     {"Quendor.Kivra.CalculatedEndSectionAttenuationCoefficient", Number, CalculatedEndSectionAttenuationCoefficient}},
    {506, {"Quendor.Kivra.CalculatedEndReflectance", Number, CalculatedEndReflectance}},
    {507, {"Quendor.Kivra.CalculatedEndLoss", Number, CalculatedEndLoss}},
};

struct ItuRow {
  uint16_t code;
  const char* name;
};

// Code 0 is the entry for every code without its own.
constexpr ItuRow kItuNames[] = {{651, "G651"}, {652, "G652"}, {653, "G653"}, {655, "G655"}, {0, "G651"}};

// Filled by initPropertySchema; code that reads it has to call that first, or it finds an empty
// map.
std::map<uint32_t, PropertySchemaEntry> s_PropertySchema;
std::map<uint16_t, const char*> s_FiberTypeItuNames;
std::once_flag s_SchemaBuilt;
std::once_flag s_ItuNamesBuilt;

void initPropertySchema()
{
  // Threads that arrive during the first fill wait until it is done, so the map is complete for
  // each caller once this returns. If the fill throws, the flag stays unset and the next call
  // tries again; emplace then skips rows already present.
  std::call_once(s_SchemaBuilt, [] {
    for (const auto& row : kSchema)
      s_PropertySchema.emplace(row.pid, row.entry);
  });
}

void initFiberTypeItuNames()
{
  // Has its own flag, so asking for a fibre type name does not build the property map, nor the
  // other way round.
  std::call_once(s_ItuNamesBuilt, [] {
    for (const auto& row : kItuNames)
      s_FiberTypeItuNames.emplace(row.code, row.name);
  });
}

// Returns null for an unknown pid, after reporting it, so callers must test the result before
// using it.
const PropertySchemaEntry* findEntry(uint32_t pid)
{
  initPropertySchema();
  const auto found = s_PropertySchema.find(pid);
  if (found == s_PropertySchema.end()) {
    reportAssertion("false", "propschema");
    return nullptr;
  }
  // The address stays valid because map nodes do not move and nothing is inserted or erased after
  // the fill.
  return &found->second;
}

}  // namespace

int32_t getPropertyKind(uint32_t pid)
{
  const PropertySchemaEntry* entry = findEntry(pid);
  // The kinds start at 1, so 0 is left to mean an unknown pid.
  return entry != nullptr ? entry->kind : 0;
}

int32_t getPropertyByPid(uint32_t pid)
{
  const PropertySchemaEntry* entry = findEntry(pid);
  // Property 0 has a label of its own in sorproperties, so a result of 0 does not by itself mark
  // an unknown pid; getPropertyKind returning 0 does.
  return entry != nullptr ? entry->prop : 0;
}

std::string getCanonicalName(uint32_t pid)
{
  const PropertySchemaEntry* entry = findEntry(pid);
  // The name is copied into a string, and an unknown pid gives an empty one.
  return entry != nullptr ? entry->canonicalName : std::string();
}

std::string getFiberTypeItuName(uint16_t code)
{
  initFiberTypeItuNames();
  const auto found = s_FiberTypeItuNames.find(code);
  // Code 655 gives "G655", while 654 has no row and gets the name stored under 0. That row must
  // stay in the table: without it, at(0) would throw for such a code.
  return found != s_FiberTypeItuNames.end() ? found->second : s_FiberTypeItuNames.at(0);
}

}  // namespace Quendor::Sor
