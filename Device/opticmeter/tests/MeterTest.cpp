// The power meter on the simulated amplifier and on a scripted back-end:
// range switching at the thresholds, zeroing, calibration, clipping, the
// floor, and how opm.ini's sections override each other.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../OPMMeter.h"
#include "olt/OltDriver.h"
#include "standin/clock.h"
#include "standin/path.h"
#include "win/TempMachine.h"

namespace {

namespace fs = std::filesystem;

// Answers every read with the next scripted sample (the last one repeats)
// and records what the meter switched.
class ScriptedBackend : public COpmMeterBackend {
public:
  // At least one sample is required: with an empty list, size() - 1 in ReadPower would wrap around
  // and the index would be out of bounds.
  explicit ScriptedBackend(std::vector<int32_t> samples) : samples_(std::move(samples)) {}
  // With {70000, 90000} the first read gives 70000 and later ones 90000, because the index is held
  // at the last sample. The counter still goes on, so tests can use it to see how many reads were
  // made.
  int32_t ReadPower(int param) override
  {
    EXPECT_EQ(param, 128);
    const int32_t s = samples_[std::min<size_t>(next_.load(), samples_.size() - 1)];
    ++next_;
    return s;
  }
  void SetSwitch(int index, bool on) override { switches_[index] = on; }
  void Enable(bool on) override { enabled_->push_back(on); }

