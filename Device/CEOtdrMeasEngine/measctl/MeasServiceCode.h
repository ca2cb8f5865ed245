// The measurement module's service codes, as the engine asks for them by
// number through ServiceFunction and MD_ServiceFunction.
#pragma once

#include <cstdint>

enum MeasServiceCode : int32_t {
  kServiceModelText = 1,           // out: the model text
  kServiceSerialText = 2,          // out: the serial number text
  kServiceUnit = 3,                // out: the unit description
  kServiceProgramId = 4,           // the DSP program's identity byte
  kServiceProgress = 5,            // per cent of the shots made
  kServiceOffsetDac = 6,           // the offset DAC, or the unit's from its Z levels
  kServiceSetOffsetDac = 7,        // stored and sent
  kServiceMeasureTime = 8,         // ms of a settings record
  kServiceReady = 9,               // always 1
  kServiceSendOffsetDac = 10,      // sent only
  kServiceCrcMode = 11,            // the option's CRC mode - 1
  kServiceTemperature = 12,        // tenths of a degree
  kServiceUnitTemperature = 13,    // the unit's second sensor, tenths of a degree
  kServicePortLevel = 15,          // light at the port, thousandths
  kServiceAveragesForTime = 16,    // averages that fit a time
  kServiceSwitchSettings = 17,     // the optical switch's settings
  kServiceModelSettings = 18,      // the code byte and the model file's section
  kServiceUnitOffsetOnce = 19,     // a fibre offset for the next measurement
  kServiceApdBias = 20,            // the APD bias: start, tuning, steps
  kServiceSupplyVoltage = 21,      // channel 23, millivolts
  kServiceCodeQuery = 22,          // the code byte the hardware answers
  kServiceLinkSpeed = 23,          // the port's measured speed
  kServiceSwitch = 24,             // the optical switch's position
  kServiceCooler = 25,             // the cooler's reading, thousandths
  kServiceCalibrateApd = 26,       // APD self-calibration
  kServiceDetectLength = 27,       // fibre length detection
  kServiceSetDetectedLength = 28,  // a length detected elsewhere
  kServiceDevInfo = 29,            // the identification record
  kServiceDetectLengthAgain = 30,  // fibre length detection with the stored length
};
