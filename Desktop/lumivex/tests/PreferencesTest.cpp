// Preferences and recent files in etc_gui/ref_user.ini, and the view
// colours kept beside them.
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "Opentraces/TViewColors.h"
#include "Sd_prefs/TRefPreferences.h"

using vcl::UnicodeString;

namespace {

// Checks how preferences, recent files and view colours go to and from ref_user.ini.
// TRefPreferences and TViewColors share that file, each with sections of its own, so saving one
// must leave foreign sections in place. Most tests write raw ini text, read it into a new object
// and compare fields, or save and search the text. Write and Save return 0 on success and 2 when
// something at the file's path cannot be read, in which case it stays untouched. The recent-files
// table runs in memory only.
class PreferencesTest : public ProgramFolderTest {
protected:
  TRefPreferences Fresh() { return TRefPreferences(Folder()); }
};

}  // namespace

TEST_F(PreferencesTest, NoFileEmptySectionAndMissingKeys)
{
  // No file: the construction values.
  TRefPreferences none = Fresh();
  // With no file, Read leaves the fields as the constructor set them.
  none.Read();
  EXPECT_EQ(none.DistanceUnit, 0);
  EXPECT_EQ(none.CheckDevice, 0);
  EXPECT_EQ(none.LumivexServerAddr, UnicodeString(DefaultCloudServerAddress));

  // An empty [preferences]: the missing-key column.
  Write("etc_gui/ref_user.ini", "[preferences]\r\n");
  // Once the section exists, a missing key has its own default, which can differ from the
  // construction value: CheckDevice goes from 0 to 1 and the server address becomes empty.
  TRefPreferences empty = Fresh();
  empty.Read();
  EXPECT_EQ(empty.DistanceUnit, 1);
  EXPECT_EQ(empty.CheckDevice, 1);
  EXPECT_EQ(empty.LumivexServerAddr, u"");
  EXPECT_EQ(empty.ZoomHorzValue, 200);
  EXPECT_EQ(empty.WPS, (std::array<int, 5>{0, 0, 0, 640, 480}));

  // A file without the section changes nothing.
  Write("etc_gui/ref_user.ini", "[colors]\r\ncolor_00=1, 2, 3\r\n");
  // The section decides, not the file: without [preferences], CheckDevice stays at 0.
  TRefPreferences other = Fresh();
  other.Read();
  EXPECT_EQ(other.CheckDevice, 0);
}

TEST_F(PreferencesTest, ValuesAndShortPlacementsAreRead)
{
  Write("etc_gui/ref_user.ini",
        "[preferences]\r\nDistanceUnit=ft\r\nShowGrid=0\r\nLanguageFile=ru\r\nWPS=1, 10, 20\r\n"
        "EPS=0, 220, 220, 300, 120\r\nPrecision=4\r\n[recentfiles]\r\nRecentFile00=C:\\a.sor\r\n"
        "RecentFile03=C:\\d.sor\r\n");
  TRefPreferences p = Fresh();
  p.Read();
  EXPECT_EQ(p.DistanceUnit, 2);
  EXPECT_EQ(p.ShowGrid, 0);
  EXPECT_EQ(p.LanguageFile, u"ru");
  // Only three of the five numbers are stored; the last two are filled with 640 and 480, the same
  // values a missing key gives.
  EXPECT_EQ(p.WPS, (std::array<int, 5>{1, 10, 20, 640, 480}));
  EXPECT_EQ(p.EPS[3], 300);
  EXPECT_EQ(p.EPS[4], 120);
  EXPECT_EQ(p.Precision, 4);
  EXPECT_EQ(p.RecentFiles[0], u"C:\\a.sor");
  EXPECT_EQ(p.RecentFiles[3], u"C:\\d.sor");
  // Entries keep the slot of their number, so the gap between 00 and 03 stays empty and is not
  // closed up.
  EXPECT_EQ(p.RecentFiles[1], u"");
}

