// Path utilities: the splitting, joining and extension rules as tables, the
// asserted preconditions, and the operations that ask the file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ToolkitTestSupport.h"
#include "devui/WindowsPathUtils.h"
#include "standin/path.h"

namespace {

using P = CWindowsPathUtils;

// Turns the text into a std::string, which gtest compares and prints readably. Each character is
// cut to a char, so this suits ASCII text such as the paths used here; other characters would lose
// their upper bits.
std::string Narrow(const CString& text)
{
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i)
    out += static_cast<char>(text[i]);
  return out;
}

// The call is stored as a function and runs in the loop, so a mismatch is reported under the row's
// own description.
struct TextCase {
  const char* what;
  std::function<CString()> operation;
  const char16_t* expected;
};

TEST(PathUtils, TextOperations)
{
  // Names are split within the last component: trace.sor.pdf gives trace and sor.pdf at the first
  // dot, or trace.sor and pdf at the last. A dot in a folder name does not count, so \a.b\name has
  // no extension. Extensions come back in lower case, while names keep their case. A parent keeps
  // its final separator, so the parent of \Hard Disk\Data\x.sor ends in one, but a path that
  // already ends in a separator merely loses it.
  const std::vector<TextCase> cases = {
      {"root of /data", [] { return P::GetPathRoot(u"/data"); }, u"/"},
      {"root of C:\\x", [] { return P::GetPathRoot(u"C:\\x"); }, u"C:"},
      {"root of relative", [] { return P::GetPathRoot(u"data\\x"); }, u""},
      {"last of \\a\\b\\", [] { return P::GetLastPathComponent(u"\\a\\b\\"); }, u""},
      {"last of a/b", [] { return P::GetLastPathComponent(u"a/b"); }, u"b"},
      {"last of bare", [] { return P::GetLastPathComponent(u"name"); }, u"name"},
      {"extensions", [] { return P::GetFileExtensions(u"\\Hard Disk\\Data\\trace.sor.pdf"); }, u"sor.pdf"},
      {"extension", [] { return P::GetFileExtension(u"\\Hard Disk\\Data\\trace.sor.pdf"); }, u"pdf"},
      {"without extensions", [] { return P::GetFileNameWithoutExtensions(u"\\Hard Disk\\Data\\trace.sor.pdf"); },
       u"trace"},
      {"without extension", [] { return P::GetFileNameWithoutExtension(u"\\Hard Disk\\Data\\trace.sor.pdf"); },
       u"trace.sor"},
      {"upper extension lowered", [] { return P::GetFileExtension(u"X.SOR"); }, u"sor"},
      {"upper name kept", [] { return P::GetFileNameWithoutExtension(u"X.SOR"); }, u"X"},
      {"dot file name", [] { return P::GetFileNameWithoutExtension(u".profile"); }, u""},
      {"dot file extension", [] { return P::GetFileExtension(u".profile"); }, u"profile"},
      {"no dot", [] { return P::GetFileExtension(u"\\a.b\\name"); }, u""},
      {"join", [] { return P::AppendFileName(u"\\Hard Disk", u"Data"); }, u"\\Hard Disk\\Data"},
      {"join after backslash", [] { return P::AppendFileName(u"\\Hard Disk\\", u"Data"); }, u"\\Hard Disk\\Data"},
      {"join after slash", [] { return P::AppendFileName(u"C:/x/", u"y"); }, u"C:/x/y"},
      {"relative join", [] { return P::AppendRelativePath(u"\\a", u"b\\c"); }, u"\\a\\b\\c"},
      {"add extension", [] { return P::AddExtension(u"a", u"sor"); }, u"a.sor"},
      {"trailing of root", [] { return P::RemoveTrailingSeparator(u"\\"); }, u""},
      {"only one trailing removed", [] { return P::RemoveTrailingSeparator(u"a\\\\"); }, u"a\\"},
      {"no trailing", [] { return P::RemoveTrailingSeparator(u"a\\b"); }, u"a\\b"},
      {"parent of folder with separator", [] { return P::GetParentDirectory(u"\\Hard Disk\\Data\\"); },
       u"\\Hard Disk\\Data"},
      {"parent of file", [] { return P::GetParentDirectory(u"\\Hard Disk\\Data\\x.sor"); }, u"\\Hard Disk\\Data\\"},
      {"parent keeps slash", [] { return P::GetParentDirectory(u"/a/b"); }, u"/a/"},
      {"parent under root", [] { return P::GetParentDirectory(u"\\a"); }, u"\\"},
      {"parent of bare name", [] { return P::GetParentDirectory(u"name"); }, u""},
      {"normalize", [] { return P::NormalizeSeparators(u"a/b\\c/"); }, u"a\\b\\c\\"},
      {"absolute kept", [] { return P::MakeAbsolutePath(u"C:\\x"); }, u"C:\\x"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(Narrow(c.operation()), Narrow(CString(reinterpret_cast<LPCTSTR>(c.expected)))) << c.what;
}

TEST(PathUtils, AbsoluteAndRelative)
{
  struct Case {
    const char16_t* path;
    bool absolute;
  };
  // A leading separator of either kind or a colon in second place makes a path absolute. The
  // letter before the colon and what follows it do not matter, so x:y counts as absolute too.
  for (const Case& c : std::vector<Case>{
           {u"C:", true}, {u"x:y", true}, {u"/data", true}, {u"\\", true}, {u"data\\x", false}, {u"a:", true}}) {
    EXPECT_EQ(P::IsAbsolutePath(c.path), c.absolute) << Narrow(c.path);
    EXPECT_EQ(P::IsRelativePath(c.path), !c.absolute) << Narrow(c.path);
  }
  // The empty path stands apart from the loop because the opposite question cannot be asked of it:
  // IsRelativePath stops on an empty path.
  EXPECT_FALSE(P::IsAbsolutePath(u""));
}

TEST(PathUtils, Components)
{
  struct Case {
    const char16_t* path;
    std::vector<std::string> components;
  };
  // A root is a component of its own, and a final separator adds no empty one, though a doubled
  // separator in the middle does. In C:dir no separator follows the root, so the root is listed
  // first and the undivided text again after it.
  const std::vector<Case> cases = {
      {u"\\Hard Disk\\Data", {"\\", "Hard Disk", "Data"}},
      {u"C:\\dir\\x", {"C:", "dir", "x"}},
      {u"a\\b\\", {"a", "b"}},
      {u"\\", {"\\"}},
      {u"C:dir", {"C:", "C:dir"}},
      {u"/a//b", {"\\", "a", "", "b"}},  // from the normalized copy
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const CString& part : P::GetPathComponents(c.path))
      got.push_back(Narrow(part));
    EXPECT_EQ(got, c.components) << Narrow(c.path);
  }
}

TEST(PathUtils, PreconditionsAreFatal)
{
  struct Case {
    const char* expression;
    std::function<void()> action;
  };
  // Each row breaks one precondition. The expected text is the asserted expression itself, spaces
  // included, so rewording an assertion in the utilities means changing its row here.
  const std::vector<Case> cases = {
      {"path.GetLength() != 0", [] { P::IsRelativePath(u""); }},
      {"path.GetLength() != 0", [] { P::GetFileExtension(u""); }},
      {"path.GetLength() != 0", [] { P::AppendFileName(u"", u"x"); }},
      {"extensionWithoutDot[ 0 ] != _T('.')", [] { P::AddExtension(u"a", u".sor"); }},
      {"extensionWithoutDot.GetLength() > 0", [] { P::AddExtension(u"a", u""); }},
      {"IsRelativePath(relativePath)", [] { P::AppendRelativePath(u"\\a", u"\\b"); }},
      {"IsAbsolutePath(path)", [] { P::GetNearestExistingDirectory(u"a\\b"); }},
  };
  for (const Case& c : cases) {
    FatalAssertionFailure failure = ExpectFatal(c.action);
    EXPECT_EQ(failure.expression, c.expression);
    // The name carries no folder or extension, so it does not depend on where the sources are
    // built.
    EXPECT_EQ(failure.file, "WindowsPathUtils");
  }
}

// Points the machine root at a temporary folder, so that a device path such as \Data\trace.sor is
// looked up as Data/trace.sor beneath it and the tests do not touch the real root.
class PathFileSystemTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Saved before anything is changed, because TearDown puts it back for the tests that follow.
    oldRoot_ = win::MachineRoot();
    // The test's name is part of the folder's name, so the tests of this fixture do not share a
    // folder.
    root_ = std::filesystem::temp_directory_path() /
            ("paths_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left, so each test starts with just the Data
    // folder and one file in it.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Data");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test asks for it.
    std::ofstream(root_ / "Data" / "trace.sor") << "x";
    win::SetMachineRoot(root_);
  }
  void TearDown() override
  {
    // The root is restored first, so it does not point at a folder that has just been deleted.
    win::SetMachineRoot(oldRoot_);
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_, oldRoot_;
};

TEST_F(PathFileSystemTest, WhatAPathNames)
{
  EXPECT_TRUE(P::IsExistentPath(u"\\Data"));
  EXPECT_TRUE(P::IsExistentDirectory(u"\\Data"));
  EXPECT_FALSE(P::IsExistentFile(u"\\Data"));
  // Forward slashes are accepted for files on disk as well.
  EXPECT_TRUE(P::IsExistentFile(u"/Data/trace.sor"));
  EXPECT_FALSE(P::IsExistentDirectory(u"\\Data\\trace.sor"));
  // An empty path is answered with false here, whereas IsRelativePath and GetFileExtension treat
  // it as fatal.
  EXPECT_FALSE(P::IsExistentPath(u""));
  EXPECT_FALSE(P::IsExistentPath(u"\\Nothing"));
}

TEST_F(PathFileSystemTest, NearestExistingDirectory)
{
  // The search climbs from b through a, both missing, and stops at Data. The result has no final
  // separator although the input had one.
  EXPECT_EQ(Narrow(P::GetNearestExistingDirectory(u"\\Data\\a\\b\\")), "\\Data");
  EXPECT_EQ(Narrow(P::GetNearestExistingDirectory(u"\\Data")), "\\Data");
  // A missing folder right under the root: the root itself is never given.
  EXPECT_EQ(Narrow(P::GetNearestExistingDirectory(u"\\Missing")), "");
  // This holds even though the root exists, so a caller has to be ready for an empty result from
  // an absolute path.
  EXPECT_EQ(Narrow(P::GetNearestExistingDirectory(u"\\")), "");
}

TEST_F(PathFileSystemTest, CreatingFoldersRecursively)
{
  // Three levels are missing and the separators are mixed; the call has to create a, b and c in
  // turn.
  EXPECT_TRUE(P::CreateDirectoryRecursively(u"\\Data\\a/b\\c"));
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "Data" / "a" / "b" / "c"));
  // A folder that already exists counts as success, so callers need not check for it first.
  EXPECT_TRUE(P::CreateDirectoryRecursively(u"\\Data"));
  // An existing file blocks the creation, also of a folder below it.
  EXPECT_FALSE(P::CreateDirectoryRecursively(u"\\Data\\trace.sor"));
  EXPECT_FALSE(P::CreateDirectoryRecursively(u"\\Data\\trace.sor\\x"));
  // After both refusals the file must still be a file, not replaced by a folder of the same name.
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ / "Data" / "trace.sor"));
}

}  // namespace
