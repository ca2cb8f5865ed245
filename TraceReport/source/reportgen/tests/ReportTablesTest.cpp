// The report tables as text: value formatters, measurement parameters,
// trace information, plot information, events and the events summary.
#include <gtest/gtest.h>

#include <cmath>

#include "ReportTestTraces.h"
#include "sor/TLenUnit.h"
#include "tracereport/BriefEventsTableModel.h"
#include "tracereport/EventsSummaryTable.h"
#include "tracereport/EventsTableModel.h"
#include "tracereport/IntroInfoTable.h"
#include "tracereport/MeasurementParamsTableUtils.h"
#include "tracereport/PlotInfoTable.h"
#include "tracereport/ResourcesLoader.h"
#include "tracereport/TraceInfoTable.h"
#include "tracereport/VerticalMeasurementParamsTable.h"

using namespace treport;
using reporttest::AddEvent;
using reporttest::SyntheticTrace;

namespace {

// Reduces a row to its texts, so that it can be compared with a plain list of strings. Borders,
// alignment and wrapping are lost here, and the tests read those from the cells themselves.
std::vector<std::string> RowTexts(const rengine::TableRow& row)
{
  std::vector<std::string> texts;
  for (const rengine::TableCell& c : row) {
    texts.push_back(c.text);
  }
  return texts;
}

// Covers the body only; tests that care about the header ask the model for it separately.
std::vector<std::vector<std::string>> Rows(const rengine::TableModel& model)
{
  std::vector<std::vector<std::string>> rows;
  for (unsigned i = 0; i < model.GetBodyRowsCount(); ++i) {
    rows.push_back(RowTexts(model.GetBodyRow(i)));
  }
  return rows;
}

// Gives a test a caption loader and units of its own. gtest builds the fixture anew for each test,
// so switching the units to miles in one does not reach the others.
class Captions : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(captions.LoadResourceDll((std::string("Z:") + CAPTIONS_EN).c_str())); }
  ResourcesLoader captions;
  TLenUnit units;
};

TEST(MeasurementTexts, GeneralNotationAndFixedThresholds)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  TLenUnit units;
  // GI is in units of 0.00001. 146800 is 1.46800 and loses its trailing zeros, while 146825 is
  // 1.46825 and is rounded to five significant digits.
  const struct {
    int32_t gi;
    const char* text;
  } gi[] = {{146800, "1.468"}, {146825, "1.4683"}};
  for (const auto& c : gi) {
    trace->FixedParameters->GI = c.gi;
    EXPECT_EQ(GroupIndexText(*trace, units), c.text);
  }
  // BC is in tenths of a dB with the sign left out: 810 and 812 stand for -81.0 and -81.2, and
  // both become -81 at two significant digits.
  for (int16_t bc : {810, 812}) {
    trace->FixedParameters->BC = bc;
    EXPECT_EQ(BackscatterCoefficientText(*trace, units), "-81 dB");
  }
  // The second argument counts significant digits, not decimals. As with %g in printf, 128 does
  // not fit in two digits and turns to the exponent form.
  EXPECT_EQ(GeneralText(128, 2), "1.3e+02");
  EXPECT_EQ(GeneralText(0.255 * 1000 / 1000, 2), "0.26");
  // Thresholds are stored in thousandths and shown with three decimals. RT is stored positive and
  // shown negative, so 40000 reads -40.000 dB.
  trace->FixedParameters->LT = 200;
  trace->FixedParameters->RT = 40000;
  trace->FixedParameters->ET = 3000;
  EXPECT_EQ(LossThresholdText(*trace, units), "0.200 dB");
  EXPECT_EQ(ReflectanceThresholdText(*trace, units), "-40.000 dB");
  EXPECT_EQ(EndThresholdText(*trace, units), "3.000 dB");
  // A threshold of zero is shown without a sign.
  trace->FixedParameters->RT = 0;
  EXPECT_EQ(ReflectanceThresholdText(*trace, units), "0.000 dB");
  trace->KeyEvents->ORL = 32500;
  // OrlText returns the bare number, unlike the threshold texts, which bring their unit.
  EXPECT_EQ(OrlText(*trace, units), "32.500");
}