TEST_F(PreferencesTest, AFirstStartStoresEveryKey)
{
  TRefPreferences p = Fresh();
  p.ShowGrid = 0;
  p.WPS = {1, 5, 6, 700, 500};
  p.RecentFiles[0] = u"C:\\x.sor";
  ASSERT_EQ(p.Write(), 0);
  const std::string text = Read("etc_gui/ref_user.ini");
  EXPECT_NE(text.find("ShowGrid=0"), std::string::npos);
  EXPECT_NE(text.find("DistanceUnit=km"), std::string::npos);
  EXPECT_NE(text.find("WPS=1, 5, 6, 700, 500"), std::string::npos);
  // The test never sets this value: fields left alone are written too, with their construction
  // values.
  EXPECT_NE(text.find("SUN_WPS=557, 31, 676, 123, 3, 30, 122, 574"), std::string::npos);
  EXPECT_NE(text.find("RecentFile00=C:\\x.sor"), std::string::npos);
  EXPECT_NE(text.find("Add2BatchMode=1104"), std::string::npos);
  // No temporary file may be left beside the ini after a successful Write.
  EXPECT_FALSE(Exists("etc_gui/ref_user.ini.tmp"));

  TRefPreferences back = Fresh();
  back.Read();
  EXPECT_EQ(back.ShowGrid, 0);
  EXPECT_EQ(back.WPS, p.WPS);
  EXPECT_EQ(back.RecentFiles[0], u"C:\\x.sor");
}

TEST_F(PreferencesTest, WritingKeepsTheOtherSections)
{
  Write("etc_gui/ref_user.ini",
        "[DontShowMeThisDialogAgain]\r\nRegisterAssociations=7\r\n[preferences]\r\nShowGrid=1\r\n"
        "[ReportFonts]\r\nName=Arial\r\n");
  TRefPreferences p = Fresh();
  // Reading first means ShowGrid is the one preference that changes before the file is written
  // back.
  p.Read();
  p.ShowGrid = 0;
  ASSERT_EQ(p.Write(), 0);
  const std::string text = Read("etc_gui/ref_user.ini");
  EXPECT_NE(text.find("RegisterAssociations=7"), std::string::npos);
  EXPECT_NE(text.find("Name=Arial"), std::string::npos);
  EXPECT_NE(text.find("ShowGrid=0"), std::string::npos);
  // The section order is kept as well: the one that stood before [preferences] still comes first.
  EXPECT_LT(text.find("RegisterAssociations"), text.find("ShowGrid"));
}

TEST_F(PreferencesTest, AFileThatCannotBeReadIsNeverReplaced)
{
  // A folder in the file's place reads as nothing, as a locked file does.
  std::filesystem::create_directories(Host("etc_gui/ref_user.ini"));
  TRefPreferences p = Fresh();
  // A missing file is created and gives 0, but something unreadable in its place gives 2, so
  // existing settings are not overwritten with defaults.
  EXPECT_EQ(p.Write(), 2);
  TViewColors colours(Folder());
  EXPECT_EQ(colours.Save(), 2);
  EXPECT_TRUE(std::filesystem::is_directory(Host("etc_gui/ref_user.ini")));
}

TEST_F(PreferencesTest, AnUnreadableFileIsLeftAloneAndReported)
{
  Write("etc_gui/ref_user.ini", "[colors]\r\ncolor_00=1, 2, 3\r\n");
  std::filesystem::permissions(Host("etc_gui/ref_user.ini"), std::filesystem::perms::none);
  // An account such as root can read the file in spite of its permissions, and the refusal could
  // then not be provoked.
  if (std::ifstream(Host("etc_gui/ref_user.ini")).good())
    GTEST_SKIP() << "running with rights that read any file";
  TRefPreferences p = Fresh();
  EXPECT_EQ(p.Write(), 2);
  TViewColors colours(Folder());
  EXPECT_EQ(colours.Save(), 2);
  // The read right has to come back before the test can compare the contents.
  std::filesystem::permissions(Host("etc_gui/ref_user.ini"), std::filesystem::perms::owner_read);
  EXPECT_EQ(Read("etc_gui/ref_user.ini"), "[colors]\r\ncolor_00=1, 2, 3\r\n");
}

