// The engine's service codes 701..749 over fixture files, with the
// measurement and analysis modules played by the test; and the export with
// its initialisation guard.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ServiceTestSupport.h"
#include "otdr_unit/TUnitOTDR.h"
#include "otdrcore/ServiceFunction.h"
#include "utility/TIni.h"

using service_test::EngineWithScript;
using service_test::kDevice;
using service_test::script;

namespace {

std::u16string boxText;
int boxCalls = 0;

}  // namespace

// The window system's message box as the engine finds it in the program.
extern "C" __attribute__((visibility("default"))) int WINAPI MessageBoxW(HWND, LPCWSTR text, LPCWSTR, UINT)
{
  // Records the call instead of showing a box, so a test can check count and text without a user.
  // The answer 1 is IDOK.
  ++boxCalls;
  boxText = text;
  return 1;
}

namespace {

using DllInitProc = void (*)(const char*, TLogFile*, TLenUnit*);
using ServiceProc = int32_t (*)(int32_t, void*, void*);

// Shortens the calls for services that take one argument or none. Both arguments are untyped, so
// the caller must pass exactly the pointer type that the code expects.
int32_t Service(int32_t code, void* in = nullptr, void* out = nullptr) { return EngineServiceFunction(code, in, out); }

// Goes through the exported functions of a loaded module, unlike the other tests, which call
// EngineServiceFunction directly. The order matters: the guard can only be seen before DllInit has
// run.
TEST(ServiceExport, AnswersOneBeforeDllInitAndWorksAfterIt)
{
  otdrcore_test::EngineMachine machine;
  // The module is stored under its .so name but loaded below as otdrcore.dll, so the load depends
  // on the Windows layer translating the name.
  std::filesystem::copy_file(OTDRCORE_MODULE, machine.Program() / "otdrcore.so");
  for (const char* name : {"Model.ini", "settings.ini", "lasers.ini", "unit.ini"})
    machine.EtcFixture(name);
  HMODULE engine = LoadLibraryA("/Hard Disk/Software/reflect/otdrcore.dll");
  ASSERT_NE(engine, nullptr);
  auto dllInit = reinterpret_cast<DllInitProc>(GetProcAddress(engine, "DllInit"));
  auto service = reinterpret_cast<ServiceProc>(GetProcAddress(engine, "ServiceFunction"));
  ASSERT_NE(service, nullptr);
  boxCalls = 0;
  int32_t p = 21;
  // A marker: if it is still there after the refused call, the guard returned before the service
  // could write its answer.
  const char* text = "unchanged";
  // A real code and one without a service are both stopped by the guard, with one box each. After
  // DllInit the same two calls answer 3 and 0, so the 1 comes from the guard and not from the
  // services.
  EXPECT_EQ(service(702, &p, &text), 1);
  EXPECT_EQ(service(750, nullptr, nullptr), 1);
  EXPECT_EQ(boxCalls, 2);
  EXPECT_EQ(boxText, u"Library has not been initialized. Call DllInit() first.");
  EXPECT_STREQ(text, "unchanged");

  TLenUnit lenUnit;
  dllInit(otdrcore_test::kProgramFolder, nullptr, &lenUnit);
  EXPECT_EQ(service(702, &p, &text), 3);
  EXPECT_STREQ(text, "40");
  EXPECT_EQ(service(750, nullptr, nullptr), 0);
  EXPECT_EQ(boxCalls, 2);
  FreeLibrary(engine);
}

class Services : public EngineWithScript {};

TEST_F(Services, CodesWithoutAServiceDoNothing)
{
  // The module would answer 5 to anything, so an answer of 0 together with an empty call list
  // shows that none of these codes is passed on to it.
  script.service = [](int32_t, void*, void*) { return 5; };
  for (int32_t code : {0, -1, 700, 703, 706, 709, 710, 711, 712, 713, 717, 727, 730, 738, 740, 744, 750, 801}) {
    int32_t in = 1234;
    int32_t out = 4321;
    EXPECT_EQ(Service(code, &in, &out), 0) << code;
    EXPECT_EQ(in, 1234) << code;
    EXPECT_EQ(out, 4321) << code;
  }
  EXPECT_TRUE(script.services.empty());
}

TEST_F(Services, ParameterTextsAndTheirNumbers)
{
  // The answer is the position of the text in its list, counted from 0, or -1 where there is no
  // such position. In "/2.0/5.0/10/40/120" the entry "40" has position 3, which is the answer for
  // parameter 21.
  struct Case {
    int32_t p;
    const char* text;
    int32_t answer;
  } cases[] = {
      {21, "40", 3},                  // the selected range and its index
      {2, "/2.0/5.0/10/40/120", -1},  // the whole list of the active laser
      {20, "SM1550", 1},              // the active laser
      {15, "1", -1},                  // the laser is chosen
      {50, "Unknown parameter", -1},
  };
  for (const Case& c : cases) {
    int32_t p = c.p;
    const char* text = nullptr;
    EXPECT_EQ(Service(702, &p, &text), c.answer) << c.p;
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text) << c.p;
    // The text is the engine's until the next text answer.
    EXPECT_EQ(text, Engine().TextResult.c_str());
  }
}