TEST(MeasurementTexts, AveragingByTimeFastOrCountAndNoDivisionByZeroNasf)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  TLenUnit units;
  // AT is in tenths of a second. With flag 0x8000, 1800 is 180 s, shown as minutes and unpadded
  // seconds "3:0", and 905 is 90.5 s, shown as "1:30" with the half second dropped. With flag
  // 0x0001, 5 is shown as plain seconds, "0.5". With neither flag the text is NAV / NASF, 4096 /
  // 16 = 256.
  const struct {
    uint16_t flags;
    uint16_t at;
    int32_t nav;
    uint16_t nasf;
    const char* text;
    bool byTime;
  } cases[] = {
      {0x8000, 1800, 0, 1, "3:0", true},   {0x8000, 905, 0, 1, "1:30", true}, {0x0001, 5, 0, 1, "0.5", true},
      {0x0000, 0, 4096, 16, "256", false}, {0x0000, 0, 4096, 0, "-", false},  // NASF 0: the number is not defined
  };
  // One trace serves all the cases, so each case sets all four fields and nothing carries over
  // from the case before.
  for (const auto& c : cases) {
    trace->ZRVParameters->Flags = c.flags;
    trace->FixedParameters->AT = c.at;
    trace->FixedParameters->NAV = c.nav;
    trace->ZRVParameters->NASF = c.nasf;
    EXPECT_EQ(AveragingText(*trace, units), c.text);
    EXPECT_EQ(IsAveragingByTime(*trace), c.byTime);
  }
}

TEST(MeasurementTexts, DistancesInTheUnitsDecimals)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  TLenUnit units;
  // Both offsets are cleared first so that earlier values do not shift the conversion. AO is then
  // set to the time that 1 km takes, which gives the start distance something other than zero to
  // show.
  trace->FixedParameters->AO = 0;
  trace->FixedParameters->FPO = 0;
  const double t = trace->DistanceToTime(1.0);
  trace->FixedParameters->AO = static_cast<int32_t>(std::lround(t - trace->DistanceToTime(0.0)));
  const std::string km = StartDistanceText(*trace, units);
  EXPECT_EQ(km.substr(km.size() - 3), " km");
  // Checks the form and not the value: the point and five decimals must end where " km" begins. In
  // "1.00000 km" the point is at 1 and the length is 10, so 1 + 6 = 10 - 3. Miles have four
  // decimals, hence the 5 below.
  EXPECT_EQ(km.find('.') + 6, km.size() - 3) << km;  // five decimals
  units.SetType(TLenUnit::Mile);
  const std::string mi = StartDistanceText(*trace, units);
  EXPECT_EQ(mi.find('.') + 5, mi.size() - 3) << mi;
}

TEST_F(Captions, VerticalTableLeavesOutAnAbsentMakerPosition)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  // -1 in Reserved219 marks the position as absent and its row is left out, giving 14 rows;
  // another value such as 1000 gives 15.
  trace->ZRVParameters->Reserved219 = -1;
  EXPECT_EQ(VerticalMeasurementParamsTable(*trace, units, captions).Model().GetBodyRowsCount(), 14u);
  trace->ZRVParameters->Reserved219 = 1000;
  const VerticalMeasurementParamsTable table(*trace, units, captions);
  // Fatal on purpose: rows[14] below exists only in the table of 15 rows.
  ASSERT_EQ(table.Model().GetBodyRowsCount(), 15u);
  const auto rows = Rows(table.Model());
  EXPECT_EQ(rows[0][0], "Group index:");
  EXPECT_EQ(rows[3][0], "Position:");
  EXPECT_EQ(rows[9][1], " ");
  EXPECT_EQ(rows[10][0], "   Loss threshold:");
  EXPECT_EQ(rows[14][0], "ORL: ");
  for (const auto& row : rows) {
    EXPECT_EQ(table.Model().GetBodyRow(0)[0].borders, 0u);
    EXPECT_EQ(row.size(), 2u);
  }
}

// Codes are matched without regard to case but at full length: "bc" is found and "BC " with its
// trailing blank is not. An unknown build condition or trace type gives an empty text, while an
// unknown fibre type gives "-".
TEST_F(Captions, TraceInformationCodesInWords)
{
  EXPECT_EQ(BuildConditionText("bc", captions), "as built");
  EXPECT_EQ(BuildConditionText("BC ", captions), "");
  EXPECT_EQ(BuildConditionText("CC", captions), "");
  EXPECT_EQ(BuildConditionText("rc", captions), "as repaired");
  EXPECT_EQ(TraceTypeText("rf"), "reference");
  EXPECT_EQ(TraceTypeText(""), "");
  EXPECT_EQ(TraceTypeText("XX"), "");
  EXPECT_EQ(FibreTypeText(652, captions), "[G.652] Standard SM fibre");
  EXPECT_EQ(FibreTypeText(651, captions), "[G.651] MM fibre");
  EXPECT_EQ(FibreTypeText(654, captions), "-");
  auto trace = SyntheticTrace("short-1550-noisy");
  const TraceInfoTable table(*trace, units, captions);
  ASSERT_EQ(table.Model().GetBodyRowsCount(), 9u);
  EXPECT_EQ(table.Model().GetBodyRow(0)[0].text, "CID:");
  EXPECT_EQ(table.Model().GetBodyRow(0)[1].alignment.horizontal, 2);
}

