// The 43 trace properties: index, label, description, unit, and the code
// lists of the condition and the trace type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quendor::Sor {

// The numeric values are part of the contract: callers pass them as plain int32_t and
// sorpropertiesaccessor.cpp tests ranges of them. The run from MeasurementNominalWavelength (20)
// to CalculatedEndLoss (42) counts as numbers, 35 to 42 need key events, and 31 to 34 are editable
// thresholds. A new entry in the middle shifts every later index and may fall into one of these
// ranges.
enum SorProperty : int32_t {
  FileType = 0,
  FileSize,
  GeneralDateTime,
  GeneralCableId,
  GeneralFiberId,
  GeneralFiberType,
  GeneralOriginatingLocation,
  GeneralTerminatingLocation,
  GeneralCondition,
  GeneralTraceType,
  GeneralCableCode,
  GeneralOperator,
  GeneralComment,
  SupplierName,
  SupplierOtrdMainframeId,
  SupplierOtrdMainframeSn,
  SupplierOpticalModuleId,
  SupplierOpticalModuleSn,
  SupplierSoftwareRevision,
  SupplierOther,
  MeasurementNominalWavelength,
  MeasurementActualWavelength,
  MeasurementRefractiveIndex,
  MeasurementDistanceRange,
  MeasurementSectionBegin,
  MeasurementSectionEnd,
  MeasurementResolution,
  MeasurementPulseWidth,
  MeasurementPowerOffsetFirstPoint,
  MeasurementAveragingTime,
  MeasurementNumberOfAverages,
  AnalysisBackscatterCoefficient,
  AnalysisEventLossThreshold,
  AnalysisReflectanceThreshold,
  AnalysisEndOfFiberThreshold,
  CalculatedEndOfFiber,
  CalculatedEndToEndLoss,
  CalculatedInputReflectance,
  CalculatedInputLevel,
  CalculatedCumulativeLoss,
  CalculatedEndSectionAttenuationCoefficient,
  CalculatedEndReflectance,
  CalculatedEndLoss,
};

// One more than the last index, CalculatedEndLoss = 42. It is not derived from the enum, so both
// have to change together.
constexpr int32_t kSorPropertyCount = 43;

std::string getPropertyName(int32_t prop);
std::u16string getPropertyNameW(int32_t prop);
std::string getPropertyDescription(int32_t prop);
std::string getPropertyUnit(int32_t prop);
std::u16string getPropertyUnitW(int32_t prop);
// "Pulse width, ns"; the label alone without a unit.
std::string getPropertyNameWithUnit(int32_t prop);
std::u16string getPropertyNameWithUnitW(int32_t prop);

std::vector<std::string> getConditionNames();
std::vector<std::string> getTraceTypeNames();
std::string getConditionName(const std::string& code);
std::string getTraceTypeName(const std::string& code);
// Used for writing: setPropertyText stores what this returns in the trace, so the result for an
// unknown name ends up there too.
std::string getConditionCode(const std::string& name);
std::string getTraceTypeCode(const std::string& name);

}  // namespace Quendor::Sor