TEST_F(Services, SettingAParameterByNumber)
{
  const std::string scale = Param(98);
  const std::string range = Param(21);
  // These numbers lie outside the accepted parameters, while 99 is still accepted below. The call
  // answers 0 either way, so only reading the parameters back shows whether something was set.
  for (int32_t p : {0, 100, -5}) {
    int32_t value = 1;
    EXPECT_EQ(Service(705, &p, &value), 0);
  }
  EXPECT_EQ(Param(98), scale);
  EXPECT_EQ(Param(21), range);

  // Parameter 99 is checked through parameter 98, which reads "15" after 99 was set to 5. The
  // number passed is therefore not simply the text shown.
  int32_t p = 99;
  int32_t value = 5;
  EXPECT_EQ(EngineServiceFunction(705, &p, &value), 0);
  EXPECT_EQ(Param(98), "15");
  p = 21;
  // For the range the value is a position in the list: 1 picks the second entry, "5.0".
  value = 1;
  EXPECT_EQ(EngineServiceFunction(705, &p, &value), 0);
  EXPECT_EQ(Param(21), "5.0");
  // Without a value nothing is set.
  EXPECT_EQ(EngineServiceFunction(705, &p, nullptr), 0);
  EXPECT_EQ(Param(21), "5.0");
}

// The steps build on each other: compare without a reference, store one with 704, read it with
// 707, compare with 701. The trace services take the address of a trace pointer, not the trace
// itself.
TEST_F(Services, ReferenceAndComparisonTraces)
{
  TSorData measured;
  measured.GeneralParameters->NW = 1310;
  TSorData* slot = &measured;
  // Without a reference nothing is compared and the trace stays.
  EXPECT_EQ(Service(701, nullptr, &slot), kServiceNoReference);
  EXPECT_TRUE(script.analyses.empty());
  // Starts non-null on purpose, so that the null afterwards proves 707 writes its answer even when
  // no reference is kept.
  TSorData* reference = &measured;
  EXPECT_EQ(Service(707, nullptr, &reference), 0);
  EXPECT_EQ(reference, nullptr);

  EXPECT_EQ(Service(704, nullptr, &slot), 0);
  EXPECT_EQ(Service(707, nullptr, &reference), 0);
  ASSERT_NE(reference, nullptr);
  EXPECT_NE(reference, &measured);
  EXPECT_EQ(reference->GeneralParameters->NW, 1310);
  // The reference is a copy: later changes of the caller's trace stay out.
  measured.GeneralParameters->NW = 1550;
  EXPECT_EQ(reference->GeneralParameters->NW, 1310);

  // The comparison marks its trace; the caller's trace carries the result.
  script.analysis = [](TAutoData& r) { r.trace->GeneralParameters->CMT = "compared"; };
  EXPECT_EQ(Service(701, nullptr, &slot), 0);
  ASSERT_EQ(script.analyses.size(), 1u);
  const service_test::AnalysisCall& call = script.analyses[0];
  EXPECT_EQ(call.code, 2);
  // The analysis gets the stored reference itself as its base, but a separate copy of the caller's
  // trace. That copy has wavelength 1550 while the reference still has 1310, so it was taken at
  // the time of the call.
  EXPECT_EQ(call.base, reference);
  EXPECT_EQ(call.thresholds, nullptr);
  ASSERT_NE(call.trace, nullptr);
  EXPECT_NE(call.trace, &measured);
  EXPECT_EQ(call.trace->GeneralParameters->NW, 1550);
  // The result comes back by content: the caller's own object now holds the comment written into
  // the copy, and the slot still points to that object.
  EXPECT_STREQ(measured.GeneralParameters->CMT.c_str(), "compared");
  EXPECT_EQ(slot, &measured);
  // The reference is not the compared trace.
  EXPECT_STRNE(reference->GeneralParameters->CMT.c_str(), "compared");

  // A null trace is neither kept nor compared.
  TSorData* none = nullptr;
  EXPECT_EQ(Service(704, nullptr, &none), 0);
  EXPECT_EQ(Service(701, nullptr, &none), 0);
  EXPECT_EQ(script.analyses.size(), 1u);
  // Reads through the pointer obtained earlier, so storing a null trace must neither free nor
  // replace the reference.
  EXPECT_EQ(reference->GeneralParameters->NW, 1310);
}