// The build condition follows the captions it is given: a report in a second
// language after a first gets the second one's words.
TEST(TraceInformation, BuildConditionFollowsTheCaptionsLanguage)
{
  // Russian comes first and again last, so words kept from an earlier loader would show up both on
  // the change to English and on the way back.
  const struct {
    const char* library;
    const char* built;
    const char* repaired;
    const char* other;
  } languages[] = {
      {CAPTIONS_RU, "при прокладке", "при ремонте", "другое"},
      {CAPTIONS_EN, "as built", "as repaired", "other"},
      {CAPTIONS_RU, "при прокладке", "при ремонте", "другое"},
  };
  for (const auto& l : languages) {
    ResourcesLoader captions;
    ASSERT_TRUE(captions.LoadResourceDll((std::string("Z:") + l.library).c_str()));
    EXPECT_EQ(BuildConditionText("BC", captions), l.built) << l.library;
    EXPECT_EQ(BuildConditionText("rc", captions), l.repaired) << l.library;
    EXPECT_EQ(BuildConditionText("OT", captions), l.other) << l.library;
  }
}

TEST(IntroTable, SerialFibreKindAndDate)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  TLenUnit units;
  trace->SupplierParameters->OMSN = "M77";
  // The OTDR text is trimmed and keeps its leading zero, so "  0123 " gives "0123". "A12", which
  // is not a number, and "0" are passed over, and the serial then comes from OMSN.
  const struct {
    const char* otdr;
    const char* serial;
  } cases[] = {{"  0123 ", "0123"}, {"A12", "M77"}, {"0", "M77"}};
  for (const auto& c : cases) {
    trace->SupplierParameters->OTDR = c.otdr;
    EXPECT_EQ(InstrumentSerial(*trace), c.serial);
  }
  // Fibre type 651 gives the prefix MM, and type 0 further down gives SM. NW follows the dash as
  // it is, so a wavelength of 0 still prints as "SM-0".
  trace->GeneralParameters->FT = 651;
  trace->GeneralParameters->NW = 1300;
  const IntroInfoTable table(*trace, units);
  ASSERT_EQ(table.Model().GetBodyRowsCount(), 3u);
  EXPECT_EQ(table.Model().GetBodyRow(2)[0].text, "MM-1300");
  trace->GeneralParameters->FT = 0;
  trace->GeneralParameters->NW = 0;
  EXPECT_EQ(IntroInfoTable(*trace, units).Model().GetBodyRow(2)[0].text, "SM-0");
}

TEST(PlotInformation, ExtentAndDivisions)
{
  TLenUnit units;
  // In order: the X range, the Y range, then the X and Y step per division. Distances are printed
  // with five decimals and levels with three.
  const double metrics[6] = {0, 50, -40, 10, 5, 5};
  const PlotInfoTable table(metrics, units);
  EXPECT_EQ(table.Model().GetBodyRow(0)[0].text, "X: [0.00000, 50.00000] km; 5.00000 km/div");
  EXPECT_EQ(table.Model().GetBodyRow(1)[0].text, "Y: [-40.000, 10.000] dB; 5.000 dB/div");
}

// Launch at 0, splice at 1.2 km, end at 5 km; 0.35 dB/km lead-in.
std::unique_ptr<TSorData> ThreeEvents()
{
  auto trace = SyntheticTrace("short-1550-noisy");
  // The end event's own loss is 0.900 dB, but the tables give it as the bound ">3.000", which is
  // this threshold in dB.
  trace->FixedParameters->ET = 3000;
  AddEvent(*trace, 0.0, "1F9999", 500, -45000, 0);
  AddEvent(*trace, 1.2, "0F9999", 120, 0, 350);
  AddEvent(*trace, 5.0, "1E9999", 900, -14000, 350);
  return trace;
}

