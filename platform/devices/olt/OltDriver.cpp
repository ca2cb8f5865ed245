/*
 * Answers the amplifier's control codes from light levels described in a state file. Each open
 * handle keeps its own enable and switch settings, while the driver shared by the handles keeps
 * the cached file contents and the noise sequence behind one lock. A power reading takes the
 * current input, derives the resistance from the switches, adds dark offset, photocurrent and
 * noise, and clips the sum to the converter's range.
 */
#include "olt/OltDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "standin/path.h"
#include "win/error.h"

namespace {

// Table entries must stay in ascending order of wavelength, since Responsivity takes the first
// interval whose upper end reaches the wanted one.
struct ResponsivityPoint {
  int nm;
  double aw;
};
// An InGaAs photodiode's curve, coarsely.
constexpr ResponsivityPoint kResponsivity[] = {
    {850, 0.55}, {1310, 0.90}, {1490, 0.95}, {1550, 1.00}, {1625, 0.97},
};

BOOL Refuse(DWORD& error, DWORD code)
{
  error = code;
  return FALSE;
}

// A new handle starts with the amplifier off and the switches open, so it reads 0 until kEnableOn
// arrives. Its shared pointer keeps the driver alive while the handle exists.
class OltOpen : public win::DeviceOpen {
public:
  explicit OltOpen(std::shared_ptr<OltDriver> driver) : driver_(std::move(driver)) {}

  BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned, DWORD& error) override
  {
    (void)in;
    (void)inSize;
    if (returned)
      *returned = 0;
    // Fetched at every call, so an edited state file takes effect on handles already open. The
    // copy stays the same for the whole call.
    const OltInput input = driver_->Input();
    if (code == OltDriver::kReadPower) {
      if (input.fail == "read")
        return Refuse(error, ERROR_GEN_FAILURE);
      if (out == nullptr || outSize < 4)
        return Refuse(error, ERROR_INSUFFICIENT_BUFFER);
      const uint32_t sample = Sample(input);
      std::memcpy(out, &sample, 4);
      if (returned)
        *returned = 4;
      return TRUE;
    }
    if (code == OltDriver::kEnableOn || code == OltDriver::kEnableOff) {
      if (input.fail == "enable")
        return Refuse(error, ERROR_GEN_FAILURE);
      enabled_ = code == OltDriver::kEnableOn;
      return TRUE;
    }
    // Switch 0 is recorded like the others, but Sample does not use it.
    for (int i = 0; i < 3; ++i) {
      if (code == OltDriver::kSwitchOn[i] || code == OltDriver::kSwitchOff[i]) {
        if (input.fail == "switch")
          return Refuse(error, ERROR_GEN_FAILURE);
        switches_[i] = code == OltDriver::kSwitchOn[i];
        return TRUE;
      }
    }
    return Refuse(error, ERROR_NOT_SUPPORTED);
  }

private:
  uint32_t Sample(const OltInput& input)
  {
    // Returning here draws no noise value, so readings with the amplifier off do not advance the
    // seeded sequence.
    if (!enabled_)
      return 0;
    const double resistance = OltAmplifier::Resistance(switches_[1], switches_[2]);
    const double counts = OltAmplifier::DarkCounts(resistance) + OltAmplifier::IdealCounts(input, resistance) +
                          input.noise * driver_->NextNoise(input);
    const double clipped = std::clamp(std::round(counts), 0.0, static_cast<double>(OltAmplifier::kMaxCounts));
    return static_cast<uint32_t>(clipped);
  }

  std::shared_ptr<OltDriver> driver_;
  bool enabled_ = false;
  bool switches_[3] = {};
};

}  // namespace

std::filesystem::path OltStateFile::Path() { return win::ToHostPath(u"\\Windows\\Drivers\\olt.txt"); }

// Starts from the defaults, so a file that is absent or lacks a line leaves them in force. When a
// name is repeated, the last readable value wins.
OltInput OltStateFile::Read()
{
  OltInput input;
  std::ifstream file(Path());
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    const std::string name = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    // Caught line by line, so one bad number does not cost the lines after it.
    try {
      // The digits after "power" become the key: power1550=-20 stores -20 under 1550. A bare
      // "power" is ignored.
      if (name.rfind("power", 0) == 0 && name.size() > 5)
        input.powerDbm[std::stoi(name.substr(5))] = std::stod(value);
      else if (name == "noise")
        input.noise = std::stod(value);
      else if (name == "seed")
        input.seed = std::stoull(value);
      else if (name == "missing")
        input.missing = std::stoi(value) == 1;
      else if (name == "fail")
        input.fail = value;
    } catch (const std::exception&) {
      // a value that is no number reads as absent
    }
  }
  return input;
}

