/*
 * Runs the measuring thread and converts its samples to dBm. A cycle averages samples, subtracts
 * the range's zero, applies the calibration, picks the range for the next cycle and posts a
 * message to the receivers, all under one mutex. The calibration calls take the same mutex between
 * cycles, since they use the same switches, range and coefficients. Settings are loaded once by
 * the constructor and written back by the destructor and after a zero calibration. File changes go
 * through a load, an edit and a replacing save, so a file that cannot be loaded is not
 * overwritten.
 */
#include "OPMMeter.h"

#include <cmath>
#include <cstdio>

#include "appcore/OpmIniFile.h"
#include "devui/FatalAssertion.h"
#include "utility/TIni.h"

namespace {

constexpr const char* kAssertSource = "OPMMeter.cpp";
constexpr float kDefaultThreshold = 0.7f;

// Builds numbered key names: "Zero" and 2 give "Zero2". Results longer than 63 characters are cut
// by snprintf.
std::string Indexed(const char* name, int i)
{
  char text[64];
  std::snprintf(text, sizeof text, "%s%d", name, i);
  return text;
}

// A key that is absent leaves the value; one that is present but empty or
// unparsable gives the default.
void ReadIfPresent(TIniSection& section, const std::string& name, float& value, float defaultValue)
{
  if (TIniKey* key = section.FindKey(name.c_str()))
    value = static_cast<float>(key->GetDouble(defaultValue));
}

}  // namespace

QdOPMMeter::QdOPMMeter(const std::string& iniPath, const CString& deviceId, std::unique_ptr<COpmMeterBackend> backend)
    : iniPath(iniPath), deviceId(deviceId), backend(std::move(backend))
{
  // The parameter of the same name has already been moved from, so the check must go through this.
  FATAL_ASSERT_TEXT(this->backend, "Wrong OPM meter backend");
  TIni ini(iniPath.c_str());
  ini.Load();
  LoadSettings(ini);
  // The table entry replaces the stored ActiveWaveLength, so the wavelength agrees with the index
  // even if the table in the file has changed.
  activeWaveLength = waveLength[activeWaveLengthIndex];
}

QdOPMMeter::~QdOPMMeter()
{
  // The thread uses the members, so it must be gone before they are destroyed; destroying a
  // joinable std::thread would also terminate the process.
  Stop();
  Join();
  SaveSettings(iniPath.c_str());
}

void QdOPMMeter::Start()
{
  if (running && !stopRequested)
    return;
  // A thread that was asked to stop finishes its cycle before the next one starts.
  Join();
  range = 1;
  // Cleared only after Join. Clearing it earlier could let the old thread miss its stop request,
  // and Join would then wait forever.
  stopRequested = false;
  SetRange(1);
  // Set before the thread exists, because Stop ignores a meter that is not running and a Stop
  // right after Start would be lost.
  running = true;
  thread = std::thread([this] { MeasureLoop(); });
}

void QdOPMMeter::Stop()
{
  if (running)
    stopRequested = true;
}

// Does nothing on the measuring thread itself, which would otherwise wait for its own end.
void QdOPMMeter::Join()
{
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
    thread.join();
}

void QdOPMMeter::MeasureLoop()
{
  running = true;
  backend->Enable(true);
  // The destructor runs however the loop is left. Start joins this thread before creating another,
  // so the switch-off here comes before the next thread's Enable(true).
  struct SwitchOffOnExit {
    QdOPMMeter& meter;
    ~SwitchOffOnExit()
    {
      meter.running = false;
      meter.backend->Enable(false);
    }
  } switchOff{*this};
  while (!stopRequested)
    Cycle();
}

void QdOPMMeter::Cycle()
{
  {
    std::lock_guard<std::mutex> hold(lock);
    // Checked again because the stop may have been requested while this thread waited for the
    // lock.
    if (stopRequested)
      return;
    Sleep(300);
    power = Measure();
    AutoRange();
    receivers.Post(reinterpret_cast<WPARAM>(this), 0);
  }
  // A calibration waiting for the lock gets it before the next cycle.
  while (waitingForLock > 0 && !stopRequested)
    std::this_thread::yield();
}

