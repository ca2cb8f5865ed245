// The measurement parameters page and its windowless twin: the emulated
// controls, settings taken from traces, the page's laser groups, cursor
// and resolution rules, averaging without the module's services, and
// saving with its refusals and write failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LinkWorld.h"
#include "Sd_otdr/TComboBoxEmul.h"
#include "Sd_otdr/TMeasPrmRules.h"
#include "Sd_otdr/TMeasPrmSetup.h"
#include "Sd_otdr/TSetupMeasParameters.h"
#include "SyntheticTrace.h"
#include "Vcl_util/TOTDR.h"
#include "otdr_unit/TUnitOTDR.h"
#include "sor/TSorData.h"
#include "utility/TIni.h"
#include "vcl/AnsiString.h"
#include "vcl/TStringList.h"

namespace {

// Items go in through Add in the order given, so their positions in the braces are the indexes the
// tests use.
TComboBoxEmul List(std::initializer_list<const char*> items)
{
  TComboBoxEmul list;
  for (const char* item : items)
    list.Add(item);
  return list;
}

// Each row starts from a fresh list, applies one selection and checks the answer, the index and
// the text together. A search that finds nothing has to leave both index and text as they were, as
// in the "text missing" row, where item 0 stays selected.
TEST(EmulatedControls, SelectionAndMatching)
{
  struct Case {
    const char* name;
    std::vector<const char*> items;
    int before;  // selection before the call, -1 none
    const char* text;
    // Kind 2 compares numbers, 3 takes the text as seconds against mm:ss items, and 6 compares two
    // mm:ss times. Seconds "12" is 7 away from 00:05 and 3 away from 00:15, so index 1 wins.
    int kind;  // 0: SetItemIndex(atoi(text)), 1: SelectText, else SelectNearest kind
    // 1 means an exact match, 2 the nearest item and 0 no winner. Rows of kind 0 keep the initial
    // 0, since SetItemIndex gives no answer to check.
    int answer;
    int index;
    const char* shown;
  } cases[] = {
      {"index clamped to the last item", {"a", "b", "c"}, -1, "99", 0, 0, 2, "c"},
      {"negative index ignored", {"a", "b", "c"}, 1, "-1", 0, 0, 1, "b"},
      {"empty list selects nothing", {}, -1, "0", 0, 0, -1, ""},
      {"text without case", {"LIVE", "Auto"}, -1, "auto", 1, 1, 1, "Auto"},
      {"text missing", {"LIVE", "Auto"}, 0, "x", 1, 0, 0, "LIVE"},
      {"seconds to the nearest time", {"00:05", "00:15"}, -1, "12", 3, 2, 1, "00:15"},
      {"seconds exact", {"00:05", "01:00"}, -1, "60", 3, 1, 1, "01:00"},
      {"times exact", {"00:30", "01:00", "03:00"}, -1, "01:00", 6, 1, 1, "01:00"},
      {"times nearest, first of equals", {"00:30", "01:30"}, -1, "01:00", 6, 2, 0, "00:30"},
      {"numbers within 0.00001", {"2.00000", "5.00000"}, -1, "5.000001", 2, 1, 1, "5.00000"},
      {"a later exact item wins", {"5", "2", "5.0"}, -1, "5", 2, 1, 2, "5.0"},
      {"numbers nearest", {"2", "5", "10"}, -1, "7", 2, 2, 1, "5"},
      {"no winner in an empty list", {}, -1, "7", 2, 0, -1, ""},
      {"far differences never win", {"1"}, 0, "200000", 2, 0, 0, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TComboBoxEmul list;
    for (const char* item : c.items)
      list.Add(item);
    // A before of -1 changes nothing, because negative indexes are ignored, as the second row
    // shows.
    list.SetItemIndex(c.before);
    int answer = 0;
    if (c.kind == 0)
      list.SetItemIndex(std::atoi(c.text));
    else if (c.kind == 1)
      answer = list.SelectText(c.text);
    else
      answer = list.SelectNearest(c.text, c.kind);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(list.ItemIndex, c.index);
    EXPECT_STREQ(list.Text.c_str(), c.shown);
  }
}

TEST(EmulatedControls, ItemsAreOneText)
{
  TComboBoxEmul list = List({"00:05", "00:15", "30:00 min"});
  // Items keeps the full text of each item behind a slash, " min" included; the cutting happens
  // when GetItem reads it back.
  EXPECT_STREQ(list.Items.c_str(), "/00:05/00:15/30:00 min");
  // The last item ends at a blank, and after the first item at a "-".
  EXPECT_STREQ(list.GetItem(2).c_str(), "30:00");
  TComboBoxEmul dashes = List({"-40", "1-2"});
  // The first item keeps its leading minus, so "-40" comes back whole, while "1-2" at index 1 is
  // cut to "1".
  EXPECT_STREQ(dashes.GetItem(0).c_str(), "-40");
  EXPECT_STREQ(dashes.GetItem(1).c_str(), "1");
  list.SetItemIndex(1);
  // Replacing the selected item changes Text with it. Replacing item 0 below, while item 1 is
  // selected, must leave Text alone.
  list.SetItemText(1, "LIVE");
  EXPECT_STREQ(list.Text.c_str(), "LIVE");
  list.SetItemText(0, "00:01");
  EXPECT_STREQ(list.Text.c_str(), "LIVE");
  EXPECT_STREQ(list.GetItem(0).c_str(), "00:01");
  list.SetItemText(7, "x");  // outside the list: nothing
  EXPECT_EQ(list.Count, 3);
  TSpinEditEmul edit;
  EXPECT_EQ(edit.Increment, 0.1);
  EXPECT_EQ(edit.MaxValue, 999.0);
}

// An instrument of model 500 with the lasers given, its files in the program folder.
class MeasParameters : public LinkWorld {
protected:
  // Filled by position in the tests' braces. With more than one laser each name needs a two-letter
  // prefix, because MakeInstrument skips two characters when it builds the identifier.
  struct LaserSpec {
    const char* name;
    uint16_t wavelength;
    uint16_t lmax;
    const char* group;
  };
  // Builds the instrument in memory, with no module bound. Call it before creating a page or
  // set-up object, since both take the raw pointer from otdr, and a second call would replace the
  // object they point to.
  void MakeInstrument(std::vector<LaserSpec> lasers)
  {
    otdr = std::make_unique<TOTDR>(LinkProgram::Folder(), nullptr);
    otdr->Model = 500;
    // Starts without a parameter description; a test that needs one sets the path after this call.
    otdr->ParamDescriptionFile = "";
    otdr->Unit = std::make_unique<TUnitOTDR>();
    TUnitOTDR& unit = *otdr->Unit;
    // The unit names its lasers by the segments of its identifier.
    std::string id = lasers.size() == 1 ? lasers[0].name : "SM";
    // SM13 and SM15 give "SM/13/15". A single laser skips the loop and its full name is the
    // identifier.
    for (size_t i = 0; lasers.size() > 1 && i < lasers.size(); ++i)
      id += std::string("/") + (lasers[i].name + 2);
    unit.ID = id.c_str();
    unit.SetLaserCount(static_cast<int32_t>(lasers.size()));
    for (size_t i = 0; i < lasers.size(); ++i) {
      TLaserRecord& l = *unit.Laser(static_cast<int32_t>(i));
      // The name field has a fixed size, so snprintf cuts a longer name and still ends it with a
      // zero.
      std::snprintf(l.N, sizeof l.N, "%s", lasers[i].name);
      l.NW = lasers[i].wavelength;
      l.Lmax = lasers[i].lmax;
      l.Tmax = 20000;
      l.Qmin = 1;
      l.CN = lasers[i].group;
    }
    // The trace test relies on this start: it expects laser 0 to stay active after a refusal and
    // laser 1 after a match.
    unit.ActiveLaser = 0;
  }
  std::string Path(const std::string& relative) const { return std::string(program.Folder().c_str()) + relative; }
  // A file that cannot be opened reads as an empty string, so a search in it fails the test
  // instead of throwing.
  std::string Read(const char* name) const
  {
    std::ifstream in(program.program_ / "etc" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::unique_ptr<TOTDR> otdr;
};

// Writes a link description as text, parses it, runs the synthetic acquisition and stores the
// result as trace data. Only wavelength and pulse vary, so a different answer from SetFromTrace
// comes from these two or from fields the test changes afterwards.
std::unique_ptr<TSorData> TemplateTrace(int wavelength, int pulse)
{
  LinkDescription description;
  std::string error;
  const std::string text = "link name=t\nacquisition wavelength=" + std::to_string(wavelength) +
                           " pulse=" + std::to_string(pulse) +
                           " spacing=1 range=20000 averages=4 launch=-7 noise=0.002 bandwidth=100 seed=3\n"
                           "fibre length=15000\nend reflectance=-14\n";
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return a trace.
  EXPECT_TRUE(ParseLinkDescription(text, description, error)) << error;
  auto trace = std::make_unique<TSorData>();
  FillSorData(AcquireSyntheticTrace(description), 0, 0, *trace);
  return trace;
}

TEST_F(MeasParameters, SetFromTraceTakesATracesSettingsOrSaysWhy)
{
  MakeInstrument({{"SM13", 1310, 180, "A"}, {"SM15", 1550, 180, "A"}});
  TSetupMeasParameters setup(otdr.get());
  // The lists must be filled before SetFromTrace, which picks its settings out of them.
  setup.FillLists();
  ASSERT_GT(setup.cbxLmax.Count, 0);

  auto live = TemplateTrace(1550, 90);
  // This bit makes the trace the wrong kind: wavelength 1550 and pulse 90 are the ones accepted
  // further down.
  live->ZRVParameters->Flags |= 0x0001;
  EXPECT_EQ(setup.SetFromTrace(*live), TSetupMeasParameters::WrongKind);

  // A wavelength the unit lacks leaves the previous laser.
  auto foreign = TemplateTrace(1625, 90);
  EXPECT_EQ(setup.SetFromTrace(*foreign), TSetupMeasParameters::NoSuchLaser);
  EXPECT_EQ(otdr->Unit->ActiveLaser, 0);

  // A pulse the unit does not offer: the laser and range already taken stay.
  auto odd = TemplateTrace(1550, 77);
  EXPECT_EQ(setup.SetFromTrace(*odd), TSetupMeasParameters::NotOffered);
  // NotOffered does not mean nothing changed. Wavelength 1550 was matched before pulse 77 was
  // refused, so the active laser has already moved from 0 to 1.
  EXPECT_EQ(otdr->Unit->ActiveLaser, 1);

  auto good = TemplateTrace(1550, 90);
  // The trace's backscatter value is scaled by 100 on the way into the parameters, 790 becoming
  // 79000, while the group index is taken over unchanged.
  good->FixedParameters->BC = 790;
  ASSERT_EQ(setup.SetFromTrace(*good), 0);
  EXPECT_EQ(setup.Parameters->CurrentPulse().Label, 90);
  EXPECT_EQ(setup.Parameters->BackscatterCoef, 79000);
  EXPECT_EQ(setup.Parameters->GroupIndex, good->FixedParameters->GI);
  EXPECT_STREQ(setup.cbxPulse.Text.c_str(), "90");
  EXPECT_GE(setup.cbxLres.ItemIndex, 0);
  EXPECT_GT(setup.Parameters->L2, setup.Parameters->L1);

  // An averaging count the list lacks.
  auto many = TemplateTrace(1550, 90);
  many->FixedParameters->NAV = 3;
  // Makes sure there is one mode record to write to before its field is set.
  many->ZRVParameters->Modes.resize(1);
  many->ZRVParameters->Modes[0].AVMM = 1;
  EXPECT_EQ(setup.SetFromTrace(*many), TSetupMeasParameters::NotOffered);
}

// Apply writes two files, the measurement parameters and the laser file, and returns 0 on success.
// A failed write has to come back as a non-zero result.
TEST_F(MeasParameters, ApplyReportsAParameterFileThatIsNotWritten)
{
  MakeInstrument({{"SM15", 1550, 180, "A"}});
  TSetupMeasParameters setup(otdr.get());
  setup.FillLists();
  otdr->MeasParamFile = (LinkProgram::Folder() + "etc\\meas.ini");
  otdr->LaserFile = (LinkProgram::Folder() + "etc\\laser.ini");
  EXPECT_EQ(setup.Apply(0), 0);
  EXPECT_NE(Read("meas.ini").find("[MEAS]"), std::string::npos);
  EXPECT_NE(Read("laser.ini").find("LaserName=SM15"), std::string::npos);

  // A folder in place of the file: nothing may go on as if it were written.
  otdr->MeasParamFile = LinkProgram::Folder() + "etc\\blocked\\meas.ini";
  // Opening a folder for writing fails whatever the access rights are, so the failure does not
  // depend on the account running the test.
  std::filesystem::create_directories(program.program_ / "etc" / "blocked" / "meas.ini");
  EXPECT_NE(setup.Apply(0), 0);
}

TEST_F(MeasParameters, AveragingTimeWithoutTheModulesServices)
{
  MakeInstrument({{"SM15", 1550, 180, "A"}});
  // Without this entry point the averaging count has to be worked out from the sweep time.
  otdr->_ServiceFunction = nullptr;
  lumivex::TArrayParameters set(500, "");
  TComboBoxEmul counts;
  TComboBoxEmul times;
  // With these flags the time is the user's choice: its list ends up enabled, and the disabled
  // count list shows the derived number.
  MeasPrmRules::TAveragingLists lists{&counts, &times, true, false};
  // Time holds an index into TimeValues, not seconds. The loop takes references so that the
  // pointer difference gives that index, and the assertion after it stops the test if 30 is not in
  // the table.
  for (int16_t& t : set.TimeValues)
    if (t == 30)
      set.Time = static_cast<int16_t>(&t - set.TimeValues.data());
  ASSERT_EQ(set.TimeValues[static_cast<size_t>(set.Time)], 30);
  MeasPrmRules::FillAveraging(lists, set, *otdr->Unit, otdr.get());
  const double b = MeasPrmRules::SweepSeconds(set);
  ASSERT_GT(b, 0);
  // Starting at 1 keeps the upper limit of the clamp below from falling under its lower one.
  int largest = 1;
  for (int16_t n : set.AvrValues)
    largest = std::max<int>(largest, n);
  // Rounds to the nearest whole sweep. At 0.4 s a sweep, 30 / 0.4 + 0.5 is 75.5, giving 75; at 100
  // s it is 0.8, which truncates to 0 and is raised to 1.
  const int expected = std::clamp(static_cast<int>(30 / b + 0.5), 1, largest);
  EXPECT_EQ(set.AvrInUse, expected);
  EXPECT_EQ(std::atoi(counts.Text.c_str()), expected);
  EXPECT_STREQ(set.TimeText, "00:30");
  EXPECT_EQ(counts.Enabled, 0);
  EXPECT_EQ(times.Enabled, 1);
}

// The resolution rule of the page: 0.075 of the range, with the cursor
// margins; the parameter set's own selection uses 0.05.
TEST(MeasPrmRules, ResolutionsOfferedByRangeAndCursors)
{
  lumivex::TArrayParameters set(700, "");
  // The set's own entries go, so the numbers in the map are positions in the four entries added
  // below.
  set.Modes.clear();
  //          label Serial Takt X Sum Lmin Lmax OffsBeg OffsEnd
  set.Modes.push_back({1, 2, 1, 1, 1, 0, 100000, 0, 0});
  set.Modes.push_back({1, 4, 2, 1, 1, 0, 200000, 0, 0});
  set.Modes.push_back({1, 4, 2, 1, 1, 0, 198000, 20000, 20000});
  // Entry 0 ends at 100000, short of the range of 200000, and this one starts at 300000, beyond
  // it, so neither appears in a row below.
  set.Modes.push_back({1, 8, 2, 1, 1, 300000, 900000, 0, 0});
  set.Ranges = {{20, 200000, 10, 0}};
  set.Range = 0;
  struct Case {
    double l1, l2;
    std::vector<int> offered;
  } cases[] = {
      // Entry 2 needs 200000 <= 198000 - 0.075 x 200000 + margins: margins of 17000.
      {0, 20, {1}}, {0.3, 19.7, {1}}, {0.5, 19.5, {1}}, {1, 19, {1, 2}}, {2, 18, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.l1 * 100 + c.l2);
    set.L1 = c.l1;
    set.L2 = c.l2;
    TComboBoxEmul list;
    // Gives the entry number behind each list position, which differs from the position as soon as
    // an entry is left out.
    std::vector<int> map;
    MeasPrmRules::FillResolutions(list, set, map);
    EXPECT_EQ(map, c.offered);
    EXPECT_EQ(list.Count, static_cast<int>(c.offered.size()));
  }
  // The set's own rule (0.05, the head margin in its first test) takes entry 2 with small margins.
  set.L1 = 0.3;
  // The same cursors as the second row above, where the page offers entry 1 alone.
  set.L2 = 19.7;
  set.SelectResolution(9999, -1.0);
  EXPECT_EQ(set.Mode, 2);
}

// The page bound to controls of a form, as the main window binds its ribbon.
class ParametersPage : public MeasParameters {
protected:
  // Needs MakeInstrument first, since it sets paths on otdr, and has to run before Load or
  // Activate fills the controls. The page gets pointers to fixture members, which outlive the page
  // local to each test.
  void Bind(TMeasPrmSetup& page)
  {
    page.SetLaserCombo(&unit);
    page.SetBCEdit(&bc);
    page.SetGIEdit(&gi);
    page.SetLmaxCombo(&lmax);
    page.SetL1Combo(&l1);
    page.SetL2Combo(&l2);
    page.SetLresCombo(&lres);
    page.SetPulseCombo(&pulse);
    page.SetTimeCombo(&time);
    page.SetCommonGroup(&group);
    page.SetRefreshTimeCombo(&refresh);
    page.SetHighResAction(&highRes);
    page.SetLowPowerAction(&lowPower);
    page.SetTimeAsParameterAction(&timeAsParameter);
    page.SetAutoAction(&autoAction);
    page.SetApplyToAllAction(&applyToAll);
    // Added in array order, so lasers[i] stands for the unit's laser i. There are more actions
    // than lasers in these tests; the spare ones are hidden.
    for (auto& a : lasers)
      page.AddLaserAction(&a);
    otdr->LaserFile = LinkProgram::Folder() + "etc\\laser.ini";
    otdr->MeasParamFile = LinkProgram::Folder() + "etc\\meas.ini";
    otdr->AutoMeasParamFile = "auto.ini";
    // Records each message as caption, blank and text, so a test can compare it without a window
    // opening.
    TMeasPrmSetup::ShowBox = [this](const vcl::UnicodeString& text, const vcl::UnicodeString& caption, unsigned) {
      boxes.push_back(std::string(vcl::AnsiString(caption).c_str()) + " " + vcl::AnsiString(text).c_str());
    };
  }
  // ShowBox is static and its lambda holds this fixture, so leaving it set would let a later
  // message call into a destroyed object.
  void TearDown() override { TMeasPrmSetup::ShowBox = nullptr; }

  vcl::TComboBox unit{nullptr}, lmax{nullptr}, l1{nullptr}, l2{nullptr}, lres{nullptr}, pulse{nullptr}, time{nullptr},
      refresh{nullptr};
  vcl::TRxSpinEdit bc{nullptr}, gi{nullptr};
  vcl::TRibbonGroup group{nullptr};
  vcl::TCustomAction highRes{nullptr}, lowPower{nullptr}, timeAsParameter{nullptr}, autoAction{nullptr},
      applyToAll{nullptr};
  vcl::TCustomAction lasers[6] = {vcl::TCustomAction(nullptr), vcl::TCustomAction(nullptr),
                                  vcl::TCustomAction(nullptr), vcl::TCustomAction(nullptr),
                                  vcl::TCustomAction(nullptr), vcl::TCustomAction(nullptr)};
  std::vector<std::string> boxes;
};

TEST_F(ParametersPage, ASingleLaserUnit)
{
  MakeInstrument({{"SM15", 1550, 40, "A"}});
  TMeasPrmSetup page(otdr.get());
  Bind(page);
  page.Activate();
  EXPECT_TRUE(page.IsActive());
  EXPECT_FALSE(unit.Enabled());
  EXPECT_FALSE(applyToAll.Visible());
  EXPECT_TRUE(lasers[0].Checked());
  // The only laser stays checked and its action is disabled, so it cannot be deselected.
  EXPECT_FALSE(lasers[0].Enabled());
  EXPECT_FALSE(lasers[1].Visible());
  EXPECT_STREQ(vcl::AnsiString(lasers[1].Caption()).c_str(), "N/A");
  // Ranges up to the laser's 40 km only.
  EXPECT_EQ(lmax.Items()->Count(), 5);
  EXPECT_EQ(page.SelectedCount(), 1);
  EXPECT_TRUE(timeAsParameter.Checked());
  EXPECT_FALSE(page.CountCombo()->Visible());
}

// Auto leaves the choice to the instrument: the lists the ribbon shows
// without an edit say AUTO instead of the values chosen before, and Manual
// brings the values back.
TEST_F(ParametersPage, AutoShowsAutoInTheListsAndManualTheValuesAgain)
{
  MakeInstrument({{"SM15", 1550, 180, "A"}});
  vcl::TComboBox* lists[] = {&lmax, &l1, &l2, &lres, &pulse, &time};
  // In this style a combo box shows only text that is one of its items, so AUTO has to be added to
  // the list and not merely written as text.
  for (vcl::TComboBox* list : lists)
    list->SetStyle(vcl::csDropDownList);
  TMeasPrmSetup page(otdr.get());
  Bind(page);
  page.Load();
  // Kept for comparison after Auto. The check for empty text matters: two empty strings would
  // match later and prove nothing.
  std::vector<std::string> manual;
  for (vcl::TComboBox* list : lists) {
    manual.push_back(vcl::AnsiString(list->Text()).c_str());
    EXPECT_NE(manual.back(), "") << manual.size();
  }

  autoAction.Execute();
  ASSERT_TRUE(autoAction.Checked());
  for (size_t i = 0; i < std::size(lists); ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(vcl::AnsiString(lists[i]->Text()).c_str(), "AUTO");
    EXPECT_FALSE(lists[i]->Enabled());
  }
  EXPECT_EQ(page.Laser(0)->flAuto, 1);

  autoAction.Execute();
  ASSERT_FALSE(autoAction.Checked());
  EXPECT_EQ(page.Laser(0)->flAuto, 0);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(vcl::AnsiString(lists[i]->Text()).c_str(), manual[i].c_str());
    EXPECT_TRUE(lists[i]->Enabled());
    // The added item must be gone again, or it could be chosen as a value in manual mode.
    EXPECT_EQ(lists[i]->Items()->IndexOf(u"AUTO"), -1);
  }
}

TEST_F(ParametersPage, CursorsTooCloseRefuseToSave)
{
  MakeInstrument({{"SM15", 1550, 180, "A"}});
  TMeasPrmSetup page(otdr.get());
  Bind(page);
  page.Load();
  lumivex::TArrayParameters& set = *page.Laser(0);
  // Written straight into the set, past the cursor lists, so it is Save that has to notice the
  // 0.05 between them. It refuses before the parameter file is written.
  set.L1 = 20;
  set.L2 = 20.05;
  EXPECT_EQ(page.Save(), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "! Too small distance between L1 and L2.");
  EXPECT_FALSE(std::filesystem::exists(program.program_ / "etc" / "meas.ini"));
}

TEST_F(ParametersPage, SavesEveryLaserAndTheParameterFileOrReportsAFailedWrite)
{
  MakeInstrument({{"SM13", 1310, 180, "A"}, {"SM15", 1550, 180, "A"}, {"SM85", 850, 40, "B"}});
  TMeasPrmSetup page(otdr.get());
  Bind(page);
  page.Load();
  // SM15 shares group A with SM13, so it is added to the selection instead of replacing it.
  lasers[1].Execute();  // the second laser of the same group joins
  EXPECT_EQ(page.SelectedCount(), 2);
  ASSERT_EQ(page.Save(), 0);
  EXPECT_TRUE(boxes.empty());
  TIni ini(otdr->LaserFile.c_str());
  ASSERT_EQ(ini.Load(), 0);
  // The selected lasers are numbered from 1, and LaserName without a number repeats the first of
  // them.
  EXPECT_STREQ(ini.GetString("MAIN", "LaserName1", ""), "SM13");
  EXPECT_STREQ(ini.GetString("MAIN", "LaserName2", ""), "SM15");
  EXPECT_EQ(ini.GetInt("MAIN", "LaserCount", 0), 2);
  EXPECT_STREQ(ini.GetString("MAIN", "LaserName", ""), "SM13");
  // The default of 9 tells a written 0 from a missing key: an unselected laser is saved too, with
  // its flag cleared.
  EXPECT_EQ(ini.GetInt("SM85", "WLFlag", 9), 0);
  TIni meas(otdr->MeasParamFile.c_str());
  ASSERT_EQ(meas.Load(), 0);
  EXPECT_EQ(meas.GetInt("MEAS", "WL", 0), 1310);
  EXPECT_EQ(otdr->Unit->ActiveLaser, 0);

  // The parameter file alone cannot be written: still reported.
  std::filesystem::remove(program.program_ / "etc" / "meas.ini");
  std::filesystem::create_directories(program.program_ / "etc" / "meas.ini");
  EXPECT_NE(page.Save(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error! Error writing file: no write permissions.");
}

TEST_F(ParametersPage, LaserGroupsAndSynchronisation)
{
  MakeInstrument({{"SM13", 1310, 180, "A"}, {"SM15", 1550, 40, "A"}, {"SM85", 850, 40, "B"}});
  TMeasPrmSetup page(otdr.get());
  Bind(page);
  page.Load();
  lasers[1].Execute();
  ASSERT_EQ(page.SelectedCount(), 2);
  // A laser of the other group takes the lasers of the first out.
  lasers[2].Execute();
  EXPECT_EQ(page.SelectedCount(), 1);
  EXPECT_EQ(page.Laser(0)->WLFlag, 0);
  EXPECT_EQ(page.Laser(1)->WLFlag, 0);
  EXPECT_FALSE(lasers[0].Checked());
  EXPECT_EQ(page.CurrentLaser(), 2);

  // Back to group A: a pulse chosen for SM13 goes to SM15 too; its range stays within its 40 km.
  lasers[0].Execute();
  // SM13 was selected first and stays the current laser when SM15 joins, so the edits below start
  // from SM13.
  lasers[1].Execute();
  ASSERT_EQ(page.CurrentLaser(), 0);
  // Setting the index in code raises no change event, so the page's handler is called by hand,
  // here and for the pulse.
  lmax.SetItemIndex(6);  // 180 km
  page.LmaxChange();
  const int16_t otherGroup = page.Laser(2)->Pulse;
  // Picks an index SM85 does not have, 3 if it is at 2 and otherwise 2, so a pulse wrongly passed
  // on to group B would show.
  pulse.SetItemIndex(otherGroup == 2 ? 3 : 2);
  page.PulseChange();
  EXPECT_EQ(page.Laser(1)->Pulse, pulse.ItemIndex());
  EXPECT_EQ(page.Laser(1)->CurrentRange().Label, 40);
  EXPECT_EQ(page.Laser(0)->CurrentRange().Label, 180);
  EXPECT_EQ(page.Laser(2)->Pulse, otherGroup);
}

TEST_F(ParametersPage, CursorListsStayDisabledWhenTheFirstLaserForbidsThem)
{
  MakeInstrument({{"SM15", 1550, 180, "A"}});
  program.Write("etc/param.ini", "[Flags]\r\nL1L2=0\r\nHW_Filter=1\r\n");
  // Set before the page is created, and after MakeInstrument, which clears this path.
  otdr->ParamDescriptionFile = LinkProgram::Folder() + "etc\\param.ini";
  TMeasPrmSetup page(otdr.get());
  Bind(page);
  page.Load();
  EXPECT_FALSE(l1.Enabled());
  EXPECT_FALSE(l2.Enabled());
  // The filter key exists, the low-power one does not.
  EXPECT_TRUE(highRes.Enabled());
  EXPECT_FALSE(highRes.Checked());
  EXPECT_FALSE(lowPower.Enabled());
  highRes.Execute();
  // The action works the other way round from the key: switching high resolution on turns
  // HW_Filter from 1 to 0. A missing key would give 9.
  EXPECT_EQ(page.Laser(0)->GetFlag("HW_Filter", 9), 0);
}

}  // namespace