bool OltStateFile::Write(const OltInput& input)
{
  std::ostringstream text;
  for (const auto& [nm, dbm] : input.powerDbm) {
    char value[64];
    std::snprintf(value, sizeof value, "%.4f", dbm);
    text << "power" << nm << '=' << value << '\n';
  }
  text << "noise=" << input.noise << '\n' << "seed=" << input.seed << '\n';
  if (input.missing)
    text << "missing=1\n";
  if (!input.fail.empty())
    text << "fail=" << input.fail << '\n';
  const std::filesystem::path path = Path();
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  // Lies beside the target so that the rename stays within one directory.
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    // The block closes the stream before the rename, so the text is written out and the file is no
    // longer held open.
    std::ofstream out(temporary, std::ios::trunc);
    out << text.str();
    if (!out)
      return false;
  }
  std::filesystem::rename(temporary, path, error);
  return !error;
}

double OltAmplifier::Responsivity(int wavelengthNm)
{
  const auto& first = kResponsivity[0];
  const auto& last = kResponsivity[std::size(kResponsivity) - 1];
  if (wavelengthNm <= first.nm)
    return first.aw;
  if (wavelengthNm >= last.nm)
    return last.aw;
  for (size_t i = 1; i < std::size(kResponsivity); ++i) {
    const auto& a = kResponsivity[i - 1];
    const auto& b = kResponsivity[i];
    // At 1400 nm, between 1310 and 1490, this gives 0.90 + 0.05 * 90 / 180 = 0.925.
    if (wavelengthNm <= b.nm)
      return a.aw + (b.aw - a.aw) * (wavelengthNm - a.nm) / (b.nm - a.nm);
  }
  return last.aw;
}

// A closed switch removes its resistor: 1000000 ohms with both open, 10000 with only switch 2
// closed, 1000 with both closed.
double OltAmplifier::Resistance(bool switch1, bool switch2)
{
  return kResistor[0] + (switch1 ? 0.0 : kResistor[1]) + (switch2 ? 0.0 : kResistor[2]);
}

double OltAmplifier::DarkCounts(double resistance) { return 8.0 + 5.2e-5 * resistance; }

double OltAmplifier::IdealCounts(const OltInput& input, double resistance)
{
  double amperes = 0.0;
  // Powers in dBm cannot be added, so each is turned into watts first. 0 dBm at 1550 nm is 1 mW
  // and gives 0.001 A; across 1000 ohms that is 1 V, or 26214 counts.
  for (const auto& [nm, dbm] : input.powerDbm)
    amperes += std::pow(10.0, dbm / 10.0) * 1e-3 * Responsivity(nm);
  return amperes * resistance / kFullScaleVolts * kMaxCounts;
}

std::unique_ptr<win::DeviceOpen> OltDriver::Open(DWORD, DWORD, DWORD& error)
{
  // Checked only on opening; a handle that is already open keeps working if the file later says
  // missing.
  if (Input().missing) {
    error = ERROR_DEV_NOT_EXIST;
    return nullptr;
  }
  return std::make_unique<OltOpen>(shared_from_this());
}

OltInput OltDriver::Input()
{
  std::lock_guard<std::mutex> hold(lock_);
  std::error_code error;
  // The time is taken before the file is read, so a change made in between shows up as a new time
  // at the next call.
  const auto stamp = std::filesystem::last_write_time(OltStateFile::Path(), error);
  const bool haveFile = !error;
  // A file that appears or vanishes also counts as a change; once it is gone, the defaults return.
  if (haveFile != haveFile_ || (haveFile && stamp_ != stamp)) {
    input_ = haveFile ? OltStateFile::Read() : OltInput{};
    haveFile_ = haveFile;
    stamp_ = haveFile ? std::optional(stamp) : std::nullopt;
  }
  return input_;
}

// The handles draw from one sequence. It restarts only for a new seed, so changing the light alone
// lets it run on. Input must not be called from here, as it takes the same non-recursive lock.
double OltDriver::NextNoise(const OltInput& input)
{
  std::lock_guard<std::mutex> hold(lock_);
  if (!noise_ || noiseSeed_ != input.seed) {
    noise_ = std::make_unique<GaussianNoise>(input.seed);
    noiseSeed_ = input.seed;
  }
  return noise_->Next();
}

// The driver must be owned by a shared_ptr, because Open calls shared_from_this.
bool RegisterOltDriver() { return win::RegisterStreamDriver(u"OLT1:", std::make_shared<OltDriver>()); }
