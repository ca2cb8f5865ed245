// The measurement device the module creates: the derived forms of the
// device operations, the connection and end of initialisation, and the
// derived service codes.
#pragma once

#include "TMeasDeviceBase.h"

class TIni;

class TMeasDevice : public TMeasDeviceBase {
public:
  TMeasDevice();

  int32_t LoadProgram(int32_t mode) override;
  int32_t InitDevice(uint8_t* block, TPort* port) override;
  int32_t SetPath() override;
  int32_t SetModeRegister(int32_t mode) override;
  int32_t EndInit() override;
  int32_t ServiceFunction(int32_t code, int32_t* in, void* out) override;
  int32_t Stop() override;

  void LoadUnitFromDevice();
  void ReadDescriptionText(const char* text);
  void ReadModelSection(TIni& ini);
  int32_t SwitchSettings(int32_t in);
  // Only 0 acts: cooling on for units that allow it; 1 when it was sent.
  int32_t SetCooling(int32_t off);
  // Code 24: the optical switch.
  int32_t SwitchRequest(int32_t& r, void* out);

  // Receiver path, sensors and bias of later stages of the module (see
  // PendingOperations.cpp).
  int32_t CalibrateOffset(double target);
  int32_t ReadTemperatures(double& out, int32_t mode);
  int32_t SetOffsetDac(int32_t value, int32_t mode);
  int32_t MeasurePortLevel(void* record, double& level);
  int32_t ReadChannel23(double& out);
  int32_t ReadCooler(double& out);
  int32_t AdjustApdBias(int32_t argument);
  int32_t CalibrateApd(int32_t rounds);
  uint16_t PulseTicksOf(const TParametersMF& record);
  using TMeasDeviceRoot::SetOffsetDac;
};
