// The statistics: the folder scan (temperature traces only, unreadable
// files skipped), the two-list selector, the chosen copies sorted by time,
// the time axis, the saved table and picture.
#include <fstream>
#include <sstream>

#include "MonitorFixtures.h"
#include "Vcl_util/TModuleFiles.h"
#include "sor/TSorFile.h"
#include "standin/MessageBoxScript.h"
#include "standin/path.h"
#include "thermomon/TTemperatureStatisticsSeries.h"
#include "thermomon/TTemperatureStatisticsSetupDlg.h"
#include "vcl/DateTime.h"
#include "vcl/TPngImage.h"
#include "win/TempMachine.h"

using namespace vcl;

namespace {

// File times count seconds since 1970, so adding 600 in a test means ten minutes later.
constexpr uint32_t Dec14At1003 = 1797242580;  // 2026-12-14 10:03:00 UTC

// "hh:nn" or "hh:nn:ss" as a time of day.
double TimeOf(const char16_t* t)
{
  // SubString counts from 1: hours start at 1, minutes at 4, seconds at 7. Seconds are read from
  // texts of eight characters or more, otherwise they are 0. The result is a fraction of a day, so
  // "12:00" gives 0.5.
  const UnicodeString s(t);
  const int h = s.SubString(1, 2).ToInt(), m = s.SubString(4, 2).ToInt();
  const int sec = s.Length() >= 8 ? s.SubString(7, 2).ToInt() : 0;
  return EncodeTime(static_cast<uint16_t>(h), static_cast<uint16_t>(m), static_cast<uint16_t>(sec), 0);
}

std::string ReadAll(const std::filesystem::path& p)
{
  // The saved table holds single-byte characters and CR LF, so the bytes are read without
  // conversion.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class StatisticsTest : public ::testing::Test {
protected:
  void TearDown() override { Pump(); }
  // A trace file in C:\stat.
  void Save(const char* name, const char* kind, uint32_t dts, double hot)
  {
    TRef r(u"C:\\stat\\" + vcl::UnicodeString(name));
    // The built trace is a temporary that dies at the end of this statement, so its data has to be
    // copied.
    r.Data->Assign(MakeTemperatureTrace(1000, 20, {{400, 410, hot}}).get());
    // The kind is set after Assign, which brings along the "TC" of the built trace and would
    // overwrite it.
    r.Data->ZRVParameters->TYP = kind;
    r.Data->FixedParameters->DTS = dts;
    TSorFile stream("wb", r.FileName.c_str());
    r.Data->Write(stream);
    // A failed ASSERT leaves this helper alone, not the calling test, which then goes on without
    // the file.
    ASSERT_EQ(stream.GetStatus(), SorStatusOk);
  }
  win::testing::TempMachine machine;
  TRefPreferences prefs;
};

// Time order is c, b, a, the reverse of the name order. This tells the two sortings apart: the
// scan's records and the result go by time, the list box by name.
TEST_F(StatisticsTest, ScanKeepsTheTemperatureTracesSortedByTime)
{
  std::filesystem::create_directories(machine.Root() / "C" / "stat");
  Save("b.sor", "TC", Dec14At1003 + 600, 48);
  Save("a.sor", "TC", Dec14At1003 + 1200, 57);
  Save("c.sor", "TC", Dec14At1003, 41);
  // The traces of other kinds are the hottest at 90, so one let in by mistake would show among the
  // maxima.
  Save("rl.sor", "RL", Dec14At1003, 90);
  Save("as.sor", "AS", Dec14At1003, 90);
  WriteText(machine.Root() / "C" / "stat" / "broken.sor", "not a trace");
  // A folder whose name ends like a trace file must not be taken for one.
  std::filesystem::create_directories(machine.Root() / "C" / "stat" / "sub.sor");
  prefs.ThermoStatisticsDir = u"C:\\stat";
  TRefFilePropertiesList result;
  {
    TTemperatureStatisticsSetupDlg d(nullptr, &result, &prefs);
    d.LoadFolder();
    ASSERT_EQ(d.Available().size(), 3u);
    EXPECT_NEAR(d.Available()[0]->maxTemperature, 41, 0.01);
    // The hot section covers points 400 to 410 at equal temperature; the first of them gives the
    // distance.
    EXPECT_NEAR(d.Available()[0]->maxDistance, PointKm(400), 1e-9);
    EXPECT_NEAR(d.Available()[2]->maxTemperature, 57, 0.01);
    // The list box sorts by name.
    ASSERT_EQ(d.SrcList->Items()->Count(), 3);
    EXPECT_EQ(d.SrcList->Items()->Strings(0), u"a.sor");
    EXPECT_TRUE(d.IncludeBtn->Enabled());
    EXPECT_FALSE(d.ExcludeBtn->Enabled());

    // ">" with nothing selected moves nothing and selects the first item.
    d.IncludeBtnClick(d.IncludeBtn);
    // The first click finds no selection, so it moves nothing and selects the first item. The
    // second click moves that item and selects the one that takes its place.
    EXPECT_EQ(d.DstList->Items()->Count(), 0);
    EXPECT_TRUE(d.SrcList->Selected(0));
    d.IncludeBtnClick(d.IncludeBtn);  // a.sor
    EXPECT_EQ(d.DstList->Items()->Strings(0), u"a.sor");
    EXPECT_TRUE(d.SrcList->Selected(0));  // b.sor, now first
    EXPECT_TRUE(d.ExAllBtn->Enabled());
    d.IncAllBtnClick(d.IncAllBtn);
    EXPECT_EQ(d.SrcList->Items()->Count(), 0);
    EXPECT_FALSE(d.IncludeBtn->Enabled());
    EXPECT_EQ(d.DstList->Items()->Count(), 3);
    // OK hands copies to result. The dialog's own records are freed with it at the closing brace.
    d.OKBtnClick(d.OKBtn);
  }
  // Copies, sorted by time, that outlive the dialog.
  ASSERT_EQ(result.size(), 3u);
  EXPECT_NEAR(result[0]->maxTemperature, 41, 0.01);
  EXPECT_NEAR(result[1]->maxTemperature, 48, 0.01);
  EXPECT_NEAR(result[2]->maxTemperature, 57, 0.01);
  // Times are counted in days, so ten minutes are 600 / 86400.
  EXPECT_NEAR(result[1]->time - result[0]->time, 600.0 / 86400, 1e-9);
  EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy hh:nn:ss", result[0]->time), u"14.12.2026 10:03:00");
  // The copies belong to the caller of the dialog, so the test deletes them.
  for (TRefFileProperties* r : result)
    delete r;
}

// The chosen list refers to records of the last scan. A new scan frees them, so it must empty that
// list as well; otherwise OK would copy from freed records.
TEST_F(StatisticsTest, RescanEmptiesTheChosenList)
{
  std::filesystem::create_directories(machine.Root() / "C" / "stat");
  Save("a.sor", "TC", Dec14At1003, 41);
  prefs.ThermoStatisticsDir = u"C:\\stat";
  TRefFilePropertiesList result;
  TTemperatureStatisticsSetupDlg d(nullptr, &result, &prefs);
  d.LoadFolder();
  d.IncAllBtnClick(d.IncAllBtn);
  ASSERT_EQ(d.DstList->Items()->Count(), 1);
  d.LoadFolder();  // the records behind DstList are gone
  EXPECT_EQ(d.DstList->Items()->Count(), 0);
  EXPECT_EQ(d.SrcList->Items()->Count(), 1);
  d.OKBtnClick(d.OKBtn);
  EXPECT_TRUE(result.empty());
}

TEST_F(StatisticsTest, AFolderOfTheHostsOwnFileSystemIsShownInItsOwnForm)
{
  // Beside the machine, not in it: its Windows path is a drive Z: path.
  const std::filesystem::path host = machine.Root().parent_path() / (machine.Root().filename().string() + "-series");
  std::filesystem::create_directories(host);
  // The folder lies outside the temporary machine, which therefore does not remove it. A
  // destructor does so even when an ASSERT leaves the test early.
  struct Removed {
    std::filesystem::path path;
    ~Removed() { std::filesystem::remove_all(path); }
  } removed{host};
  TRef r(u"");
  r.Data->Assign(MakeTemperatureTrace(1000, 20, {{400, 410, 41}}).get());
  r.Data->ZRVParameters->TYP = "TC";
  r.FileName = UnicodeString(win::ToWindowsPath(host / "a.sor"));
  {
    TSorFile stream("wb", r.FileName.c_str());
    r.Data->Write(stream);
    ASSERT_EQ(stream.GetStatus(), SorStatusOk);
  }
  prefs.ThermoStatisticsDir = UnicodeString(win::ToWindowsPath(host));
  // The rest of the test makes sense for a path on drive Z: alone, so this is checked first.
  ASSERT_EQ(prefs.ThermoStatisticsDir.SubString(1, 2), u"Z:");
  TRefFilePropertiesList result;
  TTemperatureStatisticsSetupDlg d(nullptr, &result, &prefs);
  // The field shows the host's form of the path while the dialog keeps the Windows form. Scanning
  // the displayed text instead would not find the file below.
  EXPECT_EQ(std::filesystem::path(d.EditRefFolder->Text().u16()), host);
  d.LoadFolder();
  EXPECT_EQ(d.Available().size(), 1u);  // the folder kept to scan is unchanged
}

// A folder that cannot be listed counts as an empty one: no exception, no entries, and the button
// for moving everything stays disabled.
TEST_F(StatisticsTest, UnlistableFolderGivesNothing)
{
  prefs.ThermoStatisticsDir = u"C:\\nowhere";
  TRefFilePropertiesList result;
  TTemperatureStatisticsSetupDlg d(nullptr, &result, &prefs);
  d.LoadFolder();
  EXPECT_EQ(d.SrcList->Items()->Count(), 0);
  EXPECT_FALSE(d.IncAllBtn->Enabled());
}

struct AxisCase {
  std::vector<const char16_t*> times;
  const char16_t* minimum;
  const char16_t* maximum;
  int stepMinutes;
};

TEST_F(StatisticsTest, TimeAxis)
{
  // Both ends go outward to full ten minutes: 10:03 and 10:44 give 10:00 to 10:50. The step grows
  // with the span: 2 minutes for 10, 5 for 30, 10 for 50.
  const AxisCase cases[] = {
      {{u"10:03"}, u"10:00", u"10:10", 2},
      {{u"10:03", u"10:44"}, u"10:00", u"10:50", 10},
      {{u"09:58", u"10:13"}, u"09:50", u"10:20", 5},
  };
  const TDateTime day = EncodeDate(2026, 12, 14);
  for (const AxisCase& c : cases) {
    // The list holds plain pointers, so this vector keeps the records alive while the axis is
    // computed.
    std::vector<std::unique_ptr<TRefFileProperties>> owned;
    TRefFilePropertiesList list;
    for (const char16_t* t : c.times) {
      owned.push_back(std::make_unique<TRefFileProperties>());
      owned.back()->time = day + TimeOf(t);
      list.push_back(owned.back().get());
    }
    const TStatisticsTimeAxis a = TStatisticsTimeAxis::For(list, day);
    // A time of day is seldom exact in binary. The added 1e-9 day, under a tenth of a millisecond,
    // keeps 10:00 from printing as 09:59.
    EXPECT_EQ(FormatDateTime(u"hh:nn", a.minimum + 1e-9), UnicodeString(c.minimum));
    EXPECT_EQ(FormatDateTime(u"hh:nn", a.maximum + 1e-9), UnicodeString(c.maximum));
    EXPECT_NEAR(a.increment * 24 * 60, c.stepMinutes, 1e-9);
  }
  // Without records the axis covers the whole day of the second argument. Noon is passed, so the
  // minimum has to be cut back to midnight.
  const TStatisticsTimeAxis empty = TStatisticsTimeAxis::For({}, day + 0.5);
  EXPECT_EQ(empty.minimum, static_cast<double>(day));
  EXPECT_EQ(FormatDateTime(u"hh:nn:ss.zzz", empty.maximum), u"23:59:59.999");
  EXPECT_NEAR(empty.increment * 24 * 60, 10, 1e-9);
}

TEST_F(StatisticsTest, SavesTheTableAndTheChartDrawnItself)
{
  const TDateTime day = EncodeDate(2026, 12, 14);
  const double temps[] = {41.06, 48.1, 57.14, 52.1};
  const char16_t* times[] = {u"10:03:00", u"10:15:00", u"10:27:00", u"10:41:00"};
  std::vector<std::unique_ptr<TRefFileProperties>> owned;
  TRefFilePropertiesList list;
  for (int i = 0; i < 4; ++i) {
    owned.push_back(std::make_unique<TRefFileProperties>());
    owned.back()->time = day + TimeOf(times[i]);
    owned.back()->maxTemperature = temps[i];
    owned.back()->maxDistance = 4.00649;
    list.push_back(owned.back().get());
  }
  std::filesystem::create_directories(machine.Root() / "C");
  // The chart works on the caller's list, which is declared earlier and so outlives it.
  TTemperatureStatisticsSeries chart(nullptr, &list);
  chart.Show();
  Pump();
  // A window over the chart must not reach the picture.
  TForm cover(nullptr);
  cover.SetBounds(chart.Left() + 100, chart.Top() + 100, 300, 200);
  cover.SetColor(clBlack);
  cover.Show();
  Pump();
  // The chart is drawn into a bitmap of its own rather than copied from the screen, where the
  // black window lies over it. Capturing precedes SaveSeries, which writes that bitmap.
  chart.CaptureChart();
  // The extension given is replaced: the table goes to day1.txt and the picture to day1.bmp.
  chart.SaveSeries(u"C:\\day1.png");
  // The table is in code page 1251, where B0 is the degree sign and EA EC spell "км". The literals
  // are split after \xB0 because a hex escape takes in following hex digits, and the C would be
  // one of them.
  EXPECT_EQ(ReadAll(machine.Root() / "C" / "day1.txt"),
            "14.12.2026 10:03:00    41.1\xB0"
            "C    4.0065 \xEA\xEC\r\n"
            "14.12.2026 10:15:00    48.1\xB0"
            "C    4.0065 \xEA\xEC\r\n"
            "14.12.2026 10:27:00    57.1\xB0"
            "C    4.0065 \xEA\xEC\r\n"
            "14.12.2026 10:41:00    52.1\xB0"
            "C    4.0065 \xEA\xEC\r\n");
  // The sampled pixel (250, 250) lies under the covering window, which starts at 100 and is 300 by
  // 200. The mask leaves the three colour bytes to compare.
  TBitmap* b = chart.Bitmap();
  ASSERT_EQ(b->Width(), chart.TemperaturePlot->Width());
  // Under the covering window the chart's white shows, not black.
  EXPECT_EQ(b->Canvas()->Pixels(250, 250) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(chart.ValueLabel(0)->Caption(), u"41.1 °C; 4.0065 км");
  EXPECT_EQ(chart.TimeLabel(3)->Caption(), u"10:41:00");
  // The turned label stands vertical: higher than wide.
  EXPECT_GT(chart.ValueLabel(0)->Height(), chart.ValueLabel(0)->Width());
  auto png = std::make_unique<TPngImage>();
  png->Assign(b);
  // SaveToFile takes a Windows path, so the host's artifacts folder is converted first.
  png->SaveToFile(UnicodeString(win::ToWindowsPath(ArtifactsFolder() / "statistics_chart.png")));
  // The size shows that pixels were written and not just a header.
  EXPECT_GT(std::filesystem::file_size(machine.Root() / "C" / "day1.bmp"), 100000u);
}

// With no records the axis runs from midnight to 23:59:59.999, one millisecond short of a day,
// hence the 0.001 in the expected span. The picture is still saved.
TEST_F(StatisticsTest, EmptyChartOverToday)
{
  std::filesystem::create_directories(machine.Root() / "C");
  TRefFilePropertiesList none;
  TTemperatureStatisticsSeries chart(nullptr, &none);
  EXPECT_NEAR(chart.TemperaturePlot->BottomAxis()->Maximum() - chart.TemperaturePlot->BottomAxis()->Minimum(),
              (86400 - 0.001) / 86400, 1e-9);
  chart.Show();
  Pump();
  chart.CaptureChart();
  chart.SaveSeries(u"C:\\empty.bmp");
  EXPECT_EQ(ReadAll(machine.Root() / "C" / "empty.txt"), "");
  EXPECT_TRUE(std::filesystem::exists(machine.Root() / "C" / "empty.bmp"));
}

TEST_F(StatisticsTest, UnwritableTableIsReported)
{
  TRefFilePropertiesList none;
  TTemperatureStatisticsSeries chart(nullptr, &none);
  chart.CaptureChart();
  // The answer is queued beforehand, because the failed save reports in a message box that would
  // otherwise wait for a user.
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  EXPECT_FALSE(chart.SaveText(u"C:\\no\\such\\folder\\t.txt"));
}

}  // namespace
