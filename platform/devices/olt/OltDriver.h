// The simulated power-meter amplifier "OLT1:": a photodiode behind three
// switchable feedback resistors and a 16-bit converter.
//
// The light at the input comes from the driver's state file
// "\Windows\Drivers\olt.txt" of the machine (one "name=value" a line),
// written by tests and by tools/devsim, read again whenever it changes:
//   power<nm>=<dBm>   light of that wavelength at the input (any number of
//                      lines; the photodiode sums them by its responsivity)
//   noise=<counts>    standard deviation of the converter noise (default 1.5)
//   seed=<n>          seed of the noise (default 1)
//   missing=1         the driver is not there: opening fails
//   fail=read|switch|enable   that kind of call fails (ERROR_GEN_FAILURE)
//
// Control codes (no input or output unless named):
//   0x80062003  in 4 bytes (ignored), out 4 bytes: one converter sample
//   0x80062007 / 0x8006200B  switch 0 off / on (guard switch, no effect)
//   0x8006200F / 0x80062013  switch 1 off / on (shorts resistor 1)
//   0x80062017 / 0x8006201B  switch 2 off / on (shorts resistor 2)
//   0x8006202E / 0x80062032  amplifier on / off; while off every sample is 0
//
// The amplifier: resistance R = 1000 + 9000 (switch 1 off) + 990000
// (switch 2 off) ohms; sample = dark(R) + I·R / 2.5 V · 65535 + noise,
// clipped to 0..65535, with the dark offset dark(R) = 8 + 5.2e-5·R counts
// and the photocurrent I = sum of P(λ)·responsivity(λ).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "otdr/GaussianNoise.h"
#include "win/device.h"

// What the state file says.
struct OltInput {
  std::map<int, double> powerDbm;  // by wavelength in nm
  double noise = 1.5;
  uint64_t seed = 1;
  bool missing = false;
  std::string fail;  // "", "read", "switch" or "enable"
};

// The state file: read and written whole; the writer goes through a
// temporary file so a reader never sees half of it.
class OltStateFile {
public:
  static std::filesystem::path Path();
  static OltInput Read();
  static bool Write(const OltInput& input);
};

// The analogue side, independent of the driver's plumbing.
class OltAmplifier {
public:
  static constexpr double kFullScaleVolts = 2.5;
  static constexpr uint32_t kMaxCounts = 65535;
  static constexpr double kResistor[3] = {1000.0, 9000.0, 990000.0};

  // A/W; linear between the table's wavelengths, held beyond its ends.
  static double Responsivity(int wavelengthNm);
  static double Resistance(bool switch1, bool switch2);
  static double DarkCounts(double resistance);
  // The sample without noise, not clipped.
  static double IdealCounts(const OltInput& input, double resistance);
};

class OltDriver : public win::StreamDriver, public std::enable_shared_from_this<OltDriver> {
public:
  static constexpr DWORD kReadPower = 0x80062003;
  static constexpr DWORD kSwitchOff[3] = {0x80062007, 0x8006200F, 0x80062017};
  static constexpr DWORD kSwitchOn[3] = {0x8006200B, 0x80062013, 0x8006201B};
  static constexpr DWORD kEnableOn = 0x8006202E;
  static constexpr DWORD kEnableOff = 0x80062032;

  std::unique_ptr<win::DeviceOpen> Open(DWORD desiredAccess, DWORD shareMode, DWORD& error) override;

  // The input in force, read again when the file changed.
  OltInput Input();
  // One noise value of the driver's seeded sequence (restarted when the seed changes).
  double NextNoise(const OltInput& input);

private:
  std::mutex lock_;
  std::optional<std::filesystem::file_time_type> stamp_;
  bool haveFile_ = false;
  OltInput input_;
  std::unique_ptr<GaussianNoise> noise_;
  uint64_t noiseSeed_ = 0;
};

// Registers "OLT1:"; false when the name is taken.
bool RegisterOltDriver();
