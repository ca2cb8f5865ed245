// The optical power meter: raw photodiode samples turned into dBm on a
// measuring thread of its own (about three readings a second), three
// amplifier ranges switched automatically, the unit's factory calibration,
// the user's dark-current zero, the wavelength table and the reference
// levels, all kept in the meter's sections of opm.ini.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "OpmMeterBackend.h"
#include "devui/MessageSource.h"
#include "mfc/CString.h"

class TIni;
class TIniSection;

class QdOPMMeter {
public:
  static constexpr UINT kReadingMessage = WM_USER + 27;
  static constexpr int kMaxWaves = 10;
  static constexpr int kRanges = 3;
  static constexpr float kFloorDbm = -76.0f;
  static constexpr int kSamplesPerReading = 60;
  static constexpr int kReadParam = 128;

  QdOPMMeter(const std::string& iniPath, const CString& deviceId, std::unique_ptr<COpmMeterBackend> backend);
  // Stops the thread and waits for it, then saves the settings.
  virtual ~QdOPMMeter();
  QdOPMMeter(const QdOPMMeter&) = delete;
  QdOPMMeter& operator=(const QdOPMMeter&) = delete;

  void Start();
  // Asks the thread to stop after its current cycle; does not wait.
  void Stop();
  // Waits until the thread has left its loop (after Stop).
  void Join();
  bool IsRunning() const { return running; }

  void SelectWavelength(int index);
  int GetWavelengthsNum() const { return wavesNum; }

  bool ZeroCalibrate();
  bool Calibrate(double powerDbm, const char* path = nullptr);
  bool ReloadCalibration(const char* path = nullptr);
  bool RestoreFactoryCalibration(const char* path, int n);
  bool SaveSettings(const char* path = nullptr);

  MessageSource& GetReceivers() { return receivers; }

  float GetPower() const { return power; }
  int GetWaveLength(int index) const { return index >= 0 && index < kMaxWaves ? waveLength[index] : 0; }
  int GetActiveWaveLengthIndex() const { return activeWaveLengthIndex; }
  int GetActiveWaveLength() const { return activeWaveLength; }
  float GetReferenceLevel(int index) const { return index >= 0 && index < kMaxWaves ? referenceLevel[index] : 0.0f; }
  void SetReferenceLevel(int index, float level)
  {
    if (index >= 0 && index < kMaxWaves)
      referenceLevel[index] = level;
  }

  // The measuring steps, also for tests; the caller holds no lock.
  float Measure();
  void AutoRange();
  void SetRange(int r);
  int GetRange() const { return range; }
  float GetLinear() const { return linear; }
  float GetDbm() const { return dBm; }
  float GetZero(int r) const { return zero[r]; }
  float GetWaveCentralCoeff(int i) const { return waveCentralCoeff[i]; }
  float GetThreshSwitchUp() const { return threshSwitchUp; }
  float GetMaxAdc() const { return maxAdc; }
  float RangeResistance(int r) const;

private:
  void MeasureLoop();
  void Cycle();
  float ReadRawAverage(int numberOfAverages);
  float ReadNormalized();
  bool WriteWaveCentralCoeff(float coeff, const char* path);
  void LoadSettings(TIni& ini);
  void LoadCalibration(TIni& ini);
  void ReadCoefficients(TIniSection& section);
  void ReadWavelengths(TIniSection& section);
  std::string UnitSectionName() const;
  const char* PathOr(const char* path) const { return path != nullptr ? path : iniPath.c_str(); }
  // The lock for a calibration: the thread lets it in between two cycles.
  std::unique_lock<std::mutex> LockBetweenCycles();

  std::atomic<float> power{kFloorDbm};
  MessageSource receivers{kReadingMessage};
  float referenceLevel[kMaxWaves] = {};
  float maxAdc = 0;
  float zero[kRanges] = {};
  float resistor[kRanges] = {};
  float waveCentralCoeff[kMaxWaves] = {};
  float refPowerCoeff = 0;
  float calibrFreeCoeff = 0;
  int activeWaveLength = 1550;
  int waveLengthShift = 0;
  std::atomic<int> range{1};
  float dBm = kFloorDbm;
  float linear = 0;
  float threshSwitchUp = 0;
  float threshSwitchDown = 0;
  std::atomic<bool> running{false};
  std::atomic<bool> stopRequested{false};
  std::string iniPath;
  std::atomic<int> activeWaveLengthIndex{0};
  int waveLength[kMaxWaves] = {};
  int wavesNum = 0;
  CString deviceId;
  std::unique_ptr<COpmMeterBackend> backend;
  std::mutex lock;
  std::atomic<int> waitingForLock{0};
  std::thread thread;
};