// 714 takes the analysis code from the caller, while 721 uses 1. Both hand over the caller's
// request with its own trace, unlike the comparison, which works on a copy.
TEST_F(Services, AnalysisRequestsOfTheCaller)
{
  TSorData trace;
  TAutoData request;
  request.trace = &trace;
  TAutoData* slot = &request;
  int32_t code = 3;
  EXPECT_EQ(Service(714, &code, &slot), 0);
  EXPECT_EQ(Service(721, nullptr, &slot), 0);
  ASSERT_EQ(script.analyses.size(), 2u);
  EXPECT_EQ(script.analyses[0].code, 3);
  EXPECT_EQ(script.analyses[1].code, 1);
  EXPECT_EQ(script.analyses[0].trace, &trace);
  // The module's failure is not the service's.
  Engine().Modules->AnalysisService = [](uint32_t, uint32_t*, TAutoData*) -> int32_t { return 881; };
  EXPECT_EQ(Service(721, nullptr, &slot), 0);
  // No request: the analysis is not asked.
  TAutoData* none = nullptr;
  Engine().Modules->AnalysisService = service_test::ScriptAnalysis;
  EXPECT_EQ(Service(714, &code, &none), 0);
  EXPECT_EQ(Service(714, nullptr, &slot), 0);
  EXPECT_EQ(script.analyses.size(), 2u);
}

TEST_F(Services, IdentificationAndLaserTexts)
{
  std::strcpy(Engine().TextBuffer, "OR-720+042+SM-1.55+0042");
  const char* text = nullptr;
  EXPECT_EQ(Service(715, nullptr, &text), 0);
  EXPECT_STREQ(text, "OR-720+042+SM-1.55+0042");

  // The index is passed as text, and the table has lasers 0 and 1. So "2" and "-1" are out of
  // range, while text that is no number, or no text at all, counts as 0.
  struct Case {
    int32_t kind;
    const char* index;
    const char* text;
  } cases[] = {
      {78, "1", "1550 nm"},
      {96, "0", "1310 nm"},
      {78, "abc", "1310 nm"},  // an unreadable index reads laser 0
      {78, nullptr, "1310 nm"},
      {78, "2", "Laser Indxex out Of Range"},
      {78, "-1", "Laser Indxex out Of Range"},
      {1, "0", "Unknown parameter"},
  };
  for (const Case& c : cases) {
    int32_t kind = c.kind;
    // One slot serves both ways: it brings in the index text and is then pointed at the answer.
    const char* inout = c.index;
    EXPECT_EQ(Service(739, &kind, &inout), 0);
    ASSERT_NE(inout, nullptr);
    EXPECT_STREQ(inout, c.text) << c.kind << " " << (c.index ? c.index : "null");
  }
}

