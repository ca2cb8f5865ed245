// Output files replace their target only when whole: a failed write, a full
// disk or a writer killed midway leaves the old file as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SorFullTrace.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "standin/replacing_file.h"

namespace {

namespace fs = std::filesystem;
using win::WriteFileReplacing;

class ReplacingFile : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir_ = fs::temp_directory_path() / ("replacing-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    target_ = (dir_ / "out.sor").string();
    std::ofstream(target_, std::ios::binary) << "the old file";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Contents() const
  {
    std::ifstream in(target_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The folder holds the target alone: no temporary file stays behind.
  void ExpectOnlyTarget() const
  {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.sor"});
  }

  fs::path dir_;
  std::string target_;
};

// Runs f with writes past limit bytes failing, as on a full disk.
template <class F>
void WithFileSizeLimit(rlim_t limit, F f)
{
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = limit;
  void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  f();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
}

TEST_F(ReplacingFile, ReplacesTheTargetWhenWhole)
{
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(target_, "new bytes", 9, &error)) << error;
  EXPECT_EQ(Contents(), "new bytes");
  ExpectOnlyTarget();
  // A target that did not exist yet.
  fs::remove(target_);
  ASSERT_TRUE(WriteFileReplacing(target_, "", 0, &error)) << error;
  EXPECT_EQ(Contents(), "");
  ExpectOnlyTarget();
}

TEST_F(ReplacingFile, FailuresLeaveTheOldFile)
{
  // The disk fills up midway (the buffered bytes fail at the flush).
  const std::string big(1 << 20, 'x');
  std::string error;
  WithFileSizeLimit(4096, [&] { EXPECT_FALSE(WriteFileReplacing(target_, big.data(), big.size(), &error)); });
  EXPECT_NE(error.find("out.sor"), std::string::npos) << error;
  EXPECT_EQ(Contents(), "the old file");
  ExpectOnlyTarget();
  // Nothing committed: dropped.
  {
    win::ReplacingFile file(target_);
    ASSERT_TRUE(file.Write("half", 4));
  }
  EXPECT_EQ(Contents(), "the old file");
  ExpectOnlyTarget();
  // A folder that is not there.
  EXPECT_FALSE(WriteFileReplacing((dir_ / "no" / "x.sor").string(), "x", 1, &error));
  EXPECT_NE(error.find("no/x.sor"), std::string::npos) << error;
}

// Every name the host takes (up to 255 bytes) can be written and replaced;
// the temporary file beside it never needs a longer one.
TEST_F(ReplacingFile, NamesUpToTheHostsLimitAreWritten)
{
  std::string cyrillic;
  for (int i = 0; i < 127; ++i)
    cyrillic += "\xd0\xb6";  // two bytes a letter: 254 bytes
  const std::string names[] = {"a.sor",
                               std::string(239, 'n') + ".sor",
                               std::string(240, 'n') + ".sor",
                               std::string(246, 'n') + ".sor",
                               std::string(251, 'n') + ".sor",
                               cyrillic,
                               cyrillic + "x"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = (dir_ / name).string();
    std::string error;
    ASSERT_TRUE(WriteFileReplacing(target_, "first", 5, &error)) << error;
    ASSERT_TRUE(WriteFileReplacing(target_, "second", 6, &error)) << error;
    EXPECT_EQ(Contents(), "second");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_))
      left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{name});
  }
  // One byte more than the host takes is refused, and says so.
  target_ = (dir_ / std::string(256, 'n')).string();
  std::string error;
  EXPECT_FALSE(WriteFileReplacing(target_, "x", 1, &error));
  EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
  // ... before anything is written, so a run of several files can still fail
  // as a whole before its first one is in place.
  win::ReplacingFile file(target_);
  EXPECT_NE(file.Error().find("File name too long"), std::string::npos) << file.Error();
}

TEST_F(ReplacingFile, DevicesAreWrittenInPlaceWithErrorsChecked)
{
  std::string error;
  EXPECT_FALSE(WriteFileReplacing("/dev/full", "x", 1, &error));
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  EXPECT_TRUE(WriteFileReplacing("/dev/null", "x", 1, &error)) << error;
}

TEST_F(ReplacingFile, AWriterKilledMidwayLeavesTheOldFile)
{
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    win::ReplacingFile file(target_);
    const std::string chunk(65536, 'y');
    for (int i = 0; i < 16; ++i)
      file.Write(chunk.data(), chunk.size());
    std::fflush(file.Stream());
    (void)!::write(ready[1], "w", 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Contents(), "the old file");
}

