/*
 * Checks the file search calls against a folder tree on disk, where the drive C: is the folder C
 * under the root of a temporary machine. One table tests the name matcher alone. The other tests
 * start from a tree that SetUp builds afresh, search it through Windows paths and compare the
 * names found, including their order. Tests that need just the names go through Names, which runs
 * a search from open to close. Those that look at records, handles or changes during a search make
 * the calls themselves.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin/path.h"
#include "standin/text.h"
#include "win/TempMachine.h"

namespace fs = std::filesystem;

namespace {

TEST(FileSpec, WindowsWildcardRules)
{
  struct Row {
    const char16_t* pattern;
    const char16_t* name;
    bool matches;
  };
  const Row rows[] = {
      {u"*", u"abc", true},
      {u"*", u".profile", true},
      {u"*.*", u"abc", true},  // names without a dot too
      {u"*.*", u"a.b.c", true},
      {u"*.*", u".", true},
      {u"*.", u"abc", true},  // names without extension
      {u"*.", u"a.b", false},
      {u"*.", u"a.b.", true},
      {u"*.sor", u"X.SOR", true},
      {u"*.SOR", u"trace.sor", true},
      {u"*.sor", u"x.sor.pdf", false},
      {u"*.pdf", u"x.sor.pdf", true},
      {u"*.sor", u".sor", true},
      {u"*.sor", u"sor", false},
      {u"*.so", u"x.sor", false},
      {u"*sor", u"x.sor", true},
      {u"meas*.sor", u"Meas12.sor", true},
      {u"meas*.sor", u"trace12.sor", false},
      {u"?", u"a", true},
      {u"?", u"ab", false},
      {u"a?c", u"abc", true},
      {u"a?c", u"ac", false},
      {u"a?", u"a", true},          // '?' at the end may match nothing
      {u"??.sor", u"a.sor", true},  // and before a dot
      {u"??.sor", u"abc.sor", false},
      {u"?.sor", u"ab.sor", false},
      {u"x.sor", u"X.Sor", true},  // plain names without regard to case
      {u"x.sor", u"x.sorx", false},
      {u"abc.", u"abc", true},
      {u"*a*b*", u"xaybz", true},
      {u"*a*b*", u"xbya", false},
      {u"отчёт*.txt", u"ОТЧЁТ 1.TXT", true},
      {u"*.*.*", u"a.b", true},
  };
  // One loop covers the whole table, so the pair is printed to show which row failed.
  for (const auto& row : rows)
    EXPECT_EQ(win::MatchesFileSpec(row.pattern, row.name), row.matches)
        << win::Utf16ToUtf8(row.pattern) << " vs " << win::Utf16ToUtf8(row.name);
}

// C:\tree with a.sor, B.SOR, c.sor.pdf, noext, readme.txt (11 bytes), sub\, empty\.
class FindTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The mixed case matters: in byte order "B.SOR" would come before "a.sor", so the expected
    // lists also show that sorting ignores case.
    for (const char* f : {"a.sor", "B.SOR", "c.sor.pdf", "noext"})
      Touch(f, "");
    Touch("readme.txt", "hello world");
    fs::create_directories(root_ / "C/tree/sub");
    fs::create_directories(root_ / "C/tree/empty");
  }
  void Touch(const std::string& name, const std::string& text)
  {
    // SetUp calls this before the tree exists, and ofstream creates no folders.
    fs::create_directories(root_ / "C/tree");
    // The stream is a temporary, so the file is closed by the end of this statement and a
    // following search sees its full size.
    std::ofstream(root_ / "C/tree" / name) << text;
  }
  // Every name a search gives, or the error of FindFirstFileW as "#code".
  static std::vector<std::string> Names(const char16_t* pattern)
  {
    std::vector<std::string> out;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(pattern, &d);
    // Failure is INVALID_HANDLE_VALUE, not null, and there is then nothing to close.
    if (h == INVALID_HANDLE_VALUE)
      return {"#" + std::to_string(GetLastError())};
    // FindFirstFileW has already filled in the first match, so it is stored before the next one is
    // asked for.
    do
      out.push_back(win::Utf16ToUtf8(d.cFileName));
    while (FindNextFileW(h, &d));
    // Read before FindClose, which could change the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return out;
  }

  win::testing::TempMachine machine_;
  // Initialised from machine_, so it must stay declared after it.
  const fs::path& root_ = machine_.Root();
};

using List = std::vector<std::string>;

TEST_F(FindTest, DesktopSearchesListMatchesWithDotEntries)
{
  // The dot entries go through the pattern like other names, and "*.sor" leaves them out.
  EXPECT_EQ(Names(u"C:\\tree\\*.sor"), (List{"a.sor", "B.SOR"}));
  EXPECT_EQ(Names(u"c:\\TREE\\*"),
            (List{".", "..", "a.sor", "B.SOR", "c.sor.pdf", "empty", "noext", "readme.txt", "sub"}));
  // Folders count as names without extension, and so do "." and "..".
  EXPECT_EQ(Names(u"C:\\tree\\*."), (List{".", "..", "empty", "noext", "sub"}));
  EXPECT_EQ(Names(u"C:/tree/*.PDF"), (List{"c.sor.pdf"}));
  // The ".." is resolved before the lookup, and the name comes back in the case it has on disk.
  EXPECT_EQ(Names(u"C:\\tree\\sub\\..\\README.TXT"), (List{"readme.txt"}));
  EXPECT_EQ(Names(u"C:\\tree\\empty\\*"), (List{".", ".."}));
  // Relative to the current directory.
  EXPECT_EQ(Names(u"tree\\?.sor"), (List{"a.sor", "B.SOR"}));
}

TEST_F(FindTest, RootsHaveNoDotEntries)
{
  EXPECT_EQ(Names(u"C:\\*"), (List{"tree"}));
  // Without a drive letter the search starts one level higher, where the drive itself is the
  // entry.
  EXPECT_EQ(Names(u"\\*"), (List{"C"}));
}

TEST_F(FindTest, SearchesReportWhatIsMissing)
{
  // The numbers are Win32 codes: 2 is ERROR_FILE_NOT_FOUND, 3 ERROR_PATH_NOT_FOUND, 123
  // ERROR_INVALID_NAME and 267 ERROR_DIRECTORY, the last for a file used as a folder.
  EXPECT_EQ(Names(u"C:\\tree\\*.bak"), (List{"#2"}));  // nothing matches
  EXPECT_EQ(Names(u"C:\\tree\\missing"), (List{"#2"}));
  EXPECT_EQ(Names(u"C:\\nowhere\\*"), (List{"#3"}));  // the folder is missing
  EXPECT_EQ(Names(u"C:\\nowhere\\deeper\\*"), (List{"#3"}));
  EXPECT_EQ(Names(u"C:\\tree\\readme.txt\\*"), (List{"#267"}));
  EXPECT_EQ(Names(u"C:\\tree\\"), (List{"#2"}));  // a trailing separator
  EXPECT_EQ(Names(u"C:\\tree\\a|b"), (List{"#123"}));
  // No such folder exists either, yet the answer is 123 and not 3: a bad character outranks a
  // missing folder.
  EXPECT_EQ(Names(u"C:\\tr<e\\*"), (List{"#123"}));
}

TEST_F(FindTest, LibrarySearchesFindTheSharedObjectsUnderTheirDllNames)
{
  // What LoadLibrary("uistrings_ru.dll") loads is uistrings_ru.so.
  Touch("uistrings_ru.so", "");
  Touch("uistrings_en.so", "");
  Touch("uistrings_de.dll", "");
  Touch("uistrings_en.dll", "");  // both forms: listed once
  // Its extension only begins with ".so", so it must appear in neither the .dll nor the .so list.
  Touch("uistrings_x.sor", "");
  // The first name is a real .dll, the second exists in both forms, and the third is only a .so
  // shown under its .dll name.
  EXPECT_EQ(Names(u"C:\\tree\\uistrings_*.dll"), (List{"uistrings_de.dll", "uistrings_en.dll", "uistrings_ru.dll"}));
  EXPECT_EQ(Names(u"C:\\tree\\UISTRINGS_RU.DLL"), (List{"uistrings_ru.dll"}));
  // Other searches see the files as they are.
  EXPECT_EQ(Names(u"C:\\tree\\uistrings_*.so"), (List{"uistrings_en.so", "uistrings_ru.so"}));
  // This pattern would match the .dll name too, but it does not end in .dll, so the real name is
  // given.
  EXPECT_EQ(Names(u"C:\\tree\\uistrings_r*"), (List{"uistrings_ru.so"}));
}

TEST_F(FindTest, InstrumentSearchesListOnlyRealEntries)
{
  // Must come before the searches, since the same calls give dot entries and error 2 without it.
  win::SetMachineKind(win::MachineKind::Instrument);
  EXPECT_EQ(Names(u"C:\\tree\\*"), (List{"a.sor", "B.SOR", "c.sor.pdf", "empty", "noext", "readme.txt", "sub"}));
  // An empty folder, and a search that matches nothing, end as an enumeration does.
  EXPECT_EQ(Names(u"C:\\tree\\empty\\*"), (List{"#18"}));
  // 18 is ERROR_NO_MORE_FILES. A missing folder still gives 3, so a caller can tell it from an
  // empty one.
  EXPECT_EQ(Names(u"C:\\tree\\*.bak"), (List{"#18"}));
  EXPECT_EQ(Names(u"C:\\nowhere\\*"), (List{"#3"}));
}

TEST_F(FindTest, EntriesCarryAttributesSizesAndTimes)
{
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"C:\\tree\\READ*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(d.cFileName), u"readme.txt");
  EXPECT_EQ(d.nFileSizeLow, 11u);
  EXPECT_EQ(d.nFileSizeHigh, 0u);
  EXPECT_EQ(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  WIN32_FILE_ATTRIBUTE_DATA a{};
  // The write time depends on when the test runs, so it is compared with what a second call
  // reports for the same file.
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\tree\\readme.txt", GetFileExInfoStandard, &a));
  EXPECT_EQ(d.ftLastWriteTime.dwLowDateTime, a.ftLastWriteTime.dwLowDateTime);
  EXPECT_EQ(d.ftLastWriteTime.dwHighDateTime, a.ftLastWriteTime.dwHighDateTime);
  EXPECT_TRUE(FindClose(h));

  // A folder looked up by its own name, in its own case.
  h = FindFirstFileW(u"C:\\TREE\\SUB", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(d.cFileName), u"sub");
  // Masked, because other attribute bits may be set as well.
  EXPECT_EQ(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(FindClose(h));
}

TEST_F(FindTest, SearchesSeeTheFolderAsItWasAtTheStart)
{
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"C:\\tree\\*.sor", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Matches the pattern but is created after the search began, so it must not turn up below.
  Touch("late.sor", "");
  std::vector<std::string> seen{win::Utf16ToUtf8(d.cFileName)};
  while (FindNextFileW(h, &d))
    seen.push_back(win::Utf16ToUtf8(d.cFileName));
  EXPECT_EQ(seen, (List{"a.sor", "B.SOR"}));
  // The end stays the end.
  EXPECT_FALSE(FindNextFileW(h, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
}

TEST_F(FindTest, FindHandlesAreKernelObjects)
{
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"C:\\tree\\*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FindClose(h));
  // Cleared so that the code checked next must come from the second close.
  SetLastError(0);
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindNextFileW(h, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // A file handle is no search.
  HANDLE f = CreateFileW(u"C:\\tree\\a.sor", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindClose(f));
  EXPECT_FALSE(FindNextFileW(f, &d));
  // The refused FindClose left the file handle open, so it still has to be closed here.
  EXPECT_TRUE(CloseHandle(f));
}

TEST_F(FindTest, AnsiSearchesGiveNamesInTheAnsiCodePage)
{
  Touch("Отчёт.sor", "");
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("C:\\tree\\\xEE\xF2*.SOR", &d);  // "от" in 1251
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The first letter is the capital \xCE although the pattern had the small \xEE: case is ignored
  // for Cyrillic too, and the stored name is returned.
  EXPECT_EQ(std::string(d.cFileName), "\xCE\xF2\xF7\xB8\xF2.sor");
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
}

}  // namespace