TEST_F(Services, UnitScaleAndTheUnitOffsetFlag)
{
  // The value is SC times 100 with the fraction cut off towards zero: 1.237 gives 123.7 and then
  // 123, and -0.015 gives -1.5 and then -1, where rounding down would give -2.
  struct Case {
    double sc;
    int32_t value;
  } cases[] = {{1.237, 123}, {0.0, 0}, {-0.015, -1}, {2.0, 200}};
  for (const Case& c : cases) {
    Unit().SC = c.sc;
    int32_t value = 77;
    EXPECT_EQ(EngineServiceFunction(719, &value, nullptr), 0);
    EXPECT_EQ(value, c.value) << c.sc;
  }

  // Stays -1 unless the module is called with code 19 and no output, so the later 1 confirms the
  // code, the missing output and the value passed in.
  int32_t seen = -1;
  script.service = [&seen](int32_t code, void* in, void* out) {
    if (code == 19 && out == nullptr)
      seen = *static_cast<int32_t*>(in);
    return 1;
  };
  // The module answered 1, but the service still answers 0: its result is not handed on.
  EXPECT_EQ(Service(720), 0);
  EXPECT_EQ(ServiceCodes(), std::vector<int32_t>{19});
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(script.services[0].device, kDevice);
  UnbindModule();
  EXPECT_EQ(Service(720), 0);
  EXPECT_EQ(script.services.size(), 1u);
}

// Here the second pointer is an input as well: two doubles, start and end. A flag of 0 switches
// the window off even though the same values are passed again.
TEST_F(Services, ViewWindowOfTheStepwiseMeasurement)
{
  int32_t flag = 1;
  double window[2] = {1.5, 4.25};
  EXPECT_EQ(EngineServiceFunction(722, &flag, window), 0);
  EXPECT_TRUE(Engine().ViewSet);
  EXPECT_EQ(Engine().ViewStart, 1.5);
  EXPECT_EQ(Engine().ViewEnd, 4.25);
  flag = 0;
  EXPECT_EQ(EngineServiceFunction(722, &flag, window), 0);
  EXPECT_FALSE(Engine().ViewSet);
}

TEST_F(Services, TheModuleParameterFileAndTheLaserFile)
{
  // Kept as text to show that mode 1 writes meas.ini but leaves the laser file untouched, whereas
  // mode 0 below writes both.
  const std::string lasers = machine.EtcFile("lasers.ini");
  int32_t mode = 1;
  EXPECT_EQ(EngineServiceFunction(716, &mode, nullptr), 0);
  TIni meas("/Hard Disk/Software/reflect/etc/meas.ini");
  ASSERT_EQ(meas.Load(), 0);
  EXPECT_EQ(meas.GetInt("MEAS", "WL", 0), 1550);
  EXPECT_EQ(meas.GetDouble("MEAS", "Lmax", 0), 40.0);
  EXPECT_EQ(machine.EtcFile("lasers.ini"), lasers);

  // Changes the range first so that mode 0 has something new to write. The laser file stores the
  // list position (IniLm 1), while meas.ini stores the value itself (Lmax 5.0).
  int32_t p = 21;
  int32_t range = 1;
  EngineServiceFunction(705, &p, &range);
  mode = 0;
  EXPECT_EQ(EngineServiceFunction(716, &mode, nullptr), 0);
  TIni written("/Hard Disk/Software/reflect/etc/lasers.ini");
  ASSERT_EQ(written.Load(), 0);
  EXPECT_EQ(written.GetInt("SM1550", "IniLm", -1), 1);
  ASSERT_EQ(meas.Load(), 0);
  EXPECT_EQ(meas.GetDouble("MEAS", "Lmax", 0), 5.0);
}

