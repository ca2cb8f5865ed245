/*
 * Checks how TIni turns ini text into sections and keys and writes them back, with files in a
 * temporary folder and with text in memory. Most tests load or build an object, look at it through
 * the section and key pointers it hands out, and compare the saved text byte for byte. A getter
 * creates the key it does not find, so the order of lookups inside a test matters: a FindKey that
 * expects null comes before a getter for the same name. The last test also covers TwIni and
 * changes the file size limit of the whole process for the time of two saves.
 */
#include "utility/TIni.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "utility/TwIni.h"

namespace {

// The result is copied out of the local TString before that is destroyed. The copy ends at the
// first zero byte.
std::string SaveText(const TIni& ini)
{
  TString text;
  ini.SaveToText(text);
  return text.c_str();
}

// The object has no file name, so a test that wants to save it must call SetFileName first;
// without a name Save gives 1.
TIni FromText(const char* text)
{
  TIni ini;
  ini.LoadFromText(TString(text));
  return ini;
}

TEST(TIni, FileRoundTripKeepsCommentsOrderAndLeadingLines)
{
  TempFolder dir;
  // The two lines before the first header belong to a section with an empty name. The input has
  // one empty line, between Zeta and Alpha, and none after the leading lines or at the end.
  const std::string original =
      "; written by hand\r\n"
      "Top=1\r\n"
      "[Zeta]\r\n"
      "# first comment\r\n"
      "b=2\r\n"
      "a=1\r\n"
      "bare\r\n"
      "\r\n"
      "[Alpha]\r\n"
      "x = 3\r\n"
      ";c=not a key\r\n";
  dir.Write("in.ini", original);
  TIni ini(dir.Narrow("in.ini").c_str());
  ASSERT_EQ(ini.Load(), 0);
  // Sections keep the order of the file, so Zeta stays before Alpha.
  ASSERT_EQ(ini.GetSectionCount(), 3);
  EXPECT_STREQ(ini.GetSection(0)->GetName(), "");
  EXPECT_STREQ(ini.GetSection(1)->GetName(), "Zeta");
  EXPECT_STREQ(ini.GetSection(2)->GetName(), "Alpha");
  // A comment line is stored as a key and split at "=" like other lines: ";c=not a key" becomes
  // the name ";c" and the value "not a key". Saving joins them again.
  EXPECT_STREQ(ini.GetSection(2)->GetKey(1)->GetName(), ";c");

  ini.SetFileName(dir.Narrow("out.ini").c_str());
  ASSERT_EQ(ini.Save(), 0);
  // Empty lines of the input are not kept as keys. Saving puts one after each written section,
  // which is why the gap before [Alpha] is not doubled and new ones appear before [Zeta] and at
  // the end.
  EXPECT_EQ(dir.Read("out.ini"),
            "; written by hand\r\nTop=1\r\n\r\n"
            "[Zeta]\r\n# first comment\r\nb=2\r\na=1\r\nbare\r\n\r\n"
            "[Alpha]\r\nx = 3\r\n;c=not a key\r\n\r\n");
  EXPECT_EQ(SaveText(ini), dir.Read("out.ini"));
}

TEST(TIni, LoadAcceptsLfAndCrLfLineBreaks)
{
  TempFolder dir;
  dir.Write("lf.ini", "[S]\nk=v\n");
  dir.Write("crlf.ini", "[S]\r\nk=v\r\n");
  // With CR LF the value must still be "v": a CR left on the line would become part of it.
  for (const char* name : {"lf.ini", "crlf.ini"}) {
    TIni ini(dir.Narrow(name).c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_STREQ(ini.GetString("S", "k", "none"), "v") << name;
  }
}

TEST(TIni, BlanksAroundTheEqualsSignBelongToNameAndValue)
{
  TIni ini = FromText("[S]\r\nname = 5\r\n");
  // The name ends right at "=", so its trailing blank is needed to find the key. The value is "
  // 5", and the number parser skips the leading blank.
  EXPECT_EQ(ini.GetInt("S", "name ", 9), 5);
  EXPECT_STREQ(ini.FindKey("S", "name ")->GetValue(), " 5");
  // This check must precede the GetInt below, which adds the key "name" as a side effect.
  EXPECT_EQ(ini.FindKey("S", "name"), nullptr);
  EXPECT_EQ(ini.GetInt("S", "name", 9), 9);
  const TIniKey* created = ini.FindKey("S", "name");
  ASSERT_NE(created, nullptr);
  // The default 9 was returned but not stored: the new key has no value and would be saved as a
  // bare "name".
  EXPECT_FALSE(created->HasValue());
}

TEST(TIni, GettersGiveTheDefaultForAbsentEmptyOrUnparsableValues)
{
  TIni ini = FromText("[S]\r\nempty=\r\nword=abc\r\nbare\r\nnum=12abc\r\nreal=2.5e1x\r\n");
  struct Case {
    const char* key;
    int32_t i;
    double d;
    const char* s;
  };
  // Numbers are read from the start of the value up to the first character that does not fit:
  // "2.5e1x" is 2 as an integer, which stops at the point, and 25 as a double, which takes the
  // exponent too. An empty value counts as absent even for GetString, while "abc" fails as a
  // number but is a valid string.
  const Case cases[] = {
      {"empty", 7, 7.5, "dflt"},  {"word", 7, 7.5, "abc"},     {"bare", 7, 7.5, "dflt"},
      {"num", 12, 12.0, "12abc"}, {"real", 2, 25.0, "2.5e1x"}, {"missing", 7, 7.5, "dflt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini.GetInt("S", c.key, 7), c.i) << c.key;
    EXPECT_EQ(ini.GetDouble("S", c.key, 7.5), c.d) << c.key;
    EXPECT_STREQ(ini.GetString("S", c.key, "dflt"), c.s) << c.key;
  }
}

TEST(TIni, LookingUpMissingKeysCreatesThemForTheNextSave)
{
  TIni ini;
  EXPECT_EQ(ini.GetInt("New", "key", 3), 3);
  // The created key is written as a name without "=", so the default 3 does not reach the text.
  EXPECT_EQ(SaveText(ini), "[New]\r\nkey\r\n\r\n");
}

TEST(TIni, RepeatedKeysCollapseRepeatedCommentsStay)
{
  // Traced line by line: ";c" is added, "k=1" is added, the second ";c" is added again, "k=2"
  // changes k in place, "j" is added and "j=3" gives it a value. That leaves ;c, k, ;c, j.
  TIni ini = FromText("[S]\r\n;c\r\nk=1\r\n;c\r\nk=2\r\nj\r\nj=3\r\nk\r\n");
  TIniSection* s = ini.FindSection("S");
  ASSERT_EQ(s->GetKeyCount(), 4);
  EXPECT_STREQ(s->GetKey(0)->GetName(), ";c");
  EXPECT_STREQ(s->GetKey(2)->GetName(), ";c");
  // The last line "k" has no "=": the key loses its value.
  EXPECT_FALSE(s->FindKey("k")->HasValue());
  EXPECT_STREQ(s->FindKey("j")->GetValue(), "3");

  // Copying a section must carry its keys over one by one; going through a lookup by name would
  // merge the two ";c" lines and give 3.
  TIniSection copy(*s);
  EXPECT_EQ(copy.GetKeyCount(), 4);
  TIniSection merged("M");
  merged.SetKey("a", "1");
  merged.SetKey("a", "2");
  // SetKey follows the same rule as loading: "a" is updated in place, but a name that starts with
  // a comment sign is appended each time, giving a, #x, #x.
  merged.SetKey("#x", nullptr);
  merged.SetKey("#x", nullptr);
  EXPECT_EQ(merged.GetKeyCount(), 3);
  EXPECT_STREQ(merged.FindKey("a")->GetValue(), "2");
}

TEST(TIni, RepeatedHeaderContinuesOneSection)
{
  TIni ini = FromText("[A]\r\na=1\r\n[B]\r\nb=1\r\n[A]\r\nc=1\r\n");
  ASSERT_EQ(ini.GetSectionCount(), 3);  // the leading section, A and B
  EXPECT_EQ(ini.FindSection("A")->GetKeyCount(), 2);
  // The line c=1 moves up into the first [A] block. The leading section is counted above but has
  // no keys, so nothing is written for it.
  EXPECT_EQ(SaveText(ini), "[A]\r\na=1\r\nc=1\r\n\r\n[B]\r\nb=1\r\n\r\n");
}

TEST(TIni, LastLineWithoutLineBreak)
{
  TempFolder dir;
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    const char* value;
  };
  // The second case ends in a header with no line break and no keys, which must still create the
  // section; its null key skips the value check.
  const Case cases[] = {
      {"[S]\r\nkey=last value", "S", "key", "last value"},
      {"[S]\nk=1\n[Tail]", "Tail", nullptr, nullptr},
      {"[S]\r\nk=1\r\n\r\n", "S", "k", "1"},
  };
  for (const auto& c : cases) {
    dir.Write("t.ini", c.text);
    TIni fromFile(dir.Narrow("t.ini").c_str());
    ASSERT_EQ(fromFile.Load(), 0);
    TIni fromText = FromText(c.text);
    // Loading from a file and from text must agree on the end of input, so both objects get the
    // same checks.
    for (TIni* ini : {&fromFile, &fromText}) {
      ASSERT_NE(ini->FindSection(c.section), nullptr) << c.text;
      if (c.key != nullptr) {
        EXPECT_STREQ(ini->FindKey(c.section, c.key)->GetValue(), c.value);
      }
    }
  }
}

TEST(TIni, HeaderWithoutClosingBracketKeepsItsName)
{
  // Without "]" the name is the rest of the line after "[".
  TIni ini = FromText("[Open\r\nk=1\r\n");
  EXPECT_NE(ini.FindSection("Open"), nullptr);
}

TEST(TIni, EmptySectionsAreWrittenOnlyWhenAsked)
{
  TIni ini;
  ini.AddSection("Empty");
  ini.SetInt("Full", "n", 1);
  // A zero adds no key, but AddSection has already created the unnamed section, which matters for
  // the second save below.
  ini.AddSection("")->SetIntIfNonZero("zero", 0);
  EXPECT_EQ(ini.FindKey("", "zero"), nullptr);
  EXPECT_EQ(SaveText(ini), "[Full]\r\nn=1\r\n\r\n");
  ini.SetWriteEmptySections(true);
  // The unnamed section comes last and has neither a header nor keys, so all it adds is its
  // closing empty line. That is the third line break in a row at the end.
  EXPECT_EQ(SaveText(ini), "[Empty]\r\n\r\n[Full]\r\nn=1\r\n\r\n\r\n");
  ini.AddSection("")->SetIntIfNonZero("seven", 7);
  EXPECT_EQ(ini.GetInt("", "seven", 0), 7);
}

TEST(TIni, LinesLongerThanTheOldLineBufferStayWhole)
{
  TempFolder dir;
  // The value alone is 1000 characters; a reader that cuts long lines would turn the rest into a
  // further key, and the count of 2 would fail.
  const std::string value(1000, 'v');
  dir.Write("long.ini", "[S]\r\nk=" + value + "\r\nnext=1\r\n");
  TIni ini(dir.Narrow("long.ini").c_str());
  ASSERT_EQ(ini.Load(), 0);
  EXPECT_EQ(ini.FindSection("S")->GetKeyCount(), 2);
  EXPECT_EQ(std::string(ini.GetString("S", "k", "")), value);
  ini.SetFileName(dir.Narrow("long2.ini").c_str());
  ASSERT_EQ(ini.Save(), 0);
  EXPECT_EQ(dir.Read("long2.ini"), "[S]\r\nk=" + value + "\r\nnext=1\r\n\r\n");
}

TEST(TIni, SettersAndDeletion)
{
  TIni ini;
  ini.SetString("S", "s", "text");
  ini.SetInt("S", "i", -12);
  // Six significant digits in the "%g" style: the exponent of 0.000125 is -4, the smallest still
  // written without one, while 1e20 becomes "1e+20".
  ini.SetDouble("S", "d", 0.000125);
  ini.SetDouble("S", "big", 1e20);
  ini.SetString("S", "gone", "x");
  // A null value takes the value away but leaves the key, which is then saved as the bare line
  // "gone".
  ini.SetString("S", "gone", nullptr);
  EXPECT_EQ(SaveText(ini), "[S]\r\ns=text\r\ni=-12\r\nd=0.000125\r\nbig=1e+20\r\ngone\r\n\r\n");
  ini.DeleteKey("S", "gone");
  // Index 0 is the key "s", the first one set.
  ini.FindSection("S")->DeleteKey(0);
  EXPECT_EQ(SaveText(ini), "[S]\r\ni=-12\r\nd=0.000125\r\nbig=1e+20\r\n\r\n");
  // Deleting from an absent section does nothing and does not create it either: the section count
  // below is 0 once "S" is gone.
  ini.DeleteKey("Nope", "i");
  ini.DeleteSection("S");
  EXPECT_EQ(ini.GetSectionCount(), 0);
  // An index past the end gives null.
  EXPECT_EQ(ini.GetSection(0), nullptr);
}

TEST(TIni, FindOrAddLineMatchesTheWholeLineAgainstKeyNames)
{
  TIni ini;
  TIniKey* a = ini.FindOrAddLine("Files", "trace1.sor");
  // The line is already there as a key name, so the same key object comes back and nothing is
  // appended.
  EXPECT_EQ(ini.FindOrAddLine("Files", "trace1.sor"), a);
  ini.FindOrAddLine("Files", "trace2.sor");
  EXPECT_EQ(ini.FindSection("Files")->GetKeyCount(), 2);
  // A line with "=" never equals a key name: it is parsed and appended.
  ini.FindOrAddLine("S", "path=D:\\y");
  // The search compares "path=D:\y" with the name "path", finds no match and appends a second key
  // of that name.
  ini.FindOrAddLine("S", "path=D:\\y");
  EXPECT_EQ(ini.FindSection("S")->GetKeyCount(), 2);
  // AddLine updates the key of the parsed name instead.
  EXPECT_STREQ(ini.AddLine("S", "path=E:\\z")->GetValue(), "E:\\z");
  EXPECT_EQ(ini.FindSection("S")->GetKeyCount(), 2);
  // Of the two keys named "path" AddLine changes the first, the one FindKey would return.
  EXPECT_STREQ(ini.FindSection("S")->GetKey(0)->GetValue(), "E:\\z");
}

// Long sections (a parameter file's hundreds of entries) find keys through a
// name index; it must find what a scan in order finds: the first key of a
// name, at its place after appends and deletions.
TEST(TIni, LongSectionsFindTheFirstKeyOfANameAfterAppendsAndDeletions)
{
  // The section starts with k0 to k199 at the places 0 to 199, so the expected places can be
  // worked out by hand.
  TIniSection s("Long");
  for (int i = 0; i < 200; ++i)
    s.SetKey(("k" + std::to_string(i)).c_str(), std::to_string(i).c_str());
  // Repeated names through the line form, which appends without looking.
  s.FindOrAddLine("k5=again");
  // The repeats land at the end, at places 200 and 201, far behind the first keys of these names.
  s.FindOrAddLine("k150=again");
  s.FindOrAddLine(";comment");
  s.DeleteKey(0);
  s.DeleteKey("k100");
  // With k0 gone, place 3 holds k4. After the three deletions k5 is at 3, k42 at 40 and k150 at
  // 147, so an index that is not shifted along would give wrong places.
  s.DeleteKey(3);
  s.AddLine("k199=updated");
  s.AddLine("fresh=1");
  // The reference answer comes from a plain scan through GetKey, which does not depend on the name
  // lookup under test.
  const auto firstInOrder = [&](const std::string& name) {
    for (int32_t i = 0; i < s.GetKeyCount(); ++i)
      if (name == s.GetKey(i)->GetName())
        return i;
    return -1;
  };
  for (const std::string name : {"k0", "k1", "k4", "k5", "k100", "k150", "k199", "k42", ";comment", "fresh", "none"}) {
    // -2 is neither a place nor the -1 for a missing name, so the comparison also proves that
    // FindKey sets the position when it finds nothing.
    int32_t at = -2;
    TIniKey* key = s.FindKey(name.c_str(), &at);
    EXPECT_EQ(at, firstInOrder(name)) << name;
    EXPECT_EQ(key, at >= 0 ? s.GetKey(at) : nullptr) << name;
  }
  // "5" and not "again": the earlier of two equal names wins.
  EXPECT_STREQ(s.FindKey("k5")->GetValue(), "5");
  EXPECT_STREQ(s.FindKey("k199")->GetValue(), "updated");
  // Down to a short section and up again.
  while (s.GetKeyCount() > 10)
    s.DeleteKey(s.GetKeyCount() - 1);
  // The ten keys left are k1 to k3 and k5 to k11. Both keys named k150 are gone, and a stale index
  // entry would still lead to one.
  EXPECT_EQ(s.FindKey("k150"), nullptr);
  for (int i = 0; i < 100; ++i)
    s.SetKey(("n" + std::to_string(i)).c_str(), "x");
  int32_t at = -2;
  EXPECT_NE(s.FindKey("n99", &at), nullptr);
  // Ten old keys come first, so n99 is expected at place 109.
  EXPECT_EQ(at, firstInOrder("n99"));
  s.Clear();
  // Clearing must empty the name lookup together with the keys.
  EXPECT_EQ(s.FindKey("n99"), nullptr);
}

TEST(TIni, ThousandsOfKeysAreFoundAtTheirPlaces)
{
  // Names alike but for their numbers, appended past several growths of the
  // index, some of them twice: each is found at its first place, and names
  // that are not there are not found.
  TIniSection s("Many");
  for (int i = 0; i < 5000; ++i) {
    s.FindOrAddLine(("Label" + std::to_string(i) + "=" + std::to_string(i)).c_str());
    // For i = 97 this repeats Label48. Since i / 2 is never above i, the name has been added
    // before, and the repeat always stands behind the first one. There are 52 repeats, so 5052
    // keys in all.
    if (i % 97 == 0)
      s.FindOrAddLine(("Label" + std::to_string(i / 2) + "=again").c_str());
  }
  std::vector<int32_t> firstAt(5000, -1);
  // Walking from the end lets an earlier key overwrite a later one of the same name, so the first
  // place is what remains. The number starts after the five letters of "Label".
  for (int32_t k = s.GetKeyCount() - 1; k >= 0; --k) {
    const std::string name = s.GetKey(k)->GetName();
    firstAt[static_cast<size_t>(std::stoi(name.substr(5)))] = k;
  }
  for (int i = 0; i < 5000; ++i) {
    int32_t at = -2;
    const TIniKey* key = s.FindKey(("Label" + std::to_string(i)).c_str(), &at);
    ASSERT_EQ(at, firstAt[static_cast<size_t>(i)]) << i;
    ASSERT_EQ(key, s.GetKey(at)) << i;
    // The added "x" gives a name that shares its whole beginning with an existing key, so a match
    // on a prefix would show here.
    EXPECT_EQ(s.FindKey(("Label" + std::to_string(i) + "x").c_str()), nullptr) << i;
  }
  EXPECT_EQ(s.FindKey("Label5000"), nullptr);
  EXPECT_EQ(s.FindKey(""), nullptr);
}

TEST(TIni, ALargeFileLoadsWholeWhereverItsLineBreaksFall)
{
  // Some hundred kilobytes: lines and their CR LF pairs fall across every
  // offset of whatever pieces the file is read in.
  TempFolder dir;
  std::string keys;
  // The values grow from 0 to 22 letters and start over, so line lengths keep changing and the
  // breaks do not settle into a fixed step.
  for (int i = 0; i < 6000; ++i)
    keys +=
        "key" + std::to_string(i) + "=" + std::string(static_cast<size_t>(i % 23), 'v') + std::to_string(i) + "\r\n";
  // The last line has no line break, so the end of the file is tested after many reads as well.
  const std::string text = "[S]\r\n" + keys + "[T]\r\nlast=1";
  dir.Write("large.ini", text);
  TIni ini(dir.Narrow("large.ini").c_str());
  ASSERT_EQ(ini.Load(), 0);
  ASSERT_EQ(ini.FindSection("S")->GetKeyCount(), 6000);
  for (int i = 0; i < 6000; ++i)
    ASSERT_EQ(std::string(ini.GetString("S", ("key" + std::to_string(i)).c_str(), "")),
              std::string(static_cast<size_t>(i % 23), 'v') + std::to_string(i))
        << i;
  EXPECT_EQ(ini.GetInt("T", "last", 0), 1);
  // Written back with an empty line after each section.
  EXPECT_TRUE(SaveText(ini) == "[S]\r\n" + keys + "\r\n[T]\r\nlast=1\r\n\r\n");
}

TEST(TIni, FileErrors)
{
  TempFolder dir;
  TIni ini(dir.Narrow("missing.ini").c_str());
  ini.SetInt("Kept", "k", 1);
  // A failed load returns 1 and leaves the keys set before it in place.
  EXPECT_EQ(ini.Load(), 1);
  EXPECT_EQ(ini.GetInt("Kept", "k", 0), 1);

  TIni noFolder(dir.Narrow("no\\such\\folder.ini").c_str());
  noFolder.SetInt("S", "k", 1);
  // Save does not create missing folders.
  EXPECT_EQ(noFolder.Save(), 1);
  TIni unnamed;
  EXPECT_EQ(unnamed.Load(), 1);
  EXPECT_EQ(unnamed.Save(), 1);
}

TEST(TIni, WriteFailureAfterOpeningIsReported)
{
  // On Linux /dev/full can be opened, but writes to it fail for lack of space. This separates a
  // write error from the open errors tested above.
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full";
  TIni ini("Z:\\dev\\full");
  ini.SetString("S", "k", std::string(100000, 'x').c_str());
  EXPECT_EQ(ini.Save(), 1);
}

TEST(TIni, CyrillicNamesAndValuesIn1251)
{
  TempFolder dir;
  // [Раздел] Ключ=Значение in code page 1251.
  const std::string text = "[\xD0\xE0\xE7\xE4\xE5\xEB]\r\n\xCA\xEB\xFE\xF7=\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5\r\n";
  // In this code page each letter is one byte above 0x7F, negative where char is signed. Names
  // must match and values must come back byte for byte, with no conversion.
  dir.Write("ru.ini", text);
  TIni ini(dir.Narrow("ru.ini").c_str());
  ASSERT_EQ(ini.Load(), 0);
  EXPECT_STREQ(ini.GetString("\xD0\xE0\xE7\xE4\xE5\xEB", "\xCA\xEB\xFE\xF7", ""), "\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5");
  EXPECT_EQ(SaveText(ini), text + "\r\n");
}

}  // namespace

// A save that fails midway (the disk full) leaves the old file whole and no
// temporary file beside it; the narrow and the wide class alike.
TEST(TIni, AFailedSaveKeepsTheOldFile)
{
  TempFolder dir;
  const std::string old = "[Old]\r\nkept=1\r\n\r\n";
  dir.Write("n.ini", old);
  dir.Write("w.ini", old);
  TIni narrow(dir.Narrow("n.ini").c_str());
  TwIni wide(dir.Wide("w.ini").c_str());
  // 64 KiB is well above the 4096 byte limit set below, so both saves must fail partway.
  const std::string value(64 * 1024, 'v');
  narrow.SetString("New", "big", value.c_str());
  wide.SetString(u"New", u"big", std::u16string(value.begin(), value.end()).c_str());

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Lowering just the soft limit lets the process raise it again afterwards.
  small.rlim_cur = 4096;
  // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit fails
  // with an error that Save can report.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The results are kept and checked after the limit is restored, since a failed ASSERT would
  // leave the function and keep the limit in force for the tests that follow.
  const int narrowResult = narrow.Save();
  const int wideResult = wide.Save();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  EXPECT_EQ(narrowResult, 1);
  EXPECT_EQ(wideResult, 1);
  EXPECT_EQ(dir.Read("n.ini"), old);
  EXPECT_EQ(dir.Read("w.ini"), old);
  // Just n.ini and w.ini may remain; a temporary file left behind would make it three.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Host("")))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);
  // Once the disk has room, the save replaces the file.
  ASSERT_EQ(narrow.Save(), 0);
  // The failed save did not touch the keys in memory, so the same object can be saved again.
  EXPECT_NE(dir.Read("n.ini").find("big="), std::string::npos);
}
