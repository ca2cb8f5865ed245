// The property catalogue: labels, units, codes, schema keys.
#include <gtest/gtest.h>

#include <thread>

#include "common/sor/propschema.h"
#include "common/sor/sorproperties.h"
#include "common/util/KivraAssert.h"

using namespace Quendor::Sor;

namespace {
// Texts of the preconditions that failed while recordAssertion was the handler, in order of
// failure. The tests share the vector, so one that reads it must clear it first.
std::vector<std::string> s_assertions;
// AssertionHandler is a bare function pointer and cannot carry state, so the record has to go into
// a variable at namespace level.
void recordAssertion(const char* expression, const char*) { s_assertions.push_back(expression); }
}  // namespace

TEST(KivraSorCatalogue, LabelsAndUnits)
{
  // Rows with a unit expect the name, a comma and the unit; rows without one expect the bare name,
  // with no trailing comma.
  const std::tuple<int32_t, const char*, const char*> cases[] = {
      {0, "File type", "File type"},
      {1, "File size", "File size, KB"},
      {3, "Cable ID", "Cable ID"},
      {14, "OTDR mainframe ID", "OTDR mainframe ID"},
      {22, "Refractive index", "Refractive index"},
      {26, "Resolution", "Resolution, m"},
      {27, "Pulse width", "Pulse width, ns"},
      {29, "Averaging time", "Averaging time, s"},
      {30, "Number of averages", "Number of averages"},
      {34, "End-of-fiber threshold", "End-of-fiber threshold, dB"},
      {40, "End section attenuation coefficient", "End section attenuation coefficient, dB/km"},
      {42, "End loss", "End loss, dB"},
  };
  for (const auto& [prop, name, withUnit] : cases) {
    EXPECT_EQ(getPropertyName(prop), name);
    EXPECT_EQ(getPropertyNameWithUnit(prop), withUnit);
  }
  EXPECT_EQ(getPropertyNameWithUnitW(27), u"Pulse width, ns");
  EXPECT_EQ(getPropertyDescription(24),
            "The length of any optical fiber between the OTDR's optical port to the first fiber trace data, in "
            "kilometers");
  // An index outside the catalogue (43 or -1) gives the same empty unit as a property that has
  // none, so callers cannot tell the two apart by the unit.
  for (int32_t prop : {0, 2, 22, 30, 43, -1})
    EXPECT_EQ(getPropertyUnit(prop), "") << prop;
  // The position in the array is the property index; the rows start at 0, 11, 22 and 33, so "ns"
  // in the third row is index 27. An entry left off the end would be an empty string and read as
  // "no unit".
  const std::string units[kSorPropertyCount] = {"",   "KB", "",   "",   "",   "",   "",   "",      "",   "",   "",
                                                "",   "",   "",   "",   "",   "",   "",   "",      "",   "nm", "nm",
                                                "",   "km", "km", "km", "m",  "ns", "dB", "s",     "",   "dB", "dB",
                                                "dB", "dB", "km", "dB", "dB", "dB", "dB", "dB/km", "dB", "dB"};
  for (int32_t prop = 0; prop < kSorPropertyCount; ++prop)
    EXPECT_EQ(getPropertyUnit(prop), units[prop]) << prop;
}

TEST(KivraSorCatalogue, OutOfRangeIndexAndPid)
{
  s_assertions.clear();
  // The handler is process-wide, so the previous one is kept and put back below. The checks in
  // between use EXPECT, which goes on after a failure; an ASSERT would return early and leave
  // recordAssertion installed.
  const auto previous = Quendor::setAssertionHandler(recordAssertion);
  // The last index is 42, so 43 is the first one past the end.
  EXPECT_EQ(getPropertyName(43), "");
  EXPECT_EQ(getPropertyNameWithUnit(43), "");
  EXPECT_EQ(getPropertyDescription(-1), "");
  // 111 follows 110, the last pid of its group, just as 508 below follows 507.
  EXPECT_EQ(getPropertyKind(111), 0);
  EXPECT_EQ(getPropertyByPid(99), 0);
  EXPECT_EQ(getCanonicalName(508), "");
  Quendor::setAssertionHandler(previous);
  // One entry for each of the six calls, in call order. The first two match because the lookup
  // with unit fails on the same name check. KIVRA_ASSERT records the condition's source text, so
  // renaming a map or rewording a condition changes these strings.
  EXPECT_EQ(s_assertions, (std::vector<std::string>{"s_PropertyNames.find(prop) != s_PropertyNames.end()",
                                                    "s_PropertyNames.find(prop) != s_PropertyNames.end()",
                                                    "s_PropertyDescriptions.find(prop) != s_PropertyDescriptions.end()",
                                                    "false", "false", "false"}));
}