TEST_F(Services, PresetsStoredAndLoaded)
{
  // The current settings as the preset of a file of the caller.
  const char* path = "/Hard Disk/Software/reflect/etc/mine.ini";
  EXPECT_EQ(Service(724, nullptr, &path), 0);
  TIni preset(path);
  ASSERT_EQ(preset.Load(), 0);
  EXPECT_STREQ(preset.GetString("MAIN", "OMID", ""), "SM/1310/1550");
  EXPECT_STREQ(preset.GetString("MAIN", "LaserName", ""), "XMxxxx");
  // The section is named by LaserName, and IniLm is again a list position: 3 stands for the range
  // "40" in use when the preset was stored.
  EXPECT_EQ(preset.GetInt("XMxxxx", "IniLm", -1), 3);

  // Moves the range away from the stored one; otherwise loading the preset would change nothing
  // visible.
  int32_t p = 21;
  int32_t range = 0;
  EngineServiceFunction(705, &p, &range);
  ASSERT_EQ(Param(21), "2.0");
  // 725 answers 1 when the preset was loaded and 0 when the file cannot be read or no path is
  // given.
  EXPECT_EQ(Service(725, nullptr, &path), 1);
  EXPECT_EQ(Param(21), "40");

  // A file that cannot be read changes nothing.
  EngineServiceFunction(705, &p, &range);
  const char* missing = "/Hard Disk/Software/reflect/etc/none.ini";
  EXPECT_EQ(Service(725, nullptr, &missing), 0);
  EXPECT_EQ(Param(21), "2.0");
  const char* none = nullptr;
  EXPECT_EQ(Service(725, nullptr, &none), 0);
  EXPECT_EQ(Service(724, nullptr, &none), 0);

  // The model's preset file.
  machine.EtcText("presets.ini", "[XMxxxx]\nIniLm=1\n");
  EXPECT_EQ(Service(718), 0);
  EXPECT_EQ(Param(21), "5.0");
}

// Each code is translated to a module code, and both pointers go through unchanged. For 726 the
// module sees 15, writes 150 through the caller's own pointer, and its answer 115 is returned.
TEST_F(Services, ForwardedCodesReachTheModuleAsTheyAre)
{
  script.service = [](int32_t code, void* in, void*) {
    *static_cast<int32_t*>(in) = code * 10;
    return code + 100;
  };
  struct Case {
    int32_t code;
    int32_t moduleCode;
  } cases[] = {{726, 15}, {741, 24}, {742, 17}, {745, 27}, {746, 28}, {747, 30}, {748, 3}};
  for (const Case& c : cases) {
    // Cleared in every round, so that a size of 1 counts this call alone.
    script.services.clear();
    int32_t in = -1;
    int32_t out = 0;
    EXPECT_EQ(Service(c.code, &in, &out), c.moduleCode + 100) << c.code;
    ASSERT_EQ(script.services.size(), 1u) << c.code;
    EXPECT_EQ(script.services[0].code, c.moduleCode);
    EXPECT_EQ(script.services[0].device, kDevice);
    EXPECT_EQ(script.services[0].in, &in);
    EXPECT_EQ(script.services[0].out, &out);
    EXPECT_EQ(in, c.moduleCode * 10);
  }
  // Without the module's service entry: 0.
  UnbindModule();
  for (const Case& c : cases) {
    int32_t in = -1;
    EXPECT_EQ(Service(c.code, &in, nullptr), 0) << c.code;
    EXPECT_EQ(in, -1);
  }
}

// The array holds two words per source, wavelength and then PLC, so source i is at 2*i and 2*i+1.
// The engine allocates it, and the caller must release it with delete[].
TEST_F(Services, LightSourcesInTableOrder)
{
  // The fixture's two lasers are light sources too.
  int32_t count = -1;
  uint16_t* pairs = nullptr;
  EXPECT_EQ(EngineServiceFunction(743, &count, &pairs), 1);
  ASSERT_EQ(count, 2);
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs[0], 1310);
  EXPECT_EQ(pairs[2], 1550);
  EXPECT_EQ(pairs[1], Unit().Sources[0].PLC);
  EXPECT_EQ(pairs[3], Unit().Sources[1].PLC);
  delete[] pairs;

  // The list and its count are separate fields and have to be changed together.
  Unit().Sources.clear();
  Unit().SourceCount = 0;
  count = -1;
  pairs = nullptr;
  EXPECT_EQ(EngineServiceFunction(743, &count, &pairs), 1);
  EXPECT_EQ(count, 0);
  // Even with no sources an array is handed out, so the caller has to release it in this case too.
  EXPECT_NE(pairs, nullptr);
  delete[] pairs;
}