TEST_F(Captions, FullEventsTableLossesAndSections)
{
  auto trace = ThreeEvents();
  const EventsTableModel model(*trace, units, captions);
  // Units are put into the headings, so the cells below hold bare numbers.
  EXPECT_EQ(RowTexts(model.GetHeaderRow()),
            (std::vector<std::string>{"#", "", "Distance, km", "Loss, dB", "Reflectance, dB", "Atten. coef., dB/km",
                                      "Cumulative loss, dB"}));
  const auto rows = Rows(model);
  ASSERT_EQ(rows.size(), 3u);
  // Groups are numbered from 0, and the first character of the event code decides the mark:
  // "1F9999" gives R and "0F9999" gives S.
  EXPECT_EQ(rows[0][0], "0");
  EXPECT_EQ(rows[0][1], "R");
  EXPECT_EQ(rows[0][3], "");  // loss of the first group
  EXPECT_EQ(rows[0][4], "-45.000");
  EXPECT_EQ(rows[0][5], "");  // no section before the first group
  EXPECT_EQ(rows[0][6], "");  // its own section has no length
  EXPECT_EQ(rows[1][1], "S");
  EXPECT_EQ(rows[1][3], "0.120");
  EXPECT_EQ(rows[1][4], "");        // non-reflective
  EXPECT_EQ(rows[1][5], "*0.350");  // above the 0.300 dB/km threshold
  // The first section loses 1.2 km x 0.350 = 0.420 dB, and the splice's 0.120 makes 0.540. The
  // launch loss of 0.500 is not counted. The second section adds 3.8 km x 0.350 = 1.330, which
  // gives the 1.870 on the last row.
  EXPECT_EQ(rows[1][6], "0.540");
  EXPECT_EQ(rows[2][3], ">3.000");
  EXPECT_EQ(rows[2][6], "1.870");  // two sections and the splice, not the end
  // The value depends on the place in the table: the last row has borders the rows before it lack,
  // so the model has to know which row is last.
  EXPECT_EQ(model.GetBodyRow(2)[0].borders, 2u);
  EXPECT_EQ(model.GetBodyRow(1)[0].borders, 0u);
  EXPECT_EQ(model.GetHeaderRow()[0].borders, 10u);
}

TEST_F(Captions, FurtherEventsAndMiles)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  AddEvent(*trace, 0.0, "1F9999", 500);
  // The extent of 0.1 km reaches to 1.3 km, so the event at 1.25 km joins this group and gets no
  // number of its own.
  AddEvent(*trace, 1.2, "0F9999", 120, 0, 350, 0.1);
  AddEvent(*trace, 1.25, "1F9999", 80, -50000, 350);  // within the splice's extent
  AddEvent(*trace, 5.0, "1E9999", 900, 0, 350);
  units.SetType(TLenUnit::Mile);
  const EventsTableModel model(*trace, units, captions);
  const auto rows = Rows(model);
  ASSERT_EQ(rows.size(), 4u);
  // A further event keeps its mark, distance and reflectance; number, loss, coefficient and
  // cumulative loss become "*". The distance cell is compared with itself, so this line checks the
  // other six.
  EXPECT_EQ(rows[2], (std::vector<std::string>{"*", "R", rows[2][2], "*", "-50.000", "*", "*"}));
  // 0.350 dB/km x 1.609344 km per mile = 0.563 dB/mi, and the star for exceeding the threshold
  // stays.
  EXPECT_EQ(rows[1][5], "*0.563");
  EXPECT_EQ(model.GetHeaderRow()[5].text, "Atten. coef., dB/mi");
}

TEST_F(Captions, SaturatedReflectancesReadAsBoundsInBothTables)
{
  // A clipped front and a clipped end beside a reflection below the clip.
  auto trace = SyntheticTrace("short-1550-noisy");
  trace->FixedParameters->ET = 3000;
  AddEvent(*trace, 0.0, "2F9999", 500, -46178, 0);
  AddEvent(*trace, 1.2, "1F9999", 300, -52000, 350);
  AddEvent(*trace, 5.0, "2E9999", 900, -43231, 350);
  const auto full = Rows(EventsTableModel(*trace, units, captions));
  ASSERT_EQ(full.size(), 3u);
  const auto brief = Rows(BriefEventsTableModel(*trace, units, captions));
  ASSERT_EQ(brief.size(), 5u);  // three groups and the two sections between them
  // A code beginning with 2 puts ">" before the reflectance, and one beginning with 1 leaves it
  // plain. Group n is row n of the full table but row 2n of the brief one, where section rows lie
  // between the groups.
  const struct {
    size_t fullRow, briefRow;
    const char* text;
  } cases[] = {{0, 0, ">-46.178"}, {1, 2, "-52.000"}, {2, 4, ">-43.231"}};
  for (const auto& c : cases) {
    EXPECT_EQ(full[c.fullRow][4], c.text);
    EXPECT_EQ(brief[c.briefRow][4], c.text);
  }
}

