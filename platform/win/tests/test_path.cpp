/*
 * Checks the mapping between Windows paths and host paths under a machine root, in both
 * directions. ToHostPath resolves dots, separators and drive letters by text and then matches the
 * existing folders without regard to case, while ToWindowsPath goes back and depends on the
 * machine kind. The Win32 calls for the current directory and for full path names work on the same
 * mapping, so the tests set a directory through one call and see its effect in the others. Machine
 * root, kind and current directory are process-wide state, which is why each fixture test has a
 * TempMachine of its own.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "standin/path.h"
#include "standin/text.h"
#include "win/TempMachine.h"

namespace fs = std::filesystem;

namespace {

// A machine root of its own for each test.
class PathTest : public ::testing::Test {
protected:
  // Creates the file together with its missing parent folders; the names on disk are what the
  // mapping has to find again.
  void Touch(const fs::path& rel)
  {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << "x";
  }

  win::testing::TempMachine machine_;
  // A reference into machine_, which therefore has to be declared before it.
  const fs::path& root_ = machine_.Root();
};

TEST_F(PathTest, ExistingComponentsMatchWithoutRegardToCase)
{
  Touch("Hard Disk/Data/x.sor");
  EXPECT_EQ(win::ToHostPath(u"\\HARD DISK\\data\\X.SOR"), root_ / "Hard Disk/Data/x.sor");
  EXPECT_EQ(win::ToHostPath(u"/hard disk/DATA/x.Sor"), root_ / "Hard Disk/Data/x.sor");
  // Missing parts are taken as written, below the deepest one that exists.
  EXPECT_EQ(win::ToHostPath(u"\\hard disk\\New\\Trace.SOR"), root_ / "Hard Disk/New/Trace.SOR");
  // Case mapping covers Cyrillic names too.
  Touch("Данные/Отчёт.txt");
  EXPECT_EQ(win::ToHostPath(u"\\ДАННЫЕ\\ОТЧЁТ.TXT"), root_ / "Данные/Отчёт.txt");
}

TEST_F(PathTest, AnExactNameWinsOverOtherCases)
{
  Touch("d/abc");
  Touch("d/ABC");
  EXPECT_EQ(win::ToHostPath(u"\\d\\abc"), root_ / "d/abc");
  EXPECT_EQ(win::ToHostPath(u"\\d\\ABC"), root_ / "d/ABC");
  // Neither name is exact here. "ABC" sorts before "abc" by bytes, so the result does not depend
  // on the order in which the folder lists its entries.
  EXPECT_EQ(win::ToHostPath(u"\\d\\Abc"), root_ / "d/ABC");  // first in byte order
}

TEST_F(PathTest, DotsSeparatorsAndRootsResolveByText)
{
  Touch("Hard Disk/Data/x.sor");
  struct Row {
    const char16_t* windows;
    const char* host;  // below the root
  };
  const Row rows[] = {
      {u"\\Hard Disk\\.\\Data\\..\\Data\\x.sor", "Hard Disk/Data/x.sor"},
      {u"\\Hard Disk\\\\Data//x.sor", "Hard Disk/Data/x.sor"},
      {u"\\..\\..\\Hard Disk", "Hard Disk"},
      {u"\\\\?\\C:\\x", "C/x"},
      {u"c:\\Work\\a.txt", "C/Work/a.txt"},
      {u"D:/b", "D/b"},
      {u"C:\\..\\x", "C/x"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(win::ToHostPath(row.windows), root_ / row.host) << win::Utf16ToUtf8(row.windows);
}

TEST_F(PathTest, DriveFoldersMatchWithoutRegardToCase)
{
  Touch("c/Program Files/app.ini");
  // The folder on disk is "c": an existing drive folder is matched like other names, and the
  // upper-case "C" is used when there is none.
  EXPECT_EQ(win::ToHostPath(u"C:\\PROGRAM FILES\\App.ini"), root_ / "c/Program Files/app.ini");
}

TEST_F(PathTest, DriveZNamesTheHostFileSystem)
{
  EXPECT_EQ(win::ToHostPath(u"Z:\\dev\\null"), fs::path("/dev/null"));
  EXPECT_EQ(win::ToHostPath(u"z:/"), fs::path("/"));
  EXPECT_EQ(win::ToWindowsPath("/usr/lib"), u"Z:\\usr\\lib");
  EXPECT_EQ(win::ToHostPath(win::ToWindowsPath("/usr/lib")), fs::path("/usr/lib"));
}

TEST_F(PathTest, WindowsPathsOfHostPathsFollowTheMachine)
{
  EXPECT_EQ(win::ToWindowsPath(root_ / "C/Work/a.txt"), u"C:\\Work\\a.txt");
  EXPECT_EQ(win::ToWindowsPath(root_ / "Hard Disk/Data"), u"\\Hard Disk\\Data");
  EXPECT_EQ(win::ToWindowsPath(root_), u"\\");
  // Written as "Z:\x" this folder would map back to /x on the host, so it keeps the rooted form.
  EXPECT_EQ(win::ToWindowsPath(root_ / "Z/x"), u"\\Z\\x");  // Z: is the host's
  // The instrument kind has no drive letters: the folder C is now an ordinary folder below the
  // root.
  win::SetMachineKind(win::MachineKind::Instrument);
  EXPECT_EQ(win::ToWindowsPath(root_ / "C/Work"), u"\\C\\Work");
  EXPECT_EQ(win::ToWindowsPath(root_ / "Hard Disk/Data/x.sor"), u"\\Hard Disk\\Data\\x.sor");
}

TEST_F(PathTest, RelativePathsFollowTheCurrentDirectory)
{
  Touch("C/Work/sub/a.txt");
  Touch("C/Other/b.txt");
  ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\work\\"));
  WCHAR buffer[MAX_PATH];
  // "C:\work" has 7 characters: the drive letter became upper case and the last separator went,
  // but "work" keeps the caller's spelling. With its NUL that is the 8 expected at the end.
  ASSERT_EQ(GetCurrentDirectoryW(MAX_PATH, buffer), 7u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\work");
  EXPECT_EQ(win::ToHostPath(u"sub\\a.txt"), root_ / "C/Work/sub/a.txt");
  EXPECT_EQ(win::ToHostPath(u".\\sub\\..\\sub\\A.TXT"), root_ / "C/Work/sub/a.txt");
  EXPECT_EQ(win::ToHostPath(u"..\\other\\b.txt"), root_ / "C/Other/b.txt");
  EXPECT_EQ(win::ToHostPath(u"C:sub"), root_ / "C/Work/sub");  // drive-relative, same drive
  EXPECT_EQ(win::ToHostPath(u"D:sub"), root_ / "D/sub");       // another drive: its root
  EXPECT_EQ(win::ToHostPath(u"\\x"), root_ / "x");             // rooted: the machine root

  // A buffer too small gets the size needed with its NUL.
  EXPECT_EQ(GetCurrentDirectoryW(5, buffer), 8u);
}

TEST_F(PathTest, SetCurrentDirectoryNeedsAnExistingFolder)
{
  Touch("C/Work/a.txt");
  struct Row {
    const char16_t* path;
    DWORD error;
  };
  // A missing last component gives "file not found", a missing folder before it "path not found";
  // a file in the folder's place and a forbidden character have codes of their own.
  const Row rows[] = {
      {u"C:\\Work\\missing", ERROR_FILE_NOT_FOUND},
      {u"C:\\nowhere\\missing", ERROR_PATH_NOT_FOUND},
      {u"C:\\Work\\a.txt", ERROR_DIRECTORY},
      {u"C:\\Wo|rk", ERROR_INVALID_NAME},
  };
  for (const auto& row : rows) {
    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryW(row.path)) << win::Utf16ToUtf8(row.path);
    EXPECT_EQ(GetLastError(), row.error) << win::Utf16ToUtf8(row.path);
  }
  WCHAR buffer[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, buffer);
  // None of the four refused calls moved the current directory from where it started.
  EXPECT_EQ(std::u16string(buffer), u"C:\\");
}

TEST_F(PathTest, InstrumentStartsAtTheRoot)
{
  win::SetMachineKind(win::MachineKind::Instrument);
  win::SetCurrentDirectoryPath(u"\\");
  EXPECT_EQ(win::ToHostPath(u"Hard Disk\\x"), root_ / "Hard Disk/x");
}

TEST_F(PathTest, FullPathNames)
{
  win::SetCurrentDirectoryPath(u"C:\\Work");
  struct Row {
    const char16_t* in;
    const char16_t* full;
    const char16_t* filePart;  // null: none
  };
  // Names are completed by text, whether they exist or not. A separator at the end is kept and
  // means there is no file part, and ".." from C:\Work ends at "C:\", again without one.
  const Row rows[] = {
      {u"C:\\a\\b\\..\\c.txt", u"C:\\a\\c.txt", u"c.txt"},
      {u"\\x\\.\\y\\", u"\\x\\y\\", nullptr},
      {u"rel\\f", u"C:\\Work\\rel\\f", u"f"},
      {u"..", u"C:\\", nullptr},
      {u"c:/up/../down", u"C:\\down", u"down"},
  };
  for (const auto& row : rows) {
    WCHAR buffer[MAX_PATH];
    // Starts as a non-null pointer, so a null afterwards was written by the call.
    LPWSTR part = buffer;
    DWORD n = GetFullPathNameW(row.in, MAX_PATH, buffer, &part);
    std::u16string expected(row.full);
    ASSERT_EQ(n, expected.size()) << win::Utf16ToUtf8(row.in);
    EXPECT_EQ(std::u16string(buffer), expected);
    if (row.filePart)
      EXPECT_EQ(std::u16string(part), row.filePart);
    else
      EXPECT_EQ(part, nullptr);
  }
  WCHAR small[4];
  // "C:\abcdef" has 9 characters; the result is the size needed with the NUL, 10. The file part
  // pointer may be null.
  EXPECT_EQ(GetFullPathNameW(u"C:\\abcdef", 4, small, nullptr), 10u);
}

TEST_F(PathTest, FoldersWithInvalidCharactersAreReported)
{
  // A colon is refused after the drive's own one, and the last string holds a real tab character,
  // as "\t" there is an escape.
  for (const char16_t* p :
       {u"\\a<b\\x", u"\\a>b", u"\\a\"b", u"\\a|b", u"\\a?b", u"\\a*b", u"C:\\dir\\x:y", u"\\tab\there"})
    EXPECT_EQ(win::detail::Resolve(p).error, static_cast<DWORD>(ERROR_INVALID_NAME)) << win::Utf16ToUtf8(p);
  EXPECT_EQ(win::detail::Resolve(u"\\missing\\x").error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A missing last component is no error for Resolve; just the folders before it must exist.
  EXPECT_EQ(win::detail::Resolve(u"\\missing").error, static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(ProgramFolder, IsTheExecutablesFolderUnlessSet)
{
  fs::path saved = win::ProgramFolder();
  EXPECT_EQ(saved, fs::read_symlink("/proc/self/exe").parent_path());
  win::SetProgramFolder("/opt/app");
  EXPECT_EQ(win::ProgramFolder(), fs::path("/opt/app"));
  // No fixture puts the folder back here, so the test does. The checks above are EXPECT and not
  // ASSERT, so this line is reached even when one fails.
  win::SetProgramFolder(saved);
}

}  // namespace
