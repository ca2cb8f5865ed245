// The base measurement device: the base forms of the device operations,
// the base service codes and the unit kinds chosen by the module kind code.
#pragma once

#include "TMeasDeviceRoot.h"

class TMeasDeviceBase : public TMeasDeviceRoot {
public:
  TMeasDeviceBase();

  // Slot 1.
  int32_t InitDevice(uint8_t* block, TPort* port) override;
  // Slot 2: the I/O port exchange.
  virtual int32_t SetPath();
  // Slot 12: the receiver mode register.
  virtual int32_t SetModeRegister(int32_t mode);
  // Slot 13.
  virtual int32_t EndInit();
  // Slot 14.
  virtual int32_t ServiceFunction(int32_t code, int32_t* in, void* out);
  // Slot 15.
  virtual int32_t Stop() { return 0; }
  // Slot 16.
  virtual void ResetDefaults(int32_t argument);

  // Replaces Unit by the description the module kind code names.
  void SelectUnitKind(int32_t code);
  int32_t CheckProgram();
  int32_t MeasureLinkSpeed(int32_t exchange);

  // Measurement services of later stages of the module, which the service
  // codes reach (see PendingOperations.cpp).
  double EstimateMeasureTime(const TParametersMF& record, int32_t shots);
  int32_t AveragesForTime(const TParametersMF& record, double seconds);
  int32_t DetectFibreLength(int32_t argument, int32_t mode);
  double PortLightLevel(int32_t mode);

protected:
  // The base table, shared by both classes; 0 = not handled.
  int32_t BaseServiceTable(int32_t code, int32_t* in, void* out);
};

// Unit descriptions built by this module.
std::unique_ptr<TUnitOTDR> MakeSingleLaserUnit(const char* name, int32_t wavelength);
std::unique_ptr<TUnitOTDR> MakeDualLaserUnit(const char* name, int32_t first, int32_t second);
