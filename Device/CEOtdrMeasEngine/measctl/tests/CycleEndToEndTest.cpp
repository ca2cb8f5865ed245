// The whole measurement road: the engine drives this module through the
// local link to the simulated hardware, stepwise and complete, and the
// analysed trace finds the simulated link's events where they are.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/TraceAccess.h"
#include "otdr/device/OtdrDriver.h"
#include "otdrcore/MeasControl.h"
#include "otdrcore/OtdrEngine.h"
#include "otdrcore/TInstrument.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "standin/clock.h"
#include "utility/TLogFile.h"
#include "win/TempMachine.h"
#include "win/device.h"

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const char kModelIni[] =
    "[ACTUAL]\nMODEL=720\n\n"
    "[720]\nFDLL=measctl.dll\nFDSP=\nFTYP=\nFILE=settings.ini\nFINILAS=lasers.ini\n"
    "FDEFINILAS=presets.ini\nFMEAS=meas.ini\nFAUTOINI=auto.ini\nCLASS=700\n";

// One choice of each list: the range, Serial 2 at one tick a point, the
// pulse, 4 x 1024 shots.
std::string SettingsTable(double rangeKm, int pulseNs, const std::string& flags)
{
  char text[1024];
  std::snprintf(text, sizeof text,
                "[Lmax]\nIniLm=0\nNLm=1\nLabel0=%g\nValue0=%.0f\nDiskret0=10\nLbeg=0\nLend=%g\n\n"
                "[Cikl]\nIniCM=0\nNCM=1\nTakt0=1\nSerial0=2\nX0=1\nSum0=1\nLabel0=1\nLmin0=0\n"
                "Lmax0=100000000\n\n"
                "[Pulse]\nIniTP=0\nNTP=1\nLabel0=%d\nValue0=%d\n\n"
                "[Average]\nIniFlag=0\nIniAVR=0\nScaleAVR=1024\nNAVR=1\nAVR0=4\nIniTime=0\nNTime=1\nTime0=15\n\n"
                "[Index]\nIndex=1.4682\nBC=-80\n",
                rangeKm, rangeKm * 10000.0, rangeKm, pulseNs, pulseNs);
  return std::string(text) + (flags.empty() ? "" : "\n[Flags]\n" + flags);
}

