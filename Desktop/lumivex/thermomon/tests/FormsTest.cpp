// The thresholds form against Thermo.ini and the automation setup against
// the preference record; pictures of both.
#include <fstream>
#include <sstream>

#include "MonitorFixtures.h"
#include "thermomon/TThermoMeasAutoSetup.h"
#include "thermomon/TfrmThermoTH.h"
#include "utility/TIni.h"
#include "win/TempMachine.h"
#include "win/user/Screen.h"

using namespace vcl;

namespace {

// Binary mode keeps the CR LF pairs as they are on disk. A file that cannot be opened gives an
// empty text.
std::string ReadAll(const std::filesystem::path& p)
{
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FormsTest : public ::testing::Test {
protected:
  // Messages left by a destroyed form are handled here, so they do not run into the next test.
  void TearDown() override { Pump(); }
  win::testing::TempMachine machine;
  std::filesystem::path Ini() const { return machine.Root() / "C" / "Thermo.ini"; }
};

// Thermo.ini holds thresholds as whole thousandths of a degree: 37500 is shown as 37.5 and -2500
// as -2.5. TH3 is missing from the file and shows as 0.
TEST_F(FormsTest, ThresholdsRoundTripThroughThermoIni)
{
  // The MAIN section has nothing to do with the form. It is there to show that OK rewrites its own
  // keys and keeps the rest of the file.
  WriteText(Ini(),
            "[MAIN]\r\ndeg_db=0.0135\r\n[THRESHOLDS]\r\nTHCount=1\r\nTH1=37500\r\nisTH1=1\r\nisVisible1=1\r\n"
            "TH2=-2500\r\nisTH2=0\r\n");
  {
    TfrmThermoTH f(nullptr);
    f.SetIniPath("C:\\Thermo.ini");
    // The handler is called directly, so the fields are filled without the form being put on the
    // screen.
    f.FormShow(&f);
    EXPECT_DOUBLE_EQ(f.EditThermoTH[0]->Value(), 37.5);
    EXPECT_TRUE(f.cbxEnableTH[0]->Checked());
    EXPECT_TRUE(f.cbxDrawTHLine[0]->Checked());
    EXPECT_DOUBLE_EQ(f.EditThermoTH[1]->Value(), -2.5);
    EXPECT_FALSE(f.cbxEnableTH[1]->Checked());
    EXPECT_DOUBLE_EQ(f.EditThermoTH[2]->Value(), 0);
    // 36.6 has no exact binary form, so its product with 1000 must be rounded to the nearest
    // integer rather than cut.
    f.EditThermoTH[2]->SetValue(36.6);
    f.cbxEnableTH[2]->SetChecked(true);
    f.btnOkClick(&f);
  }
  TIni ini("C:\\Thermo.ini");
  ASSERT_EQ(ini.Load(), 0);
  EXPECT_EQ(ini.GetInt("THRESHOLDS", "TH1", 0), 37500);
  EXPECT_EQ(ini.GetInt("THRESHOLDS", "TH2", 0), -2500);
  // The default 9 differs from the expected 0, so a missing key cannot pass for a stored 0.
  EXPECT_EQ(ini.GetInt("THRESHOLDS", "isTH2", 9), 0);    // switched off, value kept
  EXPECT_EQ(ini.GetInt("THRESHOLDS", "TH3", 0), 36600);  // not 36599
  EXPECT_EQ(ini.GetInt("THRESHOLDS", "isTH3", 0), 1);
  EXPECT_EQ(ini.GetInt("THRESHOLDS", "isVisible3", 9), 0);
  // The detection must read all three.
  EXPECT_EQ(ini.GetInt("THRESHOLDS", "THCount", 0), 3);
  EXPECT_EQ(std::string(ini.GetString("MAIN", "deg_db", "")), "0.0135");
}

// OK writes a count of at least three, the number of rows of the form. A greater count already in
// the file stays: 5 remains 5, so thresholds beyond the third are not cut off.
TEST_F(FormsTest, ThresholdsFormKeepsAGreaterCountAndMakesAMissingFile)
{
  // The folder alone is made, so the form starts without a file and has to create it on OK.
  std::filesystem::create_directories(machine.Root() / "C");
  {
    TfrmThermoTH f(nullptr);
    f.SetIniPath("C:\\Thermo.ini");
    f.FormShow(&f);
    EXPECT_DOUBLE_EQ(f.EditThermoTH[0]->Value(), 0);
    EXPECT_FALSE(f.cbxEnableTH[0]->Checked());
    f.btnOkClick(&f);
  }
  EXPECT_NE(ReadAll(Ini()).find("THCount=3"), std::string::npos);
  WriteText(Ini(), "[THRESHOLDS]\r\nTHCount=5\r\n");
  TfrmThermoTH f(nullptr);
  f.SetIniPath("C:\\Thermo.ini");
  f.FormShow(&f);
  f.btnOkClick(&f);
  EXPECT_NE(ReadAll(Ini()).find("THCount=5"), std::string::npos);
  // The form is shown for the picture alone; its checks are done by now.
  f.Show();
  Pump();
  win::user::SaveWindowToPng(f.Handle(), (ArtifactsFolder() / "thresholds_form.png").string().c_str());
}

struct IntervalCase {
  int storedMs;
  int autoMeas;
  double typedSeconds;  // < 0: the spin left alone
  int expectedMs;
  int expectedMode;
};

// The preference is in milliseconds, the field in whole seconds. 300 ms shows as 0, so writing the
// field back untouched would lose the value; OK converts it only after a change, as 5 to 5000.
TEST_F(FormsTest, AutomationSetupWritesThePreferencesOnOk)
{
  const IntervalCase cases[] = {
      {300, 2, -1, 300, 2},  // untouched: the milliseconds stay
      {300, 1, 5, 5000, 1},          {4000, 2, -1, 4000, 2},
      {1000, 0, 86400, 86400000, 0}, {2500, 5, -1, 2500, 0},  // no radio button for 5: stored as 0
  };
  for (const IntervalCase& c : cases) {
    TRefPreferences p;
    p.AutoMeasInterval = c.storedMs;
    p.AutoMeas = c.autoMeas;
    TThermoMeasAutoSetup d(nullptr, &p);
    EXPECT_EQ(d.EditAutoMeasInterval->Value(), c.storedMs / 1000);
    // The interval has a meaning in mode 2 alone, so its field is disabled in the others.
    EXPECT_EQ(d.EditAutoMeasInterval->Enabled(), c.autoMeas == 2);
    if (c.typedSeconds >= 0)
      d.EditAutoMeasInterval->SetValue(c.typedSeconds);
    d.btnOKClick(&d);
    EXPECT_EQ(p.AutoMeasInterval, c.expectedMs) << c.storedMs;
    EXPECT_EQ(p.AutoMeas, c.expectedMode) << c.autoMeas;
  }
}

TEST_F(FormsTest, AutomationSetupControlsFollowTheBoxes)
{
  TRefPreferences p;
  p.AutoSave = 1;
  p.AutoSaveDir = u"C:\\meas";
  p.FileNameTemplate = u"line";
  p.TemplatePath = u"C:\\templates\\t.sor";
  // The dialog fills its controls from the record on construction, so the record is complete
  // before this line.
  TThermoMeasAutoSetup d(nullptr, &p);
  EXPECT_FALSE(d.EditThermoTemplate->Enabled());
  // The hint carries the full path of the template.
  EXPECT_EQ(d.EditThermoTemplate->Hint(), u"C:\\templates\\t.sor");
  EXPECT_TRUE(d.EditAutoSaveFolder->Enabled());
  // Setting the box from code runs the same update as a click: the folder field and the name label
  // follow it at once.
  d.cbxAutoSave->SetChecked(false);
  EXPECT_FALSE(d.EditAutoSaveFolder->Enabled());
  EXPECT_FALSE(d.lblAutoSaveFileName->Enabled());
  EXPECT_EQ(d.EditAutoSaveFolder->Color(), clBtnFace);
  d.cbxTemplateAutoOpen->SetChecked(true);
  EXPECT_TRUE(d.btnBrowseForTemplate->Enabled());
  d.rbContinuously->SetChecked(true);
  EXPECT_EQ(d.Mode(), 1);
  d.Show();
  Pump();
  win::user::SaveWindowToPng(d.Handle(), (ArtifactsFolder() / "automation_setup.png").string().c_str());
  // The record changes here. Until OK the choices live in the controls.
  d.btnOKClick(&d);
  EXPECT_EQ(p.AutoSave, 0);
  EXPECT_EQ(p.TemplateAutoLoad, 1);
  EXPECT_EQ(p.AutoMeas, 1);
  // Texts of switched-off controls are stored as well.
  EXPECT_EQ(p.AutoSaveDir, u"C:\\meas");
  // Saving is switched off by now, yet folder and template must survive for when it is switched on
  // again.
  EXPECT_EQ(p.FileNameTemplate, u"line");
}

}  // namespace