TEST(RecentFiles, Table)
{
  struct Case {
    std::vector<const char16_t*> before;
    const char16_t* opened;
    std::vector<const char16_t*> after;
  };
  // A file already listed swaps places with the first entry: X at index 2 goes to 0 and A to 2,
  // while B and Y stay. A new name is put in front and moves the others down, so a full list of
  // ten loses its last entry, "9". Names are compared without regard to case, and the spelling
  // already stored is the one kept.
  const Case cases[] = {
      {{u"A", u"B", u"X", u"Y"}, u"X", {u"X", u"B", u"A", u"Y"}},
      {{u"A", u"B"}, u"N", {u"N", u"A", u"B"}},
      {{u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"},
       u"new",
       {u"new", u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"}},
      {{u"a", u"b", u"c", u"c:\\data\\X.SOR"}, u"C:\\Data\\x.sor", {u"c:\\data\\X.SOR", u"b", u"c", u"a"}},
  };
  for (const Case& c : cases) {
    TRefPreferences p(u"C:\\");
    for (size_t i = 0; i < c.before.size(); ++i)
      p.RecentFiles[i] = c.before[i];
    p.AddRecentFile(c.opened);
    // Checks every slot, so an entry left behind after the expected ones fails too.
    for (size_t i = 0; i < TRefPreferences::RecentCount; ++i)
      EXPECT_EQ(p.RecentFiles[i], UnicodeString(i < c.after.size() ? c.after[i] : u"")) << i;
  }
}

TEST_F(PreferencesTest, ViewColoursStoredForms)
{
  Write("etc_gui/ref_user.ini",
        "[colors]\r\ncolor_00=255, 0, 0\r\ncolor_01=\r\ncolor_02=default\r\ncolor_10=DEFAULT\r\n"
        "color_11=300, 256, 1\r\n");
  TViewColors c(Folder());
  // Slots 1 and 10 get marker values before Load, to tell a colour that was kept from one that was
  // set.
  c.Colors[1] = 0x123456;
  c.Colors[10] = 0;
  c.Load();
  EXPECT_EQ(c.Colors[0], 0x0000FFu);  // R first
  EXPECT_EQ(c.Colors[1], 0x123456u);  // empty keeps
  EXPECT_EQ(c.Colors[2], 0u);         // "default" only means something for the background
  EXPECT_EQ(c.Colors[10], 0xB0E0E0u);
  // 300 becomes 44 (2C), 256 becomes 0 and 1 stays 1. Red sits in the low byte and blue in the
  // high one, giving 01002C.
  EXPECT_EQ(c.Colors[11], 0x01002Cu);  // each number modulo 256
  EXPECT_EQ(c.Colors[3], TViewColors::Defaults[3]);

  // A background equal to its default is saved as the word and not as three numbers. 030201 is
  // written low byte first, as 1, 2, 3.
  c.Colors[10] = 0xB0E0E0;
  c.Colors[4] = 0x030201;
  ASSERT_EQ(c.Save(), 0);
  const std::string text = Read("etc_gui/ref_user.ini");
  EXPECT_NE(text.find("color_10=default"), std::string::npos);
  EXPECT_NE(text.find("color_04=1, 2, 3"), std::string::npos);
  c.ResetColor(4);
  c.ResetColor(12);
  EXPECT_EQ(c.Colors[4], TViewColors::Defaults[4]);
}

TEST_F(PreferencesTest, ViewColoursOfAFirstStartAreStored)
{
  // There is no file yet, so Save has to create it along with the section.
  TViewColors c(Folder());
  ASSERT_EQ(c.Save(), 0);
  const std::string text = Read("etc_gui/ref_user.ini");
  EXPECT_NE(text.find("[colors]"), std::string::npos);
  EXPECT_NE(text.find("color_00=255, 0, 0"), std::string::npos);
  EXPECT_NE(text.find("color_10=default"), std::string::npos);
}
