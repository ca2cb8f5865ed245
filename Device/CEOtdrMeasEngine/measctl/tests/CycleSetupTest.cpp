// The measurement set-up: the settings file read into a fresh record and
// checked against the instrument, then adapted to interleaving, repeat mode,
// the unit's calibrations and the anti-ghost window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MeasTestSupport.h"
#include "TMeasDevice.h"

namespace {

// Writes a small settings file for each case, lets a device read it through InitMeasure, and
// checks the record left in MeasParams. Fresh() supplies the device and Setup() the file, in that
// order, because a failure and earlier adaptations stay with the device. Whatever a case changes
// on the device, such as its calibrations, Vf, TsMode or Lckl, is set between the two calls, since
// the adaptation happens while the settings are read.
class CycleSetup : public ::testing::Test {
protected:
  CycleSetup() { Fresh(); }

  // A device of model 720 with the unit "SM-1.55" and gain calibrations.
  void Fresh(uint16_t model = 720)
  {
    device = std::make_unique<TMeasDevice>();
    device->SetModelNumber(model);
    device->SetDspState(103);
    device->Unit->ID = "SM-1.55";
    device->Unit->swG_5dB = 5.0;
    device->Unit->dM = 3.0;
    device->Unit->SetLaserCount(1);
    device->Unit->ActiveLaser = 0;
    std::snprintf(device->Unit->Laser(0)->FB, sizeof device->Unit->Laser(0)->FB, "SM");
    device->Lckl = 15;
  }

  // Settings with the given extra lines; the record is read into the device.
  int32_t Setup(const std::string& lines, int32_t fast = 0, uint16_t model = 720)
  {
    // Model and unit agree with the device from Fresh() by default, so the refusal code 11 appears
    // only when a caller passes another model. The extra lines land in the same [MEAS] section.
    const std::string path =
        folder.Write("meas.ini", "[MEAS]\nModel=" + std::to_string(model) + "\nUnit=SM-1.55\n" + lines);
    return device->InitMeasure(nullptr, fast, path.c_str());
  }
  // Valid only once a set-up has made the record, as nothing here checks MeasParams for null.
  const TParametersMF& P() const { return *device->MeasParams; }

