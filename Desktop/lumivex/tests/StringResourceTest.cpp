// The string table: built-in texts, language files replacing them by id,
// the header keys, charsets, and texts that carry a conversion.
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/StringFormat.h"
#include "Vcl_util/TStringResource.h"
#include "vcl/TStringList.h"
#include "win/rsrc.h"

using vcl::UnicodeString;

namespace {

// Each test gets a fresh table, because gtest builds a new fixture object per test. Load fills it
// in the order the program relies on: built-in texts first, then the language file over them.
class LanguageFileTest : public ProgramFolderTest {
protected:
  void Load(const std::string& lng)
  {
    // The built-in rows must be in before the file is read: a later entry with the same id wins,
    // and ids the file leaves out keep their English text.
    for (const TBuiltinStrings& table : BuiltinStringTables)
      strings.AddArray(table.Pairs, table.Count);
    Write("etc_gui/test.lng", lng);
    strings.SetFileName(Folder() + u"etc_gui\\test.lng");
    // A failed ASSERT here returns from Load only, so the calling test still runs its own checks.
    ASSERT_EQ(strings.LoadFromFile(), 0);
  }
  TStringResource strings;
};

}  // namespace

TEST_F(LanguageFileTest, OneKeyReplacesOneTextAndLeavesTheRestEnglish)
{
  // The file has no section line, so a text key is accepted ahead of any section.
  Load("3501=Quit?\r\n");
  EXPECT_EQ(strings.GetString(3501), u"Quit?");
  EXPECT_EQ(strings.GetString(3001), u"Error!");
  EXPECT_EQ(strings.GetString(50001), u"Event Markers");
  // Header defaults without a header.
  EXPECT_EQ(strings.GetCharset(), u"1251");
  EXPECT_EQ(strings.GetFontName(), u"MS Sans Serif");
  EXPECT_EQ(strings.GetLangId(), 2305);
}

TEST_F(LanguageFileTest, BackslashNIsABlankAndALineFeed)
{
  // The doubled backslash puts two characters, a backslash and an n, into the file. They become a
  // blank and a line feed, so one word too many would show up at the line's end only.
  Load("[texts]\r\n3501=Line one\\nLine two\r\n");
  EXPECT_EQ(strings.GetString(3501), u"Line one \nLine two");
}

TEST_F(LanguageFileTest, LaterDuplicatesWinAndKeysAreReadAsNumbers)
{
  // Counted on a separate table with the same rows, since the fixture's own table stays empty
  // until Load runs.
  const int before = [] {
    TStringResource s;
    for (const TBuiltinStrings& table : BuiltinStringTables)
      s.AddArray(table.Pairs, table.Count);
    return s.Count();
  }();
  // Both 3501 lines hit an existing row, 12abc adds id 12, and xyz, -1 and the four header keys
  // add none, so the count grows by exactly one.
  Load(
      "version=2.1\r\ncharset=2312\r\nfontname=Song\r\nlangid=2052\r\n"
      "[a]\r\n3501=first\r\n[b]\r\n3501=second\r\n12abc=leading digits\r\nxyz=no id\r\n-1=skipped\r\n");
  EXPECT_EQ(strings.GetString(3501), u"second");
  EXPECT_EQ(strings.GetString(12), u"leading digits");
  EXPECT_EQ(strings.Count(), before + 1);
  EXPECT_EQ(strings.GetVersion(), u"2.1");
  EXPECT_EQ(strings.GetCharset(), u"2312");
  EXPECT_EQ(strings.GetFontName(), u"Song");
  EXPECT_EQ(strings.GetLangId(), 2052);
}

TEST_F(LanguageFileTest, TextsAreTakenInTheAnsiCodePage)
{
  // One byte is one letter here: 0xC2 becomes U+0412. The result depends on 1251 being the ANSI
  // code page.
  Load("3501=\xC2\xFB\xE9\xF2\xE8?\r\n");  // "Выйти?" in code page 1251
  EXPECT_EQ(strings.GetString(3501), u"\u0412\u044B\u0439\u0442\u0438?");
}

TEST_F(LanguageFileTest, AMissingFileKeepsTheTexts)
{
  // A local table is used because Load would write a file and insist on reading it.
  TStringResource s;
  s.AddArray(BuiltinStringTables[0].Pairs, BuiltinStringTables[0].Count);
  s.SetFileName(Folder() + u"etc_gui\\none.lng");
  EXPECT_EQ(s.LoadFromFile(), -1);
  EXPECT_EQ(s.GetString(3501), u"Exit program?");
  // An unknown id gives an empty text, not an error.
  EXPECT_EQ(s.GetString(999999), u"");
}