// The link library of the fibre model.
std::filesystem::path LinkFolder()
{
  const char* source = std::getenv("PROJECT_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : ".") / "platform/devices/otdr/tests/data";
}

// An event of the simulated link: where it is and what it does.
struct Truth {
  double km;
  double lossDb;         // NAN: not compared (the fibre end)
  double reflectanceDb;  // NAN: not compared (none, or saturated)
};

class CycleEndToEnd : public ::testing::Test {
protected:
  CycleEndToEnd() { win::SetClock(clock); }
  ~CycleEndToEnd() override
  {
    EngineTearDown();
    log.reset();
    win::UnregisterStreamDriver(u"OTD1:");
    win::SetClock(nullptr);
  }

  // The instrument's program folder and a connected engine on a link.
  void Connect(const std::string& linkFile = "", uint64_t seed = 1, double rangeKm = 10.0, int pulseNs = 100,
               const std::string& flags = "")
  {
    machine = std::make_unique<win::testing::TempMachine>(win::MachineKind::Instrument, "cycle-e2e");
    const std::filesystem::path program = machine->Root() / "Hard Disk" / "Software" / "reflect";
    for (const char* folder : {"etc", "lib", "share"})
      std::filesystem::create_directories(program / folder);
    machine->Write("Hard Disk/Software/reflect/etc/Model.ini", kModelIni);
    machine->Write("Hard Disk/Software/reflect/etc/otdr_reflect.ini",
                   "[modules]\nauto=autoanalysis.dll\n\n[port]\nCOM=link_local.dll\n");
    machine->Write("Hard Disk/Software/reflect/etc/settings.ini", SettingsTable(rangeKm, pulseNs, flags));
    for (const char* name : {"measctl.so", "link_local.so", "autoanalysis.so"})
      std::filesystem::copy_file(std::filesystem::path(MEASCTL_DIR) / name, program / "lib" / name);
    OtdrPersonality p = DefaultOtdrPersonality();
    if (!linkFile.empty()) {
      // Without the link the default one would be measured against this truth.
      p.linkText = ReadFile(LinkFolder() / linkFile);
      ASSERT_FALSE(p.linkText.empty()) << "cannot read " << (LinkFolder() / linkFile).string()
                                       << " (PROJECT_SOURCE_DIR unset?)";
    }
    p.seed = seed;
    if (personality)
      personality(p);
    sim = std::make_shared<OtdrDevice>(p);
    win::UnregisterStreamDriver(u"OTD1:");
    RegisterOtdrDevice(sim);
    log = std::make_unique<TLogFile>("/Hard Disk/Software/reflect/share/log.txt", true, 0);
    EngineSetUp("\\Hard Disk\\Software\\reflect", log.get(), &lenUnit);
    ASSERT_EQ(EngineInitOTDR(109, "link_local.dll", 0), 0) << Log();
  }
  void Disconnect()
  {
    EngineTearDown();
    log.reset();
    machine.reset();
  }
  std::string Log() const
  {
    return ReadFile(machine->Root() / "Hard Disk" / "Software" / "reflect" / "share" / "log.txt");
  }
  TSorData& Trace() { return *Engine().Instrument->Trace; }

  std::string EventList()
  {
    std::string text;
    const TSorBlockKeyEvents& k = *Trace().KeyEvents;
    for (int32_t i = 0; i < k.Events.Count(); ++i) {
      const TSorBlockKeyEvents1E* e = k.Events.At(i);
      text += " " + std::to_string(Trace().TimeToDistance(e->EPT)) + " km " + std::to_string(GetLoss(*e)) + " dB " +
              std::to_string(e->ER * 0.001) + " dB;";
    }
    return text;
  }

  // Every truth event is found within 10 m plus the pulse's length in the
  // fibre (10 cm a ns), its loss within 0.1 dB and its reflectance within
  // 3 dB.
  void ExpectEvents(const std::vector<Truth>& truth, int pulseNs = 100)
  {
    const double tolerance = 0.01 + pulseNs * 0.0001;
    const TSorBlockKeyEvents& k = *Trace().KeyEvents;
    for (const Truth& t : truth) {
      const TSorBlockKeyEvents1E* found = nullptr;
      for (int32_t i = 0; i < k.Events.Count(); ++i) {
        const TSorBlockKeyEvents1E* e = k.Events.At(i);
        if (std::fabs(Trace().TimeToDistance(e->EPT) - t.km) < tolerance) {
          found = e;
          break;
        }
      }
      ASSERT_NE(found, nullptr) << "no event at " << t.km << " km in " << EventList();
      if (!std::isnan(t.lossDb)) {
        EXPECT_NEAR(GetLoss(*found), t.lossDb, 0.1) << t.km << " km";
      }
      if (!std::isnan(t.reflectanceDb)) {
        EXPECT_NEAR(found->ER * 0.001, t.reflectanceDb, 3.0) << t.km << " km";
      }
    }
  }

  std::function<void(OtdrPersonality&)> personality;
  std::shared_ptr<win::ManualClock> clock = std::make_shared<win::ManualClock>();
  std::unique_ptr<win::testing::TempMachine> machine;
  std::shared_ptr<OtdrDevice> sim;
  std::unique_ptr<TLogFile> log;
  TLenUnit lenUnit;
};

TEST_F(CycleEndToEnd, StepwiseMeasurementRefreshesTheTraceUntilTheAveragesAreDone)
{
  Connect();
  ASSERT_EQ(EngineMeasPrepare(601), 0) << Log();
  EXPECT_TRUE(sim->Led());
  TSorData* out = nullptr;
  std::vector<int32_t> averages;
  int32_t r = 0;
  while ((r = EngineMeasStep(&out)) == 0 && averages.size() < 20) {
    ASSERT_EQ(out, &Trace());
    averages.push_back(out->FixedParameters->NAV);
    // The view's 800 points over the window while averaging goes on, every
    // point at the end.
    EXPECT_GT(out->DataPoints->GetPointsCount(), averages.size() < 4 ? 700 : 7000);
    EXPECT_STREQ(out->SupplierParameters->SN.c_str(), "Brantel");
  }
  EXPECT_EQ(r, 10001) << Log();
  // Four portions of 68 cycles of 15 shots; each refresh holds them all.
  EXPECT_EQ(averages, (std::vector<int32_t>{1020, 2040, 3060, 4080}));
  EXPECT_FALSE(sim->Led());
  EXPECT_EQ(EngineMeasStep(&out), 873);
  EXPECT_EQ(EngineMeasStop(&out, 0), 875);
}

TEST_F(CycleEndToEnd, CompleteMeasurementOfTheDefaultLinkFindsItsEvents)
{
  Connect();
  TSorData* out = nullptr;
  ASSERT_EQ(EngineMeasFull(&out), 0) << Log();
  ASSERT_EQ(out, &Trace());
  EXPECT_EQ(out->FixedParameters->NAV, 4080);
  EXPECT_FALSE(sim->Led());
  // The front connector and the fibre end at 8 km (saturated: its
  // reflectance is not measured).
  ExpectEvents({{0.0, NAN, -45.0}, {8.0, NAN, NAN}});
  const TSorBlockKeyEvents& k = *out->KeyEvents;
  EXPECT_NEAR(k.EEL * 0.001, 8 * 0.19, 0.05);
  const TSorBlockKeyEvents1E& end = *k.Events.At(k.Events.Count() - 1);
  EXPECT_NEAR(end.ACI * 0.001, 0.19, 0.01);
}

TEST_F(CycleEndToEnd, TheDefaultLinkEndsOnceWithItsLossWhateverTheSeed)
{
  // The saturated end (and the front) once came out of the candidate search
  // in two parts at some seeds: a plain event and an end without its
  // reflection at the same place.
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    Connect("", seed);
    TSorData* out = nullptr;
    ASSERT_EQ(EngineMeasFull(&out), 0) << Log();
    const TSorBlockKeyEvents& k = *out->KeyEvents;
    EXPECT_NEAR(k.EEL * 0.001, 8 * 0.19, 0.3);
    int32_t nearEnd = 0;
    for (int32_t i = 0; i < k.Events.Count(); ++i)
      nearEnd += std::fabs(out->TimeToDistance(k.Events.At(i)->EPT) - 8.0) < 0.05 ? 1 : 0;
    EXPECT_EQ(nearEnd, 1) << EventList();
    ASSERT_GT(k.Events.Count(), 0);
    const TSorBlockKeyEvents1E& end = *k.Events.At(k.Events.Count() - 1);
    // Saturated: a reflective end event ('2'), not one without a peak.
    EXPECT_EQ(end.EC.c_str()[0], '2') << EventList();
    Disconnect();
    win::UnregisterStreamDriver(u"OTD1:");
  }
}