TEST(KivraSorCatalogue, CodeLists)
{
  EXPECT_EQ(getConditionNames(), (std::vector<std::string>{"as-built", "as-repaired", "other"}));
  EXPECT_EQ(getTraceTypeNames(),
            (std::vector<std::string>{"standard trace", "reverse trace", "difference trace", "reference"}));
  // Codes match exactly, case included: "bc" is not "BC" and falls back to "other", as the
  // unlisted "CC" does.
  const std::pair<const char*, const char*> conditions[] = {
      {"BC", "as-built"}, {"RC", "as-repaired"}, {"OT", "other"}, {"CC", "other"}, {"bc", "other"}};
  for (const auto& [code, name] : conditions)
    EXPECT_EQ(getConditionName(code), name) << code;
  // The reverse lookup is just as strict: without its hyphen the name is unknown and yields the
  // fallback "OT".
  EXPECT_EQ(getConditionCode("as built"), "OT");
  EXPECT_EQ(getConditionCode("as-repaired"), "RC");
  EXPECT_EQ(getTraceTypeName("XX"), "standard trace");
  EXPECT_EQ(getTraceTypeName("DT"), "difference trace");
  // The capital letter makes the name unknown, and the fallback for trace types is "ST", the
  // standard trace.
  EXPECT_EQ(getTraceTypeCode("Reference"), "ST");
  EXPECT_EQ(getTraceTypeCode("reference"), "RF");
}

TEST(KivraSorCatalogue, Schema)
{
  // Pid, canonical name, kind and property index. Pids jump between groups while indexes run on:
  // 110 is index 12 and 201 is index 14, which leaves 13 for pid 200.
  const std::tuple<uint32_t, const char*, int32_t, int32_t> cases[] = {
      {100, "Quendor.Kivra.GeneralDateTime", DateTime, 2},
      {103, "Quendor.Kivra.GeneralFiberType", FiberType, 5},
      {106, "Quendor.Kivra.GeneralCondition", Code, 8},
      {107, "Quendor.Kivra.GeneralTraceType", Code, 9},
      {110, "Quendor.Kivra.GeneralComment", Text, 12},
      {201, "Quendor.Kivra.SupplierOtrdMainframeId", Text, 14},
      {202, "Quendor.Kivra.SupplierOtrdMainframeSn", Text, 15},
      {310, "Quendor.Kivra.MeasurementNumberOfAverages", Number, 30},
      {403, "Quendor.Kivra.AnalysisEndOfFiberThreshold", Number, 34},
      {507, "Quendor.Kivra.CalculatedEndLoss", Number, 42},
  };
  for (const auto& [pid, name, kind, prop] : cases) {
    EXPECT_EQ(getCanonicalName(pid), name);
    EXPECT_EQ(getPropertyKind(pid), kind) << pid;
    EXPECT_EQ(getPropertyByPid(pid), prop) << pid;
  }
  // Every index from 2 on has exactly one pid, in index order.
  const auto previous = Quendor::setAssertionHandler(recordAssertion);
  // Indexes 0 and 1, file type and file size, have no pid in this sequence, so the count starts at
  // 2.
  int32_t expected = 2;
  for (uint32_t group : {100u, 200u, 300u, 400u, 500u})
    for (uint32_t pid = group; pid < group + 20; ++pid) {
      // The first unused pid ends its group. Looking it up fails a precondition, which the handler
      // set above keeps off stderr. A gap inside a group would hide the pids behind it, and the
      // total below would fall short.
      if (getCanonicalName(pid).empty())
        break;
      EXPECT_EQ(getPropertyByPid(pid), expected++) << pid;
    }
  Quendor::setAssertionHandler(previous);
  // One step per pid from 2 up to 43 means that 41 pids were visited.
  EXPECT_EQ(expected, kSorPropertyCount);
  EXPECT_STREQ(SorPropertyFormatId, "{0F4D0058-C333-494D-BF61-001E6CF7177C}");
}

TEST(KivraSorCatalogue, FiberTypeItuNames)
{
  // 654 is expected to give "G651", the same result as the unknown code 0.
  const std::pair<uint16_t, const char*> cases[] = {{651, "G651"}, {652, "G652"}, {653, "G653"},
                                                    {654, "G651"}, {655, "G655"}, {0, "G651"}};
  for (const auto& [code, name] : cases)
    EXPECT_EQ(getFiberTypeItuName(code), name) << code;
}

TEST(KivraSorCatalogue, ConcurrentFirstUse)
{
  // Sized before any thread starts and never resized, so each thread can write its own element
  // without a lock.
  std::vector<std::string> names(8);
  std::vector<std::thread> threads;
  // The index is captured by value, because the loop changes it while the threads run.
  for (size_t i = 0; i < names.size(); ++i)
    threads.emplace_back([&names, i] { names[i] = getPropertyName(static_cast<int32_t>(i)) + getCanonicalName(100); });
  // Joining makes the written names visible here, and destroying a thread that is still joinable
  // would end the program.
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(names[3], "Cable IDQuendor.Kivra.GeneralDateTime");
}
