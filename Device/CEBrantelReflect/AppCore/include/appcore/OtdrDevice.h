// The measurement engine as the instrument's device: units, parameters,
// identification and optical power through the bound ServiceFunction entry
// point. Calls made on the UI thread wait for the instrument lock only for a
// bounded time, serving sent messages meanwhile.
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/CString.h"

struct PowerReading {
  bool valid = false;
  double value = 0.0;  // dBm
};

class OtdrDevice {
public:
  using ServiceProc = int32_t (*)(int32_t code, void* in, void* out);

  explicit OtdrDevice(ServiceProc service) : service_(service) {}

  // False when the engine has no service entry point or gives no text.
  bool QueryServiceText(int32_t code, int32_t* parameter, CString& text) const;
  // The pulse width of the current settings (service 702); empty when unknown.
  CString GetPulseWidthText() const;

  // The last '+'-separated field of the identification (service 715), or
  // "0" unless it has exactly four fields. The device must exist.
  static void GetServiceTextTail(const OtdrDevice* device, CString& text);
  CString GetServiceTextTail() const;

  // Service 726; throws CDeviceException when the engine cannot answer (no
  // entry, result 0, or the instrument lock not had in time).
  PowerReading GetPower() const;

  std::vector<CString> GetUnits() const;
  size_t GetUnitsNum() const { return GetUnits().size(); }
  CString GetUnitName(size_t index) const;
  // The number after the mode letters "SM" or "MM", or a single-laser
  // module's micrometres after a dash (SM-1.55: 1550); fatal for other
  // names.
  static int32_t GetUnitWavelength(const CString& unitName);
  int32_t GetUnitWavelength(size_t index) const { return GetUnitWavelength(GetUnitName(index)); }
  void SelectUnit(size_t index) const;
  std::vector<CString> GetSelectedUnits() const;
  double GetRefractiveIndex() const;
  double GetBackscatter() const;
  void SetRefractiveIndex(double value) const;
  // Parameter 11 in hundredths of a dB, cut toward zero.
  void SetBackscatter(double value) const;
  // Service 716: the engine keeps the current unit's parameters.
  void StoreUnitParameters() const;

  static constexpr const char* kPowerFailure = "Can't retreive power value due to SERVICE_POWER_RET_FAIL";

private:
  int32_t Call(int32_t code, void* in, void* out) const;
  CString ParamText(int32_t parameter) const;
  void SetParam(int32_t parameter, int32_t value) const;
  double ParamDouble(int32_t parameter) const;

  ServiceProc service_;
};