  std::vector<int32_t> samples_;
  // Atomic because the meter's thread advances it while a test polls it.
  std::atomic<size_t> next_{0};
  bool switches_[3] = {};
  // Outlives the back-end, which the meter destroys.
  std::shared_ptr<std::vector<bool>> enabled_ = std::make_shared<std::vector<bool>>();
};

// Zero0 to Zero2 are numbered by range, the WaveCentralCoeff keys by wavelength. The active index
// 1 selects 1310, so tests that do not choose a wavelength work with the coefficient 0.4576.
constexpr const char* kIni =
    "; the meter's settings\r\n"
    "[WaveLengths]\r\nWavesNum=3\r\nWaveLength0=850\r\nWaveLength1=1310\r\nWaveLength2=1550\r\n"
    "[Hardware]\r\nMaxADC=65535\r\nResistor0=1000\r\nResistor1=9000\r\nResistor2=990000\r\n"
    "[FactoryCalibration]\r\nCalibrFreeCoeff=33.9794\r\nThreshSwitchUp=0.7\r\nThreshSwitchDown=0.7\r\n"
    "WaveCentralCoeff0=2.5964\r\nWaveCentralCoeff1=0.4576\r\nWaveCentralCoeff2=0\r\n"
    "[UserCalibration]\r\nZero0=60\r\nZero1=8.52\r\nZero2=8.052\r\n"
    "[SoftwareState]\r\nActiveWaveLengthIndex=1\r\n"
    "[LightSource]\r\nLsLasersNum=1\r\n";

class MeterTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The clock is global to the process, so TearDown has to take this one away again.
    win::SetClock(std::make_shared<win::ManualClock>());
    WriteIni(kIni);
  }
  void TearDown() override { win::SetClock(nullptr); }

  fs::path HostIni() const { return win::ToHostPath(u"\\Hard Disk\\opm.ini"); }
  void WriteIni(const std::string& text) const
  {
    fs::create_directories(HostIni().parent_path());
    std::ofstream(HostIni(), std::ios::binary) << text;
  }
  std::string ReadIni() const
  {
    std::ifstream in(HostIni(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The raw pointer is taken before ownership moves into the meter. It is good only while the
  // meter lives; a test must not use it after destroying the meter.
  std::unique_ptr<QdOPMMeter> Meter(std::vector<int32_t> samples, ScriptedBackend** backend = nullptr)
  {
    auto owned = std::make_unique<ScriptedBackend>(std::move(samples));
    if (backend)
      *backend = owned.get();
    return std::make_unique<QdOPMMeter>(kPath, u"042", std::move(owned));
  }

  static constexpr const char* kPath = "\\Hard Disk\\opm.ini";
  win::testing::TempMachine machine_{win::MachineKind::Instrument, "opm"};
};

// Range 0 has the largest resistance and range 2 the smallest, so switching up suits stronger
// light. The lower limits are scaled by the ratio of resistances: 0.05 on range 2 would be 0.5 on
// range 1, under the upper threshold, so the meter moves down. 0.08 would be 0.8 there and would
// send it straight back up, so it stays.
TEST_F(MeterTest, RangeSwitchesAtTheThresholds)
{
  // linear = (sample - zero) / 65535 with the zeros of the fixture.
  const struct {
    int range;
    double linear;
    int expected;
  } cases[] = {
      {1, 0.7, 1},       // exactly the threshold: no switch up ("greater than")
      {1, 0.71, 2},      //
      {0, 0.8, 1},       //
      {2, 0.05, 1},      // below 0.7 * 1000 / 10000 = 0.07
      {2, 0.08, 2},      //
      {1, 0.0069, 0},    // below 0.7 * 10000 / 1000000 = 0.007
      {1, 0.0071, 1},    //
      {0, 0.000001, 0},  // the most sensitive range stays
  };
  // These repeat Zero0 to Zero2 of the fixture's ini; a change there must be made here too, or the
  // samples miss their intended linear values.
  const float zeros[] = {60.0f, 8.52f, 8.052f};
  for (const auto& c : cases) {
    ScriptedBackend* backend = nullptr;
    // Raw samples are integers: the average of 60 picks the fraction.
    const double wanted = c.linear * 65535 + zeros[c.range];
    std::vector<int32_t> samples(60);
    const int whole = static_cast<int>(std::floor(wanted));
    // For linear 0.71 on range 1 the wanted average is 46529.85 + 8.52 = 46538.37. That gives 22
    // samples of 46539 and 38 of 46538, whose average is about 46538.37.
    const int extra = static_cast<int>(std::lround((wanted - whole) * 60));
    for (int i = 0; i < 60; ++i)
      samples[i] = whole + (i < extra ? 1 : 0);
    auto meter = Meter(samples, &backend);
    // The range is set before measuring because the zero offset depends on it; AutoRange then
    // judges the value that Measure stored.
    meter->SetRange(c.range);
    meter->Measure();
    meter->AutoRange();
    EXPECT_EQ(meter->GetRange(), c.expected)
        << "range " << c.range << ", linear " << c.linear << " (read " << meter->GetLinear() << ")";
  }
}

TEST_F(MeterTest, SwitchWordsOfEachRange)
{
  ScriptedBackend* backend = nullptr;
  auto meter = Meter({0}, &backend);
  const bool expected[3][3] = {{true, false, false}, {true, false, true}, {false, true, true}};
  for (int r = 0; r < 3; ++r) {
    meter->SetRange(r);
    for (int s = 0; s < 3; ++s)
      EXPECT_EQ(backend->switches_[s], expected[r][s]) << "range " << r << " switch " << s;
  }
  // The resistors add up as the range gets more sensitive: 1000 on range 2, 1000 + 9000 on range
  // 1, and 990000 more on range 0.
  EXPECT_FLOAT_EQ(meter->RangeResistance(0), 1000000.0f);
  EXPECT_FLOAT_EQ(meter->RangeResistance(1), 10000.0f);
  EXPECT_FLOAT_EQ(meter->RangeResistance(2), 1000.0f);
}

TEST_F(MeterTest, ClippingAndTheFloor)
{
  auto meter = Meter({70000, 90000});
  meter->SetRange(2);
  meter->Measure();
  // Clipping comes before the offset is subtracted, so even a saturated input stays slightly below
  // 1, here about 0.9999.
  EXPECT_FLOAT_EQ(meter->GetLinear(), (65535.0f - 8.052f) / 65535.0f) << "samples above MaxADC count as MaxADC";

  // Below the zero offset: 1e-7, that is -70 dB before the other terms.
  auto dark = Meter({0});
  dark->SetRange(0);
  EXPECT_FLOAT_EQ(dark->Measure(), -76.0f);
  EXPECT_FLOAT_EQ(dark->GetLinear(), 1e-7f);
  // GetDbm keeps the value that Measure raised to the floor. The terms are 10 * log10(1e-7) = -70,
  // -60 for the 1000000 ohms of range 0, the coefficient of 1310 and CalibrFreeCoeff, together
  // about -95.56.
  EXPECT_NEAR(dark->GetDbm(), -70.0 - 60.0 + 0.4576 + 33.9794, 1e-3);

  // Exactly the offset: log10(0) is minus infinity, the reading is the floor.
  WriteIni(std::string(kIni) + "[UserCalibration]\r\nZero1=8\r\n");
  // The appended section repeats [UserCalibration], and its Zero1=8 replaces the earlier 8.52.
  // Offsets with a fraction could not be met exactly by a constant integer sample.
  auto level = Meter({8});
  level->SetRange(1);
  EXPECT_FLOAT_EQ(level->Measure(), -76.0f);
  EXPECT_EQ(level->GetLinear(), 0.0f);
}

// The simulated amplifier behind "OLT1:", as the program uses it.
class SimulatedMeterTest : public MeterTest {
protected:
  static void SetUpTestSuite() { RegisterOltDriver(); }
  // An empty map stands for darkness. The assertion in here leaves just this helper, so the
  // calling test goes on after a failed write.
  void Light(std::map<int, double> powers, double noise = 0.0)
  {
    OltInput input;
    input.powerDbm = std::move(powers);
    input.noise = noise;
    ASSERT_TRUE(OltStateFile::Write(input));
  }
  // With the amplifier on, as the thread has it.
  std::unique_ptr<QdOPMMeter> Meter()
  {
    auto backend = std::make_unique<CHardwareOpmMeterBackend>();
    backend->Enable(true);
    return std::make_unique<QdOPMMeter>(kPath, u"042", std::move(backend));
  }
  // Readings as the thread takes them, until the range settles.
  static float Settle(QdOPMMeter& meter)
  {
    float power = 0;
    for (int i = 0; i < 4; ++i) {
      power = meter.Measure();
      meter.AutoRange();
    }
    return power;
  }
};

// At 1310 and -10 dBm range 1 gives a linear value of about 0.36, between its limits, so it stays.
// At -30 dBm it gives 0.0036, below 0.007, and range 0 brings that back to 0.36. At 1550 and 0 dBm
// range 1 would need about 4, so it clips and the meter moves up to range 2, where the value is
// about 0.4.
TEST_F(SimulatedMeterTest, ReadsTheInputOnEveryRange)
{
  const struct {
    int nm;
    double dbm;
    int index;
    int range;
  } cases[] = {{1310, -10.0, 1, 1}, {1310, -30.0, 1, 0}, {1550, -50.0, 2, 0}, {850, -20.0, 0, 1}, {1550, 0.0, 2, 2}};
  for (const auto& c : cases) {
    Light({{c.nm, c.dbm}});
    auto meter = Meter();
    meter->SelectWavelength(c.index);
    meter->SetRange(1);
    Settle(*meter);
    EXPECT_EQ(meter->GetRange(), c.range) << c.dbm << " dBm";
    EXPECT_NEAR(meter->Measure(), c.dbm, 0.02) << c.dbm << " dBm at " << c.nm;
  }
}

TEST_F(SimulatedMeterTest, ZeroCalibrationMeasuresTheDarkOffsets)
{
  // Zero0 starts at 0 so that the 60 expected below can come only from the measurement, not from
  // the file.
  WriteIni(std::string(kIni).replace(std::string(kIni).find("Zero0=60"), 8, "Zero0=0"));
  Light({}, 1.0);
  auto meter = Meter();
  meter->SetRange(1);
  ASSERT_TRUE(meter->ZeroCalibrate());
  EXPECT_EQ(meter->GetRange(), 2) << "the range stays on the last one zeroed";
  EXPECT_NEAR(meter->GetZero(0), 60.0, 0.5);
  EXPECT_NEAR(meter->GetZero(1), 8.52, 0.5);
  EXPECT_NEAR(meter->GetZero(2), 8.05, 0.5);
  const std::string ini = ReadIni();
  const size_t zero = ini.find("[UserCalibration]\r\nZero0=");
  ASSERT_NE(zero, std::string::npos) << ini;
  // 25 is the length of the searched text, so the number is parsed from just behind "Zero0=". The
  // result goes to the general section, not to one for unit 042.
  EXPECT_NEAR(std::stod(ini.substr(zero + 25)), meter->GetZero(0), 1e-3) << "saved at once";
  EXPECT_FALSE(meter->ZeroCalibrate()) << "on range 2 the detector is lit";
}

TEST_F(SimulatedMeterTest, CalibrationMakesTheNextReadingThePower)
{
  Light({{1310, -12.5}});
  auto meter = Meter();
  meter->SetRange(1);
  EXPECT_NEAR(Settle(*meter), -12.5, 0.02);
  // The 2.5 dB between reading and target go into the coefficient of the active wavelength, which
  // rises from 0.4576 to about 2.96. The general section keeps its value, as the new one is
  // written to the section of unit 042.
  ASSERT_TRUE(meter->Calibrate(-10.0));
  EXPECT_NEAR(meter->Measure(), -10.0, 1e-3);
  const std::string ini = ReadIni();
  const size_t unit = ini.find("[FactoryCalibration_042]\r\nWaveCentralCoeff1=");
  ASSERT_NE(unit, std::string::npos) << ini;
  // 44 is the length of the section header, its line end and the key; std::stod stops at the end
  // of the number.
  EXPECT_NEAR(std::stod(ini.substr(unit + 44)), meter->GetWaveCentralCoeff(1), 1e-4);
  EXPECT_NE(ini.find("; the meter's settings"), std::string::npos) << "comments stay";
  // No second file with this suffix may be left beside opm.ini after saving.
  EXPECT_FALSE(fs::exists(HostIni().string() + ".new"));
}

TEST_F(MeterTest, CalibrationWithoutLightIsRefused)
{
  WriteIni(std::string(kIni) + "[UserCalibration]\r\nZero1=8\r\n");
  auto meter = Meter({8});
  meter->SetRange(1);
  meter->Measure();
  // This guards the premise: the case is about a linear value of exactly 0, where the logarithm
  // would be minus infinity.
  ASSERT_EQ(meter->GetLinear(), 0.0f);
  const std::string before = ReadIni();
  EXPECT_FALSE(meter->Calibrate(-10.0));
  EXPECT_EQ(ReadIni(), before) << "no infinite coefficient in the factory calibration";
  EXPECT_FLOAT_EQ(meter->GetWaveCentralCoeff(1), 0.4576f);
}

// An empty value in the unit's section falls back to the general one, so ThreshSwitchUp stays 0.7,
// while text that is no number counts as 0. Wavelength counts of 12 and -1 both become 10. A
// stored index must lie inside the resulting table: 9 fits ten wavelengths, 7 does not fit three
// and turns into 0.
TEST_F(MeterTest, IniOverrides)
{
  const struct {
    const char* name;
    std::string ini;
    int waves;
    int activeIndex;
    float coeff0, coeff1, thresholdUp;
  } cases[] = {
      {"unit section overrides one key", std::string(kIni) + "[FactoryCalibration_042]\r\nWaveCentralCoeff1=1.5\r\n", 3,
       1, 2.5964f, 1.5f, 0.7f},
      {"empty value gives the default",
       std::string(kIni) + "[FactoryCalibration_042]\r\nThreshSwitchUp=\r\nWaveCentralCoeff0=x\r\n", 3, 1, 0.0f,
       0.4576f, 0.7f},
      {"Mode names the unit's table",
       std::string(kIni) +
           "[FactoryCalibration_042]\r\nMode=\r\n[WaveLengths_PM2]\r\nWavesNum=2\r\nWaveLength0=1310\r\n"
           "WaveLength1=1625.9\r\n",
       2, 1, 2.5964f, 0.4576f, 0.7f},
      {"twelve wavelengths are ten", "[WaveLengths]\r\nWavesNum=12\r\n[SoftwareState]\r\nActiveWaveLengthIndex=9\r\n",
       10, 9, 0.0f, 0.0f, 0.0f},
      {"minus one is ten as well", "[WaveLengths]\r\nWavesNum=-1\r\n", 10, 0, 0.0f, 0.0f, 0.0f},
      {"a stored index outside the table is 0", std::string(kIni) + "[SoftwareState]\r\nActiveWaveLengthIndex=7\r\n", 3,
       0, 2.5964f, 0.4576f, 0.7f},
      {"a negative stored index is 0", std::string(kIni) + "[SoftwareState]\r\nActiveWaveLengthIndex=-3\r\n", 3, 0,
       2.5964f, 0.4576f, 0.7f},
      {"no threshold keys: 0", "[WaveLengths]\r\nWavesNum=1\r\nWaveLength0=1310\r\n", 1, 0, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    WriteIni(c.ini);
    auto meter = Meter({0});
    EXPECT_EQ(meter->GetWavelengthsNum(), c.waves) << c.name;
    EXPECT_EQ(meter->GetActiveWaveLengthIndex(), c.activeIndex) << c.name;
    EXPECT_EQ(meter->GetActiveWaveLength(), meter->GetWaveLength(c.activeIndex)) << c.name;
    EXPECT_FLOAT_EQ(meter->GetWaveCentralCoeff(0), c.coeff0) << c.name;
    EXPECT_FLOAT_EQ(meter->GetWaveCentralCoeff(1), c.coeff1) << c.name;
    EXPECT_FLOAT_EQ(meter->GetThreshSwitchUp(), c.thresholdUp) << c.name;
  }
  // This picks the case by position, so a new case must go after the third one or the index has to
  // follow.
  WriteIni(cases[2].ini);
  EXPECT_EQ(Meter({0})->GetWaveLength(1), 1625) << "wavelengths are truncated";
}

// The block makes no call to SaveSettings; both changes must be in the file once the meter is
// gone. Selecting a wavelength stores its value, 1550, along with the index.
TEST_F(MeterTest, SettingsAreWrittenBackWithEverythingElse)
{
  {
    auto meter = Meter({0});
    meter->SelectWavelength(2);
    meter->SetReferenceLevel(2, -3.25f);
  }
  const std::string ini = ReadIni();
  EXPECT_NE(ini.find("ActiveWaveLengthIndex=2\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ActiveWaveLength=1550\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ReferenceLevel2=-3.25\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[LightSource]\r\nLsLasersNum=1"), std::string::npos) << "other sections stay";
  fs::remove(HostIni());
  // A meter can be built without its opm.ini; it is saving that reports the failure.
  auto meter = Meter({0});
  EXPECT_FALSE(meter->SaveSettings()) << "nothing is created when opm.ini is missing";
  EXPECT_FALSE(fs::exists(HostIni()));
}

TEST_F(MeterTest, TheThreadMeasuresPostsAndEndsWithTheMeter)
{
  ScriptedBackend* backend = nullptr;
  auto meter = Meter({30000}, &backend);
  meter->Start();
  // Measurements average 60 samples, so this waits for about ten of them.
  while (backend->next_ < 600)
    std::this_thread::yield();
  // The shared list is fetched while the back-end still exists. It is examined after the reset,
  // when the joined thread can no longer add to it.
  const auto enabled = backend->enabled_;
  // Destroyed while running: the thread is stopped and joined first.
  meter.reset();
  // Exactly two entries mean one switch on and one switch off, with no toggling between
  // measurements.
  ASSERT_EQ(enabled->size(), 2u);
  EXPECT_TRUE(enabled->front());
  EXPECT_FALSE(enabled->back()) << "the amplifier is switched off when the thread ends";
}

TEST_F(MeterTest, StartAfterStopRunsAgain)
{
  ScriptedBackend* backend = nullptr;
  auto meter = Meter({30000}, &backend);
  meter->Start();
  meter->Stop();
  // There is no Join between Stop and Start, so the restart must work even directly after the stop
  // request.
  meter->Start();
  const size_t before = backend->next_;
  // Another 120 reads, two measurements' worth, show that the thread is really working and not
  // just marked as running.
  while (backend->next_ < before + 120)
    std::this_thread::yield();
  EXPECT_TRUE(meter->IsRunning());
  meter->Stop();
  meter->Join();
  EXPECT_FALSE(meter->IsRunning());
}

}  // namespace