  TempFolder folder;
  std::unique_ptr<TMeasDevice> device;
};

TEST_F(CycleSetup, ModeZIsPresetByModelAndTheKeyWins)
{
  struct Case {
    uint16_t model;
    const char* lines;
    // The preset is 2 from model 642 to 699 and 0 at the neighbours 641 and 700. Model 650 would
    // get 2, but its key makes it 0.
    int32_t modeZ;
  } cases[] = {
      {641, "", 0}, {642, "", 2}, {699, "", 2}, {700, "", 0}, {650, "ModeZ=0\n", 0}, {720, "ModeZ=1\n", 1},
  };
  for (const Case& c : cases) {
    Fresh(c.model);
    EXPECT_EQ(Setup(c.lines, 0, c.model), 0) << c.model;
    EXPECT_EQ(P().Switches.ModeZ, c.modeZ) << c.model << " " << c.lines;
  }
}

TEST_F(CycleSetup, SettingsOfAnotherInstrumentAreRefused)
{
  // The model, and the unit compared exactly.
  EXPECT_EQ(Setup("", 0, 721), 11);
  // A new device is needed here, since the refusal just seen would by itself make the next answer
  // 11.
  Fresh();
  const std::string path = folder.Write("lower.ini", "[MEAS]\nModel=720\nUnit=sm-1.55\n");
  EXPECT_EQ(device->InitMeasure(nullptr, 0, path.c_str()), 11);
  // A failure stays: the next set-up reads the settings but answers it.
  EXPECT_EQ(Setup("ScaleAVR=64\n"), 11);
  EXPECT_EQ(P().ScaleAVR, 64);
}

TEST_F(CycleSetup, AMissingFileKeepsTheDefaultsAndNoError)
{
  // Fills a record with 64 first, so the zero below proves that the missing file led to a new
  // record and not to the old one being kept.
  Setup("ScaleAVR=64\n");
  EXPECT_EQ(device->InitMeasure(nullptr, 0, folder.File("absent.ini").c_str()), 0);
  ASSERT_NE(device->MeasParams, nullptr);
  EXPECT_EQ(P().ScaleAVR, 0);
  EXPECT_EQ(P().Model, 0);
}

TEST_F(CycleSetup, InterleavePhasesShareTheAveraging)
{
  // With X=3 the scale becomes 100 / 3 = 33 and the repeats 2 x 3 = 6, so 198 shots stand for the
  // 200 asked. X of 1, 0 or -2 counts as one phase and changes nothing.
  struct Case {
    const char* x;
    int32_t scale;
    int32_t avr;
  } cases[] = {{"1", 100, 2}, {"0", 100, 2}, {"-2", 100, 2}, {"3", 33, 6}};
  for (const Case& c : cases) {
    Fresh();
    ASSERT_EQ(Setup(std::string("ScaleAVR=100\nAVR=2\nX=") + c.x + "\n"), 0);
    EXPECT_EQ(P().ScaleAVR, c.scale) << c.x;
    EXPECT_EQ(P().AVR, c.avr) << c.x;
  }
}

TEST_F(CycleSetup, ChecksumModeFollowsTheProgram)
{
  for (uint8_t state : {103, 104}) {
    Fresh();
    device->SetDspState(state);
    // The file asks for 0 both times, so the 1 at state 104 can only come from the device's state.
    ASSERT_EQ(Setup("crcMode=0\n"), 0);
    EXPECT_EQ(P().Switches.crcMode, state >= 104 ? 1 : 0) << int(state);
  }
}

TEST_F(CycleSetup, ReferenceOptionsByModeAndCalibration)
{
  // Every option is asked for, so a 0 in the table is one that the set-up cleared.
  const std::string all = "vG=1\nvM=1\nlowG=1\nlowM=1\n";
  // vG and lowG need a gain step, vM and lowM an M step, judged by magnitude: -5.0 counts, while
  // 0.09 and -0.05 do not. Repeat mode without Vf clears vG and vM as well but leaves lowG and
  // lowM.
  struct Case {
    const char* name;
    int32_t fast;
    int32_t vf;
    double swG;
    double dM;
    int32_t vG, vM, lowG, lowM;
  } cases[] = {
      {"single", 0, 0, 5.0, 3.0, 1, 1, 1, 1},         {"repeat without Vf", 1, 0, 5.0, 3.0, 0, 0, 1, 1},
      {"repeat with Vf", 1, 1, 5.0, 3.0, 1, 1, 1, 1}, {"no gain step", 0, 0, 0.09, 3.0, 0, 1, 0, 1},
      {"no M step", 1, 1, -5.0, -0.05, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    Fresh();
    device->Vf = c.vf;
    device->Unit->swG_5dB = c.swG;
    device->Unit->dM = c.dM;
    ASSERT_EQ(Setup(all + "Lmax(nS)=100000\nSerial=1\nFast(ms)=10\n", c.fast), 0) << c.name;
    EXPECT_EQ(P().RepeatMode, c.fast) << c.name;
    EXPECT_EQ(P().Switches.vG, c.vG) << c.name;
    EXPECT_EQ(P().Switches.vM, c.vM) << c.name;
    EXPECT_EQ(P().Switches.lowG, c.lowG) << c.name;
    EXPECT_EQ(P().Switches.lowM, c.lowM) << c.name;
  }
}

TEST_F(CycleSetup, AntiGhostWindowByLaserKindRangeAndStabilisation)
{
  // The limit belongs to the range: 150000 for MM and 450000 for SM still get a window, 150001 and
  // 450000.5 do not. aGost=0 or a set TsMode refuses it at a range that would fit.
  struct Case {
    const char* fibre;
    const char* range;
    int32_t aGost;
    int32_t tsMode;
    double window;
  } cases[] = {
      {"MM", "150000", 1, 0, 150000.0}, {"MM", "150001", 1, 0, 0.0}, {"SM", "450000", 1, 0, 450000.0},
      {"SM", "450000.5", 1, 0, 0.0},    {"SM", "100000", 0, 0, 0.0}, {"SM", "100000", 1, 1, 0.0},
  };
  for (const Case& c : cases) {
    Fresh();
    device->TsMode = c.tsMode;
    device->Window = 420;
    // Only the laser's kind changes; the unit's ID stays "SM-1.55", so the MM cases still pass the
    // unit check.
    std::snprintf(device->Unit->Laser(0)->FB, sizeof device->Unit->Laser(0)->FB, "%s", c.fibre);
    ASSERT_EQ(Setup(std::string("aGost=") + std::to_string(c.aGost) + "\nLmax(nS)=" + c.range + "\n"), 0);
    EXPECT_EQ(P().ExtraWindow, c.window) << c.fibre << " " << c.range;
    EXPECT_EQ(device->AntiGhostWindow(), c.window);
    // 420 must survive where no anti-ghost window is granted; a granted one leaves 20.
    EXPECT_EQ(device->Window, c.window > 0 ? 20 : 420);
  }
}

TEST_F(CycleSetup, RepeatModeSizesTheAveragingToTheRefreshPeriod)
{
  // One shot lasts Lmax(nS) x Serial ns; the averaging fills Fast(ms) in
  // multiples of Lckl (15).
  struct Case {
    const char* name;
    const char* lines;
    int32_t lckl;
    // In the limited case 500 ms / 0.001 ms gives 500000 shots, cut to 65536 - 15 = 65521, which
    // is no multiple of 15. A shot of 1000 ms gives half a shot, which rounds to no block at all
    // and is raised to 1.
    int32_t scale;
  } cases[] = {
      // 500 ms / 0.2 ms = 2500 shots; 2500 / 15 + 0.5 -> 167 x 15.
      {"rounded to Lckl", "Lmax(nS)=100000\nSerial=2\nFast(ms)=500\n", 15, 2505},
      {"limited below 65536", "Lmax(nS)=1000\nSerial=1\nFast(ms)=500\n", 15, 65521},
      {"a shot longer than the period", "Lmax(nS)=1000000000\nSerial=1\nFast(ms)=500\n", 15, 1},
      {"no Lckl", "Lmax(nS)=100000\nSerial=2\nFast(ms)=500\n", 0, 1},
      {"no acquisition time", "Lmax(nS)=0\nSerial=2\nFast(ms)=500\n", 15, 1},
  };
  for (const Case& c : cases) {
    Fresh();
    device->Lckl = c.lckl;
    // The file's 64 and 8 must both give way in repeat mode.
    ASSERT_EQ(Setup(std::string(c.lines) + "ScaleAVR=64\nAVR=8\n", 1), 0) << c.name;
    EXPECT_EQ(P().ScaleAVR, c.scale) << c.name;
    EXPECT_EQ(P().SavedScaleAVR, c.scale) << c.name;
    EXPECT_EQ(P().AVR, 1) << c.name;
  }
  // A single measurement keeps the file's averaging.
  Fresh();
  ASSERT_EQ(Setup("Lmax(nS)=100000\nSerial=2\nFast(ms)=500\nScaleAVR=64\nAVR=8\n", 0), 0);
  EXPECT_EQ(P().ScaleAVR, 64);
  EXPECT_EQ(P().AVR, 8);
}

}  // namespace
