/*
 * Drives TwIni through files in a temporary folder and through its text form. Input files are
 * built as raw UTF-16 bytes and saved ones are compared byte for byte, so line ends, key order and
 * blank lines all count. Load and Save answer 0 on success and 1 when the file cannot be opened or
 * created.
 */
#include "utility/TwIni.h"

#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"

namespace {

// Puts the low byte of each unit first, so '1' (0x0031) becomes 31 00. No byte-order mark is
// added; a case that wants one carries it in its text.
std::string Utf16Bytes(const std::u16string& text)
{
  std::string bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::u16string SaveText(const TwIni& ini)
{
  TwString text;
  ini.SaveToText(text);
  return text.c_str();
}

TEST(TwIni, LoadStripsCrAsWellAsLf)
{
  TempFolder dir;
  struct Case {
    const char* name;
    std::u16string text;
  };
  // The last case also ends without a line break, so its final key must be kept and the leading
  // mark must not spoil the first header.
  const Case cases[] = {
      {"crlf.ini", u"[Строки]\r\n1=Файл\r\n2=Правка\r\n"},
      {"lf.ini", u"[Строки]\n1=Файл\n2=Правка\n"},
      {"bom.ini", u"\uFEFF[Строки]\r\n1=Файл\r\n2=Правка"},
  };
  for (const auto& c : cases) {
    dir.Write(c.name, Utf16Bytes(c.text));
    TwIni ini;
    ASSERT_EQ(ini.Load(dir.Wide(c.name).c_str()), 0) << c.name;
    // Each text has a single header but the count after Load is 2, while a section made by SetInt
    // alone counts as 1 in the missing-file test.
    ASSERT_EQ(ini.GetSectionCount(), 2) << c.name;
    EXPECT_EQ(std::u16string(ini.GetString(u"Строки", u"1", u"")), u"Файл") << c.name;
    EXPECT_EQ(std::u16string(ini.GetString(u"Строки", u"2", u"")), u"Правка") << c.name;
  }
}

TEST(TwIni, SaveWritesUtf16WithLfAndSkipsEmptySections)
{
  TempFolder dir;
  TwIni ini(dir.Wide("held.ini").c_str());
  ini.AddSection(u"Пусто");
  ini.SetString(u"Меню", u"Открыть", u"Ctrl+O");
  ini.SetInt(u"Меню", u"n", 3);
  ini.AddLine(u"Меню", u"; комментарий");
  ASSERT_EQ(ini.Save(), 0);
  // The file gets bare LF and the text form CR LF. The added line stays after the keys, a blank
  // line closes the section, and the section without keys is absent from both.
  EXPECT_EQ(dir.Read("held.ini"), Utf16Bytes(u"[Меню]\nОткрыть=Ctrl+O\nn=3\n; комментарий\n\n"));
  EXPECT_EQ(SaveText(ini), u"[Меню]\r\nОткрыть=Ctrl+O\r\nn=3\r\n; комментарий\r\n\r\n");

  // A path given to Save replaces the held name for that call only.
  ASSERT_EQ(ini.Save(dir.Wide("other.ini").c_str()), 0);
  EXPECT_EQ(dir.Read("other.ini"), dir.Read("held.ini"));
  TwIni back(dir.Wide("other.ini").c_str());
  ASSERT_EQ(back.Load(), 0);
  EXPECT_EQ(back.GetInt(u"Меню", u"n", 0), 3);
  EXPECT_EQ(SaveText(back), SaveText(ini));
}

TEST(TwIni, TextFormAndGetters)
{
  TwIni ini;
  ini.LoadFromText(TwString(u"top=1\r\n[S]\r\nempty=\r\nx = 2.5\r\nlast=конец"));
  EXPECT_EQ(ini.GetInt(u"", u"top", 0), 1);
  // A key that is present but has no value gives the default, as a missing one does.
  EXPECT_EQ(ini.GetInt(u"S", u"empty", 4), 4);
  EXPECT_EQ(ini.GetDouble(u"S", u"empty", 4.5), 4.5);
  // The key name runs up to the equals sign, spaces included: "x = 2.5" is stored under "x ", so
  // asking for "x" falls back to 9.
  EXPECT_EQ(ini.GetDouble(u"S", u"x ", 0), 2.5);
  EXPECT_EQ(ini.GetDouble(u"S", u"x", 9), 9);
  EXPECT_EQ(std::u16string(ini.GetString(u"S", u"last", u"")), u"конец");
  ini.SetDouble(u"S", u"d", -0.125);
  EXPECT_EQ(std::u16string(ini.FindKey(u"S", u"d")->GetValue()), u"-0.125");
}

TEST(TwIni, MissingFileLeavesSectionsAndFailsToCreateInMissingFolder)
{
  TempFolder dir;
  TwIni ini;
  ini.SetInt(u"K", u"k", 1);
  EXPECT_EQ(ini.Load(dir.Wide("missing.ini").c_str()), 1);
  // The failed Load must not clear what was set in memory before it.
  EXPECT_EQ(ini.GetSectionCount(), 1);
  EXPECT_EQ(ini.Save(dir.Wide("no/folder.ini").c_str()), 1);
}

TEST(TwIni, LongLinesStayWhole)
{
  TempFolder dir;
  // 600 units take 1200 bytes in the file; a line cut by a fixed buffer would show as a shorter
  // value or a second key.
  const std::u16string value(600, u'ж');
  dir.Write("long.ini", Utf16Bytes(u"[S]\r\nk=" + value + u"\r\n"));
  TwIni ini(dir.Wide("long.ini").c_str());
  ASSERT_EQ(ini.Load(), 0);
  EXPECT_EQ(ini.FindSection(u"S")->GetKeyCount(), 1);
  EXPECT_EQ(std::u16string(ini.GetString(u"S", u"k", u"")), value);
}

}  // namespace