// The counter is raised before blocking on the mutex. Without it the measuring thread could
// release the lock and retake it at once, cycle after cycle, since std::mutex promises no
// fairness. The wait can still last a whole cycle, including its 300 ms pause.
std::unique_lock<std::mutex> QdOPMMeter::LockBetweenCycles()
{
  ++waitingForLock;
  std::unique_lock<std::mutex> hold(lock);
  --waitingForLock;
  return hold;
}

void QdOPMMeter::SelectWavelength(int index)
{
  if (index < 0 || index >= kMaxWaves)
    index = 0;
  activeWaveLengthIndex = index;
  activeWaveLength = waveLength[index];
}

void QdOPMMeter::SetRange(int r)
{
  switch (r) {
  case 0:
    backend->SetSwitch(0, true);
    backend->SetSwitch(1, false);
    backend->SetSwitch(2, false);
    break;
  case 1:
    backend->SetSwitch(0, true);
    backend->SetSwitch(1, false);
    backend->SetSwitch(2, true);
    break;
  case 2:
    backend->SetSwitch(0, false);
    backend->SetSwitch(1, true);
    backend->SetSwitch(2, true);
    break;
  default:
    break;
  }
  range = r;
}

// A lower range keeps more resistors in the sum and is more sensitive. Resistors of 1, 9 and 90
// give 100, 10 and 1 for ranges 0, 1 and 2.
float QdOPMMeter::RangeResistance(int r) const
{
  switch (r) {
  case 0:
    return resistor[2] + resistor[1] + resistor[0];
  case 1:
    return resistor[1] + resistor[0];
  case 2:
    return resistor[0];
  default:
    return 0.0f;
  }
}

float QdOPMMeter::ReadRawAverage(int numberOfAverages)
{
  FATAL_ASSERT(numberOfAverages > 0);
  const int32_t ceiling = static_cast<int32_t>(maxAdc);
  int32_t sum = 0;
  for (int i = 0; i < numberOfAverages; ++i) {
    Sleep(1);
    const int32_t sample = backend->ReadPower(kReadParam);
    // Samples above full scale count as full scale, so a single spike cannot lift the average
    // beyond maxAdc.
    sum += sample < ceiling ? sample : ceiling;
  }
  return static_cast<float>(sum) / static_cast<float>(numberOfAverages);
}

// Gives the reading as a fraction of full scale after removing the dark level of the current
// range. Noise can push the difference below zero, where log10 is undefined, so 1e-7 stands in; it
// contributes -70 dB in Measure.
float QdOPMMeter::ReadNormalized()
{
  const int r = range;
  const float zeroOfRange = r >= 0 && r < kRanges ? zero[r] : 0.0f;
  float x = (ReadRawAverage(kSamplesPerReading) - zeroOfRange) / maxAdc;
  if (x < 0)
    x = 1e-7f;
  return x;
}

float QdOPMMeter::Measure()
{
  linear = ReadNormalized();
  // A fraction of 0.5 across a resistance of 100 gives -3.01 - 20 = -23.01 before the coefficients
  // are added. Only the returned value is held at the floor; the dBm member keeps the unlimited
  // result.
  const double value = 10.0 * std::log10(static_cast<double>(linear)) -
                       10.0 * std::log10(static_cast<double>(RangeResistance(range))) +
                       waveCentralCoeff[activeWaveLengthIndex] + calibrFreeCoeff + refPowerCoeff;
  dBm = static_cast<float>(value);
  return dBm > kFloorDbm ? dBm : kFloorDbm;
}

void QdOPMMeter::AutoRange()
{
  const int r = range;
  if (r < 2 && linear > threshSwitchUp) {
    SetRange(r + 1);
    return;
  }
  // The up threshold is compared directly, but the down threshold is scaled to what the lower
  // range would show. With resistances 10 and 100 and a threshold of 0.7, range 1 drops to range 0
  // below 0.07, where the same light reads under 0.7. At most one step is taken per call.
  if (r >= 1 && linear < threshSwitchDown * RangeResistance(r) / RangeResistance(r - 1))
    SetRange(r - 1);
}