TEST_F(ReplacingFile, TraceWritesReplaceOrKeep)
{
  auto trace = SorTestFullTrace(4096);
  ASSERT_EQ(trace->WriteToFile(target_.c_str(), "wb"), SorStatusOk);
  const std::string written = Contents();
  EXPECT_GT(written.size(), 100u);
  ExpectOnlyTarget();
  // A full disk: the status says so, the trace written before stays.
  WithFileSizeLimit(512, [&] { EXPECT_EQ(trace->WriteToFile(target_.c_str(), "wb"), SorStatusWriteError); });
  EXPECT_EQ(Contents(), written);
  ExpectOnlyTarget();
  EXPECT_EQ(trace->WriteToFile("/dev/full", "wb"), SorStatusWriteError);
}

TEST_F(ReplacingFile, AFailedTraceWriteSaysWhy)
{
  auto trace = SorTestFullTrace(4096);
  const std::string missing = (dir_ / "no" / "x.sor").string();
  const struct {
    const char* path;
    const char* why;
  } cases[] = {
      {"/dev/full", "No space left on device"},
      {missing.c_str(), "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_NE(trace->WriteToFile(c.path, "wb", why), SorStatusOk) << c.path;
    EXPECT_EQ(why, c.why) << c.path;
  }
  // The file size limit of a full quota: the temporary file's flush fails.
  std::string why;
  WithFileSizeLimit(512, [&] { EXPECT_EQ(trace->WriteToFile(target_.c_str(), "wb", why), SorStatusWriteError); });
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(Contents(), "the old file");
  // A write that succeeds has nothing to say.
  why.clear();
  EXPECT_EQ(trace->WriteToFile(target_.c_str(), "wb", why), SorStatusOk);
  EXPECT_EQ(why, "");
}

TEST_F(ReplacingFile, AReplacedFileKeepsItsPermissions)
{
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}}) {
    ASSERT_EQ(::chmod(target_.c_str(), mode), 0);
    std::string error;
    ASSERT_TRUE(WriteFileReplacing(target_, "secret", 6, &error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(target_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(Contents(), "secret");
  }
}

TEST_F(ReplacingFile, ALinkIsWrittenThroughToItsFile)
{
  const fs::path real = dir_ / "real" / "settings.ini";
  fs::create_directories(real.parent_path());
  std::ofstream(real) << "old";
  ::chmod(real.c_str(), 0600);
  const struct {
    const char* name;
    fs::path pointsTo;
  } links[] = {
      {"absolute.ini", real},
      {"relative.ini", fs::path("real") / "settings.ini"},
      // A link to a link.
      {"second.ini", "absolute.ini"},
  };
  for (const auto& link : links) {
    const fs::path path = dir_ / link.name;
    fs::create_symlink(link.pointsTo, path);
    const std::string text = std::string("via ") + link.name;
    std::string error;
    ASSERT_TRUE(WriteFileReplacing(path.string(), text.data(), text.size(), &error)) << error;
    EXPECT_TRUE(fs::is_symlink(path)) << link.name;
    EXPECT_EQ(fs::read_symlink(path), link.pointsTo) << link.name;
    std::ifstream in(real);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
  // A link to a file not made yet makes the file.
  const fs::path later = dir_ / "real" / "later.ini";
  fs::create_symlink(later, dir_ / "dangling.ini");
  ASSERT_TRUE(WriteFileReplacing((dir_ / "dangling.ini").string(), "made", 4));
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.ini"));
  EXPECT_TRUE(fs::is_regular_file(later));
  // No temporary file stays in either folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"absolute.ini", "dangling.ini", "later.ini", "out.sor", "real",
                                             "relative.ini", "second.ini", "settings.ini"}));
}

TEST_F(ReplacingFile, FilesFinishedTogetherAreCommittedOnlyWhenAllAreWhole)
{
  win::ReplacingFile first(target_);
  win::ReplacingFile second((dir_ / "second.sor").string());
  ASSERT_TRUE(first.Write("one", 3));
  ASSERT_TRUE(second.Write("two", 3));
  ASSERT_TRUE(first.Finish());
  // Finished is not yet replaced.
  EXPECT_EQ(Contents(), "the old file");
  ASSERT_TRUE(second.Finish());
  EXPECT_FALSE(fs::exists(dir_ / "second.sor"));
  EXPECT_TRUE(first.Commit());
  EXPECT_TRUE(second.Commit());
  EXPECT_EQ(Contents(), "one");
  // A finished file dropped before its commit leaves nothing.
  {
    win::ReplacingFile dropped((dir_ / "third.sor").string());
    ASSERT_TRUE(dropped.Write("3", 1));
    ASSERT_TRUE(dropped.Finish());
  }
  EXPECT_FALSE(fs::exists(dir_ / "third.sor"));
}

}  // namespace