TEST_F(CycleEndToEnd, CompleteMeasurementsOfTheLinkLibraryFindTheirEvents)
{
  struct Case {
    const char* link;
    double rangeKm;
    int pulseNs;
    std::vector<Truth> truth;
  } cases[] = {
      {"short-1550-noisy.link", 5.0, 100, {{1.5, 0.25, -50.0}, {3.0, 0.6, NAN}, {4.0, NAN, NAN}}},
      {"break-1550.link", 5.0, 300, {{2.0, 0.3, -50.0}, {3.2, NAN, NAN}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Connect(c.link, 1, c.rangeKm, c.pulseNs);
    TSorData* out = nullptr;
    ASSERT_EQ(EngineMeasFull(&out), 0) << Log();
    ExpectEvents(c.truth, c.pulseNs);
    Disconnect();
    win::UnregisterStreamDriver(u"OTD1:");
  }
}

TEST_F(CycleEndToEnd, ALowGainReferenceIsAcquiredBeforeTheMainAcquisition)
{
  // A unit calibrated with a 5 dB gain step, whose receiver has it.
  personality = [](OtdrPersonality& p) {
    const std::string at = "OMSN=0042";
    p.unitText.insert(p.unitText.find(at) + at.size(), "\r\nswG_5dB=5.0");
    p.lowGainFactor = 10.0;
  };
  // The simulated time of a measurement without the reference first.
  Connect();
  TSorData* out = nullptr;
  uint64_t start = clock->TickMs();
  ASSERT_EQ(EngineMeasFull(&out), 0) << Log();
  const uint64_t plain = clock->TickMs() - start;
  Disconnect();
  win::UnregisterStreamDriver(u"OTD1:");

  Connect("", 1, 10.0, 100, "vG=1\n");
  start = clock->TickMs();
  ASSERT_EQ(EngineMeasFull(&out), 0) << Log();
  EXPECT_GT(clock->TickMs() - start, plain);
  EXPECT_EQ(out->FixedParameters->NAV, 4080);
  // The reference's gain step is recorded with the trace.
  EXPECT_NE(out->ZRVParameters->GainStepRef(), 0);
  ExpectEvents({{0.0, NAN, -45.0}, {8.0, NAN, NAN}});
  EXPECT_NEAR(out->KeyEvents->EEL * 0.001, 8 * 0.19, 0.05);
}

TEST_F(CycleEndToEnd, TheSameSeedGivesTheSameTrace)
{
  std::vector<std::vector<uint16_t>> points;
  for (uint64_t seed : {7, 7, 8}) {
    Connect("", seed);
    TSorData* out = nullptr;
    ASSERT_EQ(EngineMeasFull(&out), 0) << Log();
    points.push_back(out->DataPoints->FirstGroup()->Points);
    Disconnect();
    win::UnregisterStreamDriver(u"OTD1:");
  }
  ASSERT_FALSE(points[0].empty());
  EXPECT_EQ(points[0], points[1]);
  EXPECT_NE(points[0], points[2]);
}

TEST_F(CycleEndToEnd, StopFinishesWithOneMoreTraceOrAbortsAtOnce)
{
  Connect();
  TSorData* out = nullptr;
  // Finish: one more assembly makes the averages taken so far the final
  // trace, with every point.
  ASSERT_EQ(EngineMeasPrepare(601), 0);
  ASSERT_EQ(EngineMeasStep(&out), 0);
  EXPECT_EQ(out->FixedParameters->NAV, 1020);
  EXPECT_LT(out->DataPoints->GetPointsCount(), 1000);
  EXPECT_EQ(EngineMeasStop(&out, 0), 0) << Log();
  EXPECT_EQ(out->FixedParameters->NAV, 1020);
  EXPECT_GT(out->DataPoints->GetPointsCount(), 7000);
  EXPECT_FALSE(sim->Led());
  EXPECT_EQ(Engine().StateWord, 7);
  EXPECT_EQ(EngineMeasStep(&out), 873);
  // Abort: the measurement ends at once; the trace keeps its last portion.
  ASSERT_EQ(EngineMeasPrepare(601), 0);
  ASSERT_EQ(EngineMeasStep(&out), 0);
  EXPECT_EQ(EngineMeasStop(&out, 1), 10001);
  EXPECT_EQ(out->FixedParameters->NAV, 1020);
  EXPECT_FALSE(sim->Led());
  // A new measurement runs to its end after a stopped one.
  ASSERT_EQ(EngineMeasFull(&out), 0) << Log();
  EXPECT_EQ(out->FixedParameters->NAV, 4080);
}

}  // namespace

TEST_F(CycleEndToEnd, AWindowEndingInsideTheFibreShowsTheFrontOnce)
{
  // 15 km in a 10 km window: the candidate search finds the front alone and
  // hands it over twice; the second copy once stood as an event 10 m out.
  personality = [](OtdrPersonality& p) {
    p.linkText =
        "link name=l15\nfront reflectance=-45\nfibre length=5000\nsplice loss=0.3\n"
        "fibre length=10000\nend reflectance=-14\n";
  };
  for (uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    Connect("", seed, 10.0, 100);
    TSorData* out = nullptr;
    ASSERT_EQ(EngineMeasFull(&out), 0) << Log();
    const TSorBlockKeyEvents& k = *out->KeyEvents;
    int32_t front = 0;
    for (int32_t i = 0; i < k.Events.Count(); ++i)
      front += out->TimeToDistance(k.Events.At(i)->EPT) < 0.1 ? 1 : 0;
    EXPECT_EQ(front, 1) << EventList();
    ExpectEvents({{0.0, NAN, -45.0}});
    Disconnect();
    win::UnregisterStreamDriver(u"OTD1:");
  }
}