TEST_F(Captions, BriefTableHasSectionRowsBetweenGroups)
{
  auto trace = ThreeEvents();
  const BriefEventsTableModel model(*trace, units, captions);
  const auto rows = Rows(model);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][0], "0");
  // A section row begins with "[ ", which substr(2) skips so that stod reads the length. The
  // tolerance is needed because AddEvent rounds positions to whole time units. The second section
  // is 5.0 - 1.2 = 3.8 km.
  EXPECT_NEAR(std::stod(rows[1][0].substr(2)), 1.2, 1e-4) << rows[1][0];
  EXPECT_NE(rows[1][0].find(" km ] *0.350 dB/km"), std::string::npos) << rows[1][0];
  EXPECT_EQ(rows[2][0], "1");
  EXPECT_NEAR(std::stod(rows[3][0].substr(2)), 3.8, 1e-4) << rows[3][0];
  EXPECT_EQ(rows[4][0], "2");
  EXPECT_EQ(model.GetBodyRow(4)[0].borders, 2u);
  EXPECT_FALSE(model.GetBodyRow(1)[0].wrap);
}

TEST_F(Captions, NoEventIsLostWhenGroupsLieBeforeTheStart)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  AddEvent(*trace, -0.5, "1F9999", 500);
  AddEvent(*trace, 0.0, "1F9999", 500);
  AddEvent(*trace, 1.2, "0F9999", 120, 0, 350);
  AddEvent(*trace, 5.0, "1E9999", 900, 0, 350);
  const BriefEventsTableModel brief(*trace, units, captions);
  const auto rows = Rows(brief);
  // Four events are in the file, but the one at -0.5 km lies before the start and is not shown.
  // That leaves three groups and two sections. A row count or index that mixed all groups with the
  // shown ones would drop the event at 5 km.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][0], "1");  // numbered in the whole file
  EXPECT_EQ(rows[1][0][0], '[');
  EXPECT_EQ(rows[2][0], "2");
  EXPECT_EQ(rows[3][0][0], '[');
  EXPECT_EQ(rows[4][0], "3");  // the last event is shown
  const EventsTableModel full(*trace, units, captions);
  const auto fullRows = Rows(full);
  ASSERT_EQ(fullRows.size(), 3u);
  EXPECT_EQ(fullRows[0][0], "1");
  EXPECT_EQ(fullRows[2][0], "3");
}

TEST_F(Captions, NoEventsGiveTheHeaderAlone)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  // n groups make 2n - 1 rows in the brief table, which does not hold for n = 0: in unsigned
  // arithmetic it would wrap to a huge count, so the empty case has to give 0.
  EXPECT_EQ(EventsTableModel(*trace, units, captions).GetBodyRowsCount(), 0u);
  EXPECT_EQ(BriefEventsTableModel(*trace, units, captions).GetBodyRowsCount(), 0u);
}

// Caption texts come from a loaded library, so they must not reach printf as a format: %d or %x
// would read arguments that do not exist and %n would write to memory. Only %s is replaced, and
// the rest passes through unchanged.
TEST(CaptionTemplates, AreSubstitutedNotFormatted)
{
  EXPECT_EQ(FormatCaption("Distance, %s", "km"), "Distance, km");
  EXPECT_EQ(FormatCaption("%n%d %s %x", "km"), "%n%d km %x");
  EXPECT_EQ(FormatCaption("no unit", "km"), "no unit");
  // The result is cut at 511 characters, here within the 600 letters and so before the %s is
  // reached.
  EXPECT_EQ(FormatCaption(std::string(600, 'a') + "%s", "km").size(), 511u);
}

TEST_F(Captions, SummaryLines)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  // The trace has no events added, so both lines must come from these stored totals and not from a
  // sum over the events table.
  trace->KeyEvents->EEL = 1870;
  trace->KeyEvents->ORL = 32500;
  const EventsSummaryTable table(*trace, units, captions);
  EXPECT_EQ(table.Model().GetBodyRow(0)[0].text, "Losses: 1.870 dB");
  EXPECT_EQ(table.Model().GetBodyRow(1)[0].text, "ORL:  32.500 dB");
  EXPECT_EQ(table.Model().GetBodyRow(1)[0].alignment.horizontal, 2);
}

}  // namespace
