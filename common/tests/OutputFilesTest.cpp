/*
 * Checks that a group of files is written as a whole or not at all, on real files in a temporary
 * folder. The fixture gives a test an empty folder and removes it afterwards. Both tests compare
 * the bytes on disk and count the folder's entries, so a forgotten temporary file is noticed too.
 */
#include "toolcli/OutputFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class OutputFilesTest : public testing::Test {
protected:
  void SetUp() override
  {
    // Process id and test name together keep tests that run in parallel out of each other's
    // folder.
    folder_ = fs::temp_directory_path() / ("tool-files-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have left files here, which would upset the entry
    // counts.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const char* name) const { return (folder_ / name).string(); }
  static std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {})); }

  fs::path folder_;
};

TEST_F(OutputFilesTest, EveryFileIsWritten)
{
  std::ofstream(Path("a.sor")) << "old";
  std::string error;
  ASSERT_TRUE(toolcli::WriteAllOrNone({{Path("a.sor"), "new trace"}, {Path("a.truth"), "new truth"}}, error)) << error;
  EXPECT_EQ(Read(Path("a.sor")), "new trace");
  EXPECT_EQ(Read(Path("a.truth")), "new truth");
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(OutputFilesTest, OneThatCannotBeWrittenReplacesNone)
{
  // The second target cannot be written: a folder stands in its place, or
  // its folder is missing. The first keeps its old bytes, and no temporary
  // file is left.
  for (const char* second : {"a.truth", "missing/a.truth"}) {
    std::ofstream(Path("a.sor")) << "old";
    // In the second round this folder already exists, which is no error. It keeps the expected
    // count at two in both rounds: a.sor and this folder.
    fs::create_directories(Path("a.truth"));
    std::string error;
    EXPECT_FALSE(toolcli::WriteAllOrNone({{Path("a.sor"), "new trace"}, {Path(second), "new truth"}}, error));
    EXPECT_NE(error.find(Path(second)), std::string::npos) << error;
    EXPECT_EQ(Read(Path("a.sor")), "old") << second;
    EXPECT_EQ(Entries(), 2u) << second;
  }
}

}  // namespace