bool QdOPMMeter::ZeroCalibrate()
{
  auto hold = LockBetweenCycles();
  // On the least sensitive range the detector is lit: nothing to zero.
  if (range == 2)
    return false;
  Sleep(200);
  // Each range gets its own zero, with a pause after switching so the signal can settle. The loop
  // ends on range 2, and AutoRange steps back down in later cycles.
  for (int r = 0; r < kRanges; ++r) {
    SetRange(r);
    Sleep(100);
    zero[r] = ReadRawAverage(kSamplesPerReading);
    Sleep(100);
  }
  SaveSettings(iniPath.c_str());
  return true;
}

bool QdOPMMeter::Calibrate(double powerDbm, const char* path)
{
  auto hold = LockBetweenCycles();
  // Without light there is nothing to scale: the coefficient would be infinite.
  if (!(linear > 0.0f))
    return false;
  // This is Measure's formula solved for the wavelength coefficient. For -10 dBm at a fraction of
  // 0.5 and a resistance of 100 it gives -10 + 3.01 + 20 = 13.01, less the two common
  // coefficients.
  const double coeff = powerDbm - 10.0 * std::log10(static_cast<double>(linear)) +
                       10.0 * std::log10(static_cast<double>(RangeResistance(range))) - refPowerCoeff - calibrFreeCoeff;
  if (!std::isfinite(coeff))
    return false;
  // The coefficient takes effect in memory before the write, so false may mean only that the file
  // was not updated.
  waveCentralCoeff[activeWaveLengthIndex] = static_cast<float>(coeff);
  return WriteWaveCentralCoeff(static_cast<float>(coeff), path);
}

std::string QdOPMMeter::UnitSectionName() const { return "FactoryCalibration_" + NarrowText(deviceId); }

bool QdOPMMeter::WriteWaveCentralCoeff(float coeff, const char* path)
{
  TIni ini(PathOr(path));
  if (ini.Load() != 0)
    return false;
  TIniSection* section = ini.AddSection(UnitSectionName().c_str());
  FATAL_ASSERT(section);
  section->SetDouble(Indexed("WaveCentralCoeff", activeWaveLengthIndex).c_str(), coeff);
  return SaveIniReplacing(ini, PathOr(path)) == 0;
}

// Copies a numbered factory section over this unit's own section. Only the file changes;
// ReloadCalibration brings the values into the running meter.
bool QdOPMMeter::RestoreFactoryCalibration(const char* path, int n)
{
  TIni ini(PathOr(path));
  if (ini.Load() != 0)
    return false;
  const TIniSection* source = ini.FindSection(Indexed("FactoryCalibration_xxxxPM", n).c_str());
  if (source == nullptr)
    return false;
  TIniSection* unit = ini.AddSection(UnitSectionName().c_str());
  FATAL_ASSERT_TEXT(unit, "section");
  // Cleared first so that keys missing from the factory section do not survive from the old
  // calibration.
  unit->Clear();
  for (int32_t i = 0; i < source->GetKeyCount(); ++i) {
    const TIniKey* key = source->GetKey(i);
    TIniKey* copy = unit->AppendKey(std::make_unique<TIniKey>(key->GetName(), key->GetValue()));
    FATAL_ASSERT_TEXT(copy, "key");
  }
  return SaveIniReplacing(ini, PathOr(path)) == 0;
}

bool QdOPMMeter::ReloadCalibration(const char* path)
{
  auto hold = LockBetweenCycles();
  TIni ini(PathOr(path));
  if (ini.Load() != 0)
    return false;
  LoadCalibration(ini);
  return true;
}