// The module's length detection and its description with the laser's two
// result words.
class LengthDetection : public EngineWithScript {
protected:
  void SetUp() override
  {
    EngineWithScript::SetUp();
    // Laser 1 is the active one, and laser 0 gets a different value so that reading the wrong
    // entry would show. -81.25 and 0.375 are exact in binary, which allows comparing floats for
    // equality.
    moduleUnit.SetLaserCount(2);
    moduleUnit.ActiveLaser = 1;
    moduleUnit.Laser(1)->MeasuredBackscatter = -81.25f;
    moduleUnit.Laser(1)->MeasuredStartLoss = 0.375f;
    moduleUnit.Laser(0)->MeasuredBackscatter = 1.0f;
    // The script reads the members at the time of the call, so a test can change detection,
    // detected or provide after SetUp. Code 30 plays the detection, and code 3 hands out the
    // address of moduleUnit, which the fixture keeps alive.
    script.service = [this](int32_t code, void* in, void* out) -> int32_t {
      if (code == 30) {
        *static_cast<int32_t*>(in) = detected;
        return detection;
      }
      if (code == 3) {
        *static_cast<TUnitOTDR**>(out) = provide ? &moduleUnit : nullptr;
        return 1;
      }
      return 0;
    };
  }
  // The service expects the address of a pointer to the words, which is why the parameter's own
  // address is passed.
  int32_t Run(int32_t& in, uint32_t* words) { return EngineServiceFunction(749, &in, &words); }

  TUnitOTDR moduleUnit;
  int32_t detection = 1;
  int32_t detected = 1234;
  bool provide = true;
};

TEST_F(LengthDetection, CopiesTheActiveLasersWordsBitForBit)
{
  uint32_t words[2] = {0, 0};
  int32_t in = 7;
  EXPECT_EQ(Run(in, words), 1);
  // Detection must come first; the description is asked for only afterwards.
  EXPECT_EQ(ServiceCodes(), (std::vector<int32_t>{30, 3}));
  EXPECT_EQ(in, 1234);
  float backscatter = 0.0f;
  float startLoss = 0.0f;
  // The words carry the raw bits of the floats. Copying the bytes restores the value, whereas
  // converting the integer would give a different number.
  std::memcpy(&backscatter, &words[0], 4);
  std::memcpy(&startLoss, &words[1], 4);
  EXPECT_EQ(backscatter, -81.25f);
  EXPECT_EQ(startLoss, 0.375f);
}

TEST_F(LengthDetection, AnswersZeroWhenThereIsNothingToCopy)
{
  // Each case stops at another point. A detection answer other than 1, or a detected value of 0,
  // ends the service before code 3 is sent; a missing description ends it afterwards. In all three
  // the caller's words keep 11 and 22.
  struct Case {
    const char* what;
    int32_t detection;
    int32_t detected;
    bool provide;
    std::vector<int32_t> codes;
  } cases[] = {
      {"detection answers 2", 2, 1234, true, {30}},
      {"nothing detected", 1, 0, true, {30}},
      {"no description", 1, 1234, false, {30, 3}},
  };
  for (const Case& c : cases) {
    script.services.clear();
    detection = c.detection;
    detected = c.detected;
    provide = c.provide;
    uint32_t words[2] = {11, 22};
    int32_t in = 7;
    EXPECT_EQ(Run(in, words), 0) << c.what;
    EXPECT_EQ(ServiceCodes(), c.codes) << c.what;
    EXPECT_EQ(words[0], 11u) << c.what;
    EXPECT_EQ(words[1], 22u) << c.what;
  }
  // An active laser outside the module's table.
  script.services.clear();
  detection = 1;
  detected = 1234;
  provide = true;
  // The module's table has only two lasers, so index 5 must be refused before it is used for
  // access.
  moduleUnit.ActiveLaser = 5;
  uint32_t words[2] = {11, 22};
  int32_t in = 7;
  EXPECT_EQ(Run(in, words), 0);
  EXPECT_EQ(words[0], 11u);
  UnbindModule();
  EXPECT_EQ(Run(in, words), 0);
}