TEST(StringResource, ResourceOfTheProgramThatIsMissingFails)
{
  TStringResource s;
  EXPECT_EQ(s.LoadFromResource(nullptr, u"ru", u"RESLANG"), -1);
}

TEST(StringResource, BuiltinTablesHoldTheTellingRows)
{
  TStringResource s;
  for (const TBuiltinStrings& table : BuiltinStringTables)
    s.AddArray(table.Pairs, table.Count);
  EXPECT_EQ(s.GetString(0), u"");
  EXPECT_EQ(s.GetString(5), u"ReflectHelp.chm");
  EXPECT_EQ(s.GetString(1001), u"&Cancel");
  EXPECT_EQ(s.GetString(2520), u"meas%02d.sor");
  // Built-in texts hold a bare line feed; the blank before it appears only in texts converted from
  // a backslash and n.
  EXPECT_EQ(s.GetString(3204), u"Can't load file.\nSome features are disabled.");
  EXPECT_EQ(s.GetString(4101), u"&Open...");
  EXPECT_EQ(s.GetString(5101), u"Open Existing Trace");
  EXPECT_EQ(s.GetString(20000), u"Information - [%s]");
  EXPECT_EQ(s.GetString(27000), u"Event Table - [%s]");
  EXPECT_EQ(s.GetString(60110), u"Upload File to Lumivex Cloud");
}

TEST(CharsetFromCodePage, Table)
{
  struct Case {
    const char16_t* text;
    int charset;
  };
  // 1251 and 2312 are translated, blanks around the number are ignored, and 0 to 255 pass through
  // as they are. Everything else, such as 256, -3, a word or nothing, falls back to 1.
  const Case cases[] = {{u"1251", 204}, {u" 1251 ", 204}, {u"2312", 134}, {u"0", 0}, {u"238", 238},
                        {u"255", 255},  {u"256", 1},      {u"x", 1},      {u"", 1},  {u"-3", 1}};
  for (const Case& c : cases)
    EXPECT_EQ(CharsetFromCodePage(c.text), c.charset) << UnicodeString(c.text).ToUtf8();
}

TEST(FormatStringText, OnlyTheNamedConversionIsReplaced)
{
  EXPECT_EQ(FormatStringText(u"meas%02d.sor", u"%02d", 7), u"meas07.sor");
  // The inserted name contains conversions of its own and comes out unchanged, so the value is not
  // scanned again after it is put in.
  EXPECT_EQ(FormatStringText(u"Event Table - [%s]", u"%s", UnicodeString(u"a%n%s.sor")), u"Event Table - [a%n%s.sor]");
  // A translation that lost or changed the conversion is shown as it is.
  EXPECT_EQ(FormatStringText(u"Tabelle %x %s", u"%s", UnicodeString(u"T")), u"Tabelle %x T");
  // Without the named conversion the number is dropped and the foreign %n is left as plain text.
  EXPECT_EQ(FormatStringText(u"no conversion %n", u"%02d", 3), u"no conversion %n");
  // A conversion the caller did not mean as a number is refused.
  EXPECT_EQ(FormatStringText(u"x%s", u"%s%n", 3), u"x%s");
}

TEST(StringResource, ALanguageResourceOfTheProgramAndTheListOfNames)
{
  TStringResource s;
  s.AddArray(BuiltinStringTables[0].Pairs, BuiltinStringTables[0].Count);
  // A null module means the running program, and type 10 is raw data (RT_RCDATA). The resource
  // obeys the same rules as a file: it replaces by id and leaves 3001 alone.
  ASSERT_EQ(s.LoadFromResource(nullptr, u"LANGTEST", MAKEINTRESOURCEW(10)), 0);
  EXPECT_EQ(s.GetString(3501), u"Quit?");
  EXPECT_EQ(s.GetString(4101), u"Open \nfile");
  EXPECT_EQ(s.GetVersion(), u"2");
  EXPECT_EQ(s.GetString(3001), u"Error!");

  vcl::TStringList names;
  ListResourceNames(&names, nullptr, MAKEINTRESOURCEW(10));
  ASSERT_EQ(names.Count(), 2);
  // A resource identified by a number is listed as # and that number, one with a name by its name.
  EXPECT_EQ(names.Strings(0), u"#7");
  EXPECT_EQ(names.Strings(1), u"LANGTEST");
}