void QdOPMMeter::LoadSettings(TIni& ini)
{
  // The wavelength table comes first because its count bounds the coefficient loop in
  // LoadCalibration. That call may replace the table, so the stored index is checked only
  // afterwards.
  ReadWavelengths(*ini.AddSection("WaveLengths"));
  TIniSection& hardware = *ini.AddSection("Hardware");
  maxAdc = static_cast<float>(hardware.GetDouble("MaxADC", 0));
  for (int i = 0; i < kRanges; ++i)
    resistor[i] = static_cast<float>(hardware.GetDouble(Indexed("Resistor", i).c_str(), 0));
  LoadCalibration(ini);
  TIniSection& user = *ini.AddSection("UserCalibration");
  for (int i = 0; i < kRanges; ++i)
    zero[i] = static_cast<float>(user.GetDouble(Indexed("Zero", i).c_str(), 0));
  TIniSection& state = *ini.AddSection("SoftwareState");
  activeWaveLength = state.GetInt("ActiveWaveLength", 1550);
  int index = state.GetInt("ActiveWaveLengthIndex", 0);
  // A stored index outside the table would read past it.
  if (index < 0 || index >= wavesNum)
    index = 0;
  activeWaveLengthIndex = index;
  waveLengthShift = state.GetInt("WaveLengthShift", 0);
  for (int i = 0; i < wavesNum; ++i)
    referenceLevel[i] = static_cast<float>(state.GetDouble(Indexed("ReferenceLevel", i).c_str(), 0));
}

// The general section is read first and the unit's section over it. Absent keys leave values
// alone, so a unit needs to list only what differs. A Mode of "PM2" selects the table
// "WaveLengths_PM2", if it exists.
void QdOPMMeter::LoadCalibration(TIni& ini)
{
  if (TIniSection* general = ini.FindSection("FactoryCalibration"))
    ReadCoefficients(*general);
  TIniSection* unit = ini.FindSection(UnitSectionName().c_str());
  if (unit == nullptr)
    return;
  ReadCoefficients(*unit);
  if (unit->FindKey("Mode") != nullptr) {
    const std::string table = std::string("WaveLengths_") + unit->FindKey("Mode")->GetString("PM2");
    if (TIniSection* waves = ini.FindSection(table.c_str()))
      ReadWavelengths(*waves);
  }
}

void QdOPMMeter::ReadCoefficients(TIniSection& section)
{
  ReadIfPresent(section, "RefPowerCoeff", refPowerCoeff, 0.0f);
  ReadIfPresent(section, "CalibrFreeCoeff", calibrFreeCoeff, 0.0f);
  ReadIfPresent(section, "ThreshSwitchUp", threshSwitchUp, kDefaultThreshold);
  ReadIfPresent(section, "ThreshSwitchDown", threshSwitchDown, kDefaultThreshold);
  for (int i = 0; i < wavesNum; ++i)
    ReadIfPresent(section, Indexed("WaveCentralCoeff", i), waveCentralCoeff[i], 0.0f);
}

void QdOPMMeter::ReadWavelengths(TIniSection& section)
{
  const int count = section.GetInt("WavesNum", 0);
  // The unsigned comparison also catches negative counts: both 12 and -1 become 10, which keeps
  // the loop inside the arrays.
  wavesNum = static_cast<unsigned>(count) > static_cast<unsigned>(kMaxWaves) ? kMaxWaves : count;
  for (int i = 0; i < wavesNum; ++i)
    waveLength[i] = static_cast<int>(section.GetDouble(Indexed("WaveLength", i).c_str(), 0));
}

bool QdOPMMeter::SaveSettings(const char* path)
{
  TIni ini(PathOr(path));
  if (ini.Load() != 0)
    return false;
  TIniSection& user = *ini.AddSection("UserCalibration");
  for (int i = 0; i < kRanges; ++i)
    user.SetDouble(Indexed("Zero", i).c_str(), zero[i]);
  TIniSection& state = *ini.AddSection("SoftwareState");
  state.SetInt("ActiveWaveLength", activeWaveLength);
  state.SetInt("ActiveWaveLengthIndex", activeWaveLengthIndex);
  state.SetInt("WaveLengthShift", waveLengthShift);
  for (int i = 0; i < wavesNum; ++i)
    state.SetDouble(Indexed("ReferenceLevel", i).c_str(), referenceLevel[i]);
  return SaveIniReplacing(ini, PathOr(path)) == 0;
}