// Settings from a measured trace.
class TraceSettings : public EngineWithScript {
protected:
  // A 10 km trace of the 1550 nm laser: 100 ns pulse, 16 averages.
  void MakeTrace(TSorData& t)
  {
    t.GeneralParameters->NW = 1550;
    TSorBlockFixedParameters& f = *t.FixedParameters;
    // The index is stored times 100000, so this is 1.46820. With the AR below, 489737 times 100 ps
    // is about 48.97 µs, and light at that index covers about 10 km in that time.
    f.GI = 146820;
    f.AR = 489737;  // 10 km one way, 100 ps
    f.AO = 0;
    f.PWU = {100};
    f.DS = {102067};
    f.NPPW = {4800};
    f.TPW = 1;
    // With NASF at 1, this count appears unchanged as "16" in parameter 26.
    f.NAV = 16;
    f.BC = 800;
    t.ZRVParameters->NASF = 1;
    t.ZRVParameters->Flags = 0;
  }
};

// The trace's range, pulse width and averages must arrive in parameters 21, 25 and 26.
TEST_F(TraceSettings, AreTakenFromAReadableTrace)
{
  TSorData trace;
  MakeTrace(trace);
  TSorData* slot = &trace;
  EXPECT_EQ(Service(708, nullptr, &slot), 0);
  EXPECT_EQ(Param(21), "10");
  EXPECT_EQ(Param(25), "100");
  EXPECT_EQ(Param(26), "16");
}

// Laser 0 and the shortest range are set first because they differ from the trace's 1550 nm and 10
// km. A refusal that came after a partial change would then show in the values compared.
TEST_F(TraceSettings, ATraceWithoutItsAveragingDivisorIsRefusedBeforeAnyChange)
{
  // Another laser and range in use first.
  int32_t p = 20;
  int32_t laser = 0;
  EngineServiceFunction(705, &p, &laser);
  p = 21;
  int32_t range = 0;
  EngineServiceFunction(705, &p, &range);
  const std::string before[] = {Param(20), Param(21), Param(25), Param(26)};
  const int16_t active = Unit().ActiveLaser;

  TSorData trace;
  MakeTrace(trace);
  trace.ZRVParameters->NASF = 0;
  TSorData* slot = &trace;
  EXPECT_EQ(Service(708, nullptr, &slot), kServiceTraceUnreadable);
  const std::string after[] = {Param(20), Param(21), Param(25), Param(26)};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(Unit().ActiveLaser, active);

  // A divisor is not needed when the trace records its count, or when it
  // was averaged by time.
  trace.AveragingOverride = 1;
  // Differs from the trace's own 16, so "64" shows which count was taken, although NASF is still
  // 0.
  trace.OverrideAverages = 64;
  EXPECT_EQ(Service(708, nullptr, &slot), 0);
  EXPECT_EQ(Param(26), "64");
}

TEST_F(TraceSettings, OtherRefusals)
{
  TSorData trace;
  MakeTrace(trace);
  TSorData* slot = &trace;
  // With this flag set the answer is 880, even though the averaging divisor is 0 as well.
  trace.ZRVParameters->Flags = 0x0001;
  trace.ZRVParameters->NASF = 0;
  EXPECT_EQ(Service(708, nullptr, &slot), 880);
  trace.ZRVParameters->Flags = 0;
  // No laser of the engine has 850 nm. NASF is still 0 from above, so the wavelength is judged
  // before the divisor.
  trace.GeneralParameters->NW = 850;
  EXPECT_EQ(Service(708, nullptr, &slot), 879);
  TSorData* none = nullptr;
  // A slot holding null and a missing slot are refused alike.
  EXPECT_EQ(Service(708, nullptr, &none), kServiceTraceUnreadable);
  EXPECT_EQ(Service(708, nullptr, nullptr), kServiceTraceUnreadable);
}

}  // namespace
