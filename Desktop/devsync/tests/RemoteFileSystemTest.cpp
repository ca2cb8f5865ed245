// The remote file system against a connection host serving a temporary root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DevsyncWorld.h"
#include "DownloadTracker.h"
#include "RemoteFileSystem.h"
#include "vcl/TProgressBar.h"
#include "win/error.h"

using namespace remotefilesystem;

namespace {

struct Recorder : RemoteFileSystemCallback {
  // The values are running totals for the file, not block sizes, so the last one equals the file's
  // length.
  void OnProgress(int64_t bytes) override { calls.push_back(bytes); }
  std::vector<int64_t> calls;
};

// Folders get a trailing slash, so one comparison checks names, kinds and order together.
std::vector<std::u16string> Names(const FileSystemEntries& entries)
{
  std::vector<std::u16string> names;
  for (const FileSystemEntry& e : entries)
    names.push_back(e.isDirectory ? e.name + u"/" : e.name);
  return names;
}

class RemoteFileSystemTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    world.DeviceFolder("Hard Disk/Data/Empty");
    // The two folders differ only in case and must stay separate entries, which shows that listing
    // and exclusion compare case exactly.
    world.DeviceFolder("Hard Disk/Data/software");
    world.DeviceFolder("Hard Disk/Data/Software");
    world.Device("Hard Disk/Data/a.sor", "trace a");
    world.Device("Hard Disk/Data/b.sor.pdf", "report");
    ASSERT_TRUE(world.Connect());
  }
  DevsyncWorld world;
  RemoteFileSystem fs;
  const EntriesMask all{u"*", true, {}};
};

TEST_F(RemoteFileSystemTest, ListingsFollowFolderPathsMasksAndExclusions)
{
  // The mask holds a pattern, a flag that admits folders, and names to leave out. The pattern
  // applies to folders too: *.sor with the flag set yields a.sor and no folder. Expected names are
  // in character-code order, so Software/ precedes a.sor and software/ comes last.
  struct Case {
    const char* what;
    std::u16string folder;
    EntriesMask mask;
    std::vector<std::u16string> names;
  } cases[] = {
      {"trailing slash",
       u"/Hard Disk/Data/",
       {u"*", true, {}},
       {u"Empty/", u"Software/", u"a.sor", u"b.sor.pdf", u"software/"}},
      {"slash appended", u"/Hard Disk/Data", {u"*.sor", true, {}}, {u"a.sor"}},
      {"backslash kept", u"\\Hard Disk\\Data\\", {u"*.pdf", true, {}}, {u"b.sor.pdf"}},
      {"empty path searches the pattern alone", u"", {u"*", true, {}}, {u"Hard Disk/"}},
      {"no folders", u"/Hard Disk/Data/", {u"*", false, {}}, {u"a.sor", u"b.sor.pdf"}},
      {"exclusion is exact",
       u"/Hard Disk/Data/",
       {u"*", true, {u"Software"}},
       {u"Empty/", u"a.sor", u"b.sor.pdf", u"software/"}},
      {"empty folder", u"/Hard Disk/Data/Empty/", {u"*", true, {}}, {}},
  };
  for (const Case& c : cases) {
    // The list starts with an entry of its own, so each case also shows that GetEntries appends
    // and does not clear.
    FileSystemEntries out{FileSystemEntry{u"kept", u"kept", false}};
    EXPECT_EQ(fs.GetEntries(c.folder, out, c.mask), fsOk) << c.what;
    std::vector<std::u16string> expected{u"kept"};
    expected.insert(expected.end(), c.names.begin(), c.names.end());
    EXPECT_EQ(Names(out), expected) << c.what;
  }
}

TEST_F(RemoteFileSystemTest, NamesThatCouldLeaveTheTargetFolderAreNeverListed)
{
  // The backslashes are part of a single name on the device, but a desktop path would take them as
  // folder steps. Such entries are dropped without an error: the listing still returns fsOk.
  world.Device("Hard Disk/Data/Hostile/..\\..\\evil.sor", "x");
  world.Device("Hard Disk/Data/Hostile/c:evil.sor", "x");
  world.Device("Hard Disk/Data/Hostile/good.sor", "x");
  FileSystemEntries out;
  EXPECT_EQ(fs.GetEntries(u"/Hard Disk/Data/Hostile/", out, all), fsOk);
  EXPECT_EQ(Names(out), std::vector<std::u16string>{u"good.sor"});
  for (const char16_t* name : {u"", u".", u"..", u"a/b", u"a\\b", u"c:d"})
    EXPECT_FALSE(IsPlainFileName(name));
  // Dots are refused only when they are the whole name; a name that merely begins with them is
  // allowed.
  EXPECT_TRUE(IsPlainFileName(u"..a.sor"));
}

TEST_F(RemoteFileSystemTest, ANameWithoutItsZeroIsReadToTheFieldsEnd)
{
  world.Server().SetUnterminatedNames(true);
  FileSystemEntries out;
  EXPECT_EQ(fs.GetEntries(u"/Hard Disk/Data/", out, EntriesMask{u"a.sor", true, {}}), fsOk);
  ASSERT_EQ(out.size(), 1u);
  // With no terminator the reader stops at the field's 260 characters, so the name keeps the
  // filler after a.sor and does not run into the memory behind it.
  EXPECT_EQ(out.front().name.size(), 260u);
  EXPECT_EQ(out.front().name.substr(0, 6), u"a.sor_");
}

TEST_F(RemoteFileSystemTest, ListingFailuresAreTheirCodes)
{
  FileSystemEntries out;
  world.Server().InjectError(rapi::DeviceCall::FindFirst, ERROR_ACCESS_DENIED);
  EXPECT_EQ(fs.GetEntries(u"/Hard Disk/Data/", out, all), fsListingFailed);
  world.Server().ClearFaults();
  // FindFirst now succeeds and the fault strikes on the second record, so the call fails with one
  // entry already appended.
  world.Server().InjectError(rapi::DeviceCall::FindNext, ERROR_ACCESS_DENIED);
  EXPECT_EQ(fs.GetEntries(u"/Hard Disk/Data/", out, all), fsListingFailed);
  EXPECT_EQ(Names(out), std::vector<std::u16string>{u"Empty/"}) << "the first record stays";
  world.Server().ClearFaults();
  // A missing folder is an error, unlike an empty one, which lists nothing and returns fsOk.
  EXPECT_EQ(fs.GetEntries(u"/Hard Disk/Nowhere/", out, all), fsListingFailed);
  world.Server().Stop();
  EXPECT_EQ(fs.GetEntries(u"/Hard Disk/Data/", out, all), fsLinkFailed);
}

TEST_F(RemoteFileSystemTest, DirectoriesAndEntriesWithDirectories)
{
  FileSystemEntries out{FileSystemEntry{u"old", u"old", false}};
  // Unlike GetEntries, this call replaces the list: the old entry is gone. Folders come back
  // although the mask's folder flag is false, and the exclusion still applies.
  EXPECT_EQ(fs.GetDirectories(u"/Hard Disk/Data/", out, EntriesMask{u"*", false, {u"Empty"}}), fsOk);
  EXPECT_EQ(Names(out), (std::vector<std::u16string>{u"Software/", u"software/"}));
  out.clear();
  // Here the pattern limits the files only. Every folder follows after the matching files, again
  // regardless of the flag.
  EXPECT_EQ(fs.GetEntriesWithDirectories(u"/Hard Disk/Data/", out, EntriesMask{u"*.sor", false, {}}), fsOk);
  EXPECT_EQ(Names(out), (std::vector<std::u16string>{u"a.sor", u"Empty/", u"Software/", u"software/"}));
}

TEST_F(RemoteFileSystemTest, DownloadsMoveFixedBlocksAndReportEachOne)
{
  const std::string bytes = DevsyncWorld::Pattern(300000);
  world.Device("Hard Disk/Data/big.sor", bytes);
  world.Device("Hard Disk/Data/empty.sor", "");
  Recorder progress;
  EXPECT_EQ(fs.Download(u"/Hard Disk/Data/big.sor", u"C:\\big.sor", &progress), fsOk);
  // Blocks are 131072 bytes: two full ones reach 262144, and the remaining 37856 bytes bring the
  // total to 300000.
  EXPECT_EQ(progress.calls, (std::vector<int64_t>{131072, 262144, 300000}));
  EXPECT_EQ(DevsyncWorld::Read(world.Desktop("big.sor")), bytes);

  Recorder none;
  EXPECT_EQ(fs.Download(u"/Hard Disk/Data/empty.sor", u"C:\\empty.sor", &none), fsOk);
  // An empty file reports no progress, but it must still be created on the desktop.
  EXPECT_TRUE(none.calls.empty());
  EXPECT_TRUE(std::filesystem::exists(world.Desktop("empty.sor")));
  EXPECT_EQ(std::filesystem::file_size(world.Desktop("empty.sor")), 0u);
}

TEST_F(RemoteFileSystemTest, DownloadFailuresAreTheirCodes)
{
  world.Device("Hard Disk/Data/big.sor", DevsyncWorld::Pattern(300000));
  EXPECT_EQ(fs.Download(u"/Hard Disk/Data/missing.sor", u"C:\\m.sor", nullptr), fsDeviceOpenFailed);
  // A refused device file leaves no empty desktop file behind.
  EXPECT_FALSE(std::filesystem::exists(world.Desktop("m.sor")));
  EXPECT_EQ(fs.Download(u"/Hard Disk/Data/a.sor", u"C:\\No\\Such\\a.sor", nullptr), fsLocalCreateFailed);
  // Download does not create missing desktop folders.
  EXPECT_FALSE(std::filesystem::exists(world.Desktop("No")));
  // A desktop disk that takes nothing: the copy is not reported done.
  EXPECT_EQ(fs.Download(u"/Hard Disk/Data/big.sor", u"Z:\\dev\\full", nullptr), fsTransferFailed);

  // A copy that fails midway leaves an old desktop file of the name as it
  // was, and no partial file where there was none.
  std::ofstream(world.Desktop("r.sor"), std::ios::binary) << "old trace r";
  world.Server().InjectError(rapi::DeviceCall::Read, ERROR_READ_FAULT, u"big");
  EXPECT_EQ(fs.Download(u"/Hard Disk/Data/big.sor", u"C:\\r.sor", nullptr), fsTransferFailed);
  EXPECT_EQ(DevsyncWorld::Read(world.Desktop("r.sor")), "old trace r");
  world.Server().ClearFaults();

  world.Server().FailLinkAfterBytes(200000);
  Recorder progress;
  // The first block ends at 131072, below the 200000 limit; the second would end at 262144, so the
  // link breaks inside it and only one progress call is made.
  EXPECT_EQ(fs.Download(u"/Hard Disk/Data/big.sor", u"C:\\l.sor", &progress), fsLinkFailed);
  EXPECT_EQ(progress.calls, std::vector<int64_t>{131072});
  EXPECT_FALSE(std::filesystem::exists(world.Desktop("l.sor")));
  // The scan covers the failed copies above as well: no temporary file may remain from any of
  // them.
  for (const auto& entry : std::filesystem::directory_iterator(world.Desktop("")))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  // Once lost, the link stays lost: even a small file that exists now reports fsLinkFailed, not an
  // open error.
  EXPECT_EQ(fs.Download(u"/Hard Disk/Data/a.sor", u"C:\\a.sor", nullptr), fsLinkFailed);
}

TEST_F(RemoteFileSystemTest, UploadsAndTheirFailures)
{
  const std::string bytes = DevsyncWorld::Pattern(120000);
  std::ofstream(world.Desktop("up.sor"), std::ios::binary) << bytes;
  Recorder progress;
  EXPECT_EQ(fs.Upload(u"C:\\up.sor", u"/Hard Disk/Data/up.sor", &progress), fsOk);
  // Uploads use smaller blocks than downloads: 51200 bytes twice, then the remaining 17600.
  EXPECT_EQ(progress.calls, (std::vector<int64_t>{51200, 102400, 120000}));
  FileSystemEntries out;
  fs.GetEntries(u"/Hard Disk/Data/", out, EntriesMask{u"up.sor", false, {}});
  EXPECT_EQ(out.size(), 1u);

  EXPECT_EQ(fs.Upload(u"C:\\none.sor", u"/Hard Disk/Data/none.sor", nullptr), fsLocalOpenFailed);
  world.Server().InjectError(rapi::DeviceCall::Open, ERROR_ACCESS_DENIED, u"ro");
  EXPECT_EQ(fs.Upload(u"C:\\up.sor", u"/Hard Disk/Data/ro.sor", nullptr), fsDeviceOpenFailed);
  world.Server().ClearFaults();
  world.Server().LimitWrites(1000);
  // No error code is injected here, yet an upload whose writes are cut short must not be reported
  // as done.
  EXPECT_EQ(fs.Upload(u"C:\\up.sor", u"/Hard Disk/Data/short.sor", nullptr), fsTransferFailed);
}

TEST_F(RemoteFileSystemTest, RemoteFileCodes)
{
  world.Device("Hard Disk/Data/ten.sor", "0123456789");
  RemoteFile file;
  char buffer[4];
  DWORD count = 0;
  EXPECT_EQ(file.Read(buffer, 4, &count), rfNotOpen);
  EXPECT_EQ(file.Seek(0, 0, nullptr), rfNotOpen);
  // A refused Open leaves the object closed and reusable; the next line opens another file with
  // it.
  EXPECT_EQ(file.Open(u"/Hard Disk/Data/none.sor", RemoteFile::ModeRead), rfOpenRefused);
  ASSERT_EQ(file.Open(u"/Hard Disk/Data/ten.sor", RemoteFile::ModeRead), rfOk);
  EXPECT_EQ(file.Seek(0, 3, nullptr), rfOk);
  int size = 0;
  int position = 0;
  EXPECT_EQ(file.GetSize(&size), rfOk);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(file.GetPosition(&position), rfOk);
  EXPECT_EQ(position, 3) << "GetSize leaves the position";
  EXPECT_EQ(file.Read(buffer, 4, &count), rfOk);
  // Reading four bytes from position 3 of 0123456789 gives 3456, so GetSize has not moved the
  // position.
  EXPECT_EQ(std::string(buffer, count), "3456");
  EXPECT_EQ(file.Write("x", 1, &count), rfWriteFailed) << "opened for reading";
  world.Server().InjectError(rapi::DeviceCall::Seek, ERROR_INVALID_HANDLE);
  EXPECT_EQ(file.Seek(0, 0, nullptr), rfSeekFailed);
  world.Server().InjectError(rapi::DeviceCall::Read, ERROR_READ_FAULT);
  EXPECT_EQ(file.Read(buffer, 4, &count), rfReadFailed);
  world.Server().InjectError(rapi::DeviceCall::Close, ERROR_WRITE_FAULT);
  // A failing Close still gives up the handle, which is why the second one finds nothing open.
  EXPECT_EQ(file.Close(), rfCloseFailed);
  EXPECT_EQ(file.Close(), rfNotOpen) << "a second Close touches nothing";
  world.Server().ClearFaults();
  world.Server().Stop();
  EXPECT_EQ(file.Open(u"/Hard Disk/Data/ten.sor", RemoteFile::ModeRead), rfLinkFailed);
}

TEST(DownloadTrackerTest, PercentagesAndTheBar)
{
  EXPECT_EQ(DownloadTracker::Percent(0, 0), 100) << "nothing to move is all moved";
  EXPECT_EQ(DownloadTracker::Percent(5, 0), 100);
  // The result is cut to a whole number: 100 / 3 gives 33. A total of zero is answered with 100
  // and never used as a divisor.
  EXPECT_EQ(DownloadTracker::Percent(1, 3), 33);
  EXPECT_EQ(DownloadTracker::Percent(int64_t{3} << 31, int64_t{4} << 31), 75) << "beyond 2 GiB";
  vcl::TProgressBar bar(nullptr);
  bar.SetVisible(false);
  {
    // Construction shows the bar and sets it to 1, before a byte has moved.
    DownloadTracker tracker(200, &bar);
    EXPECT_TRUE(bar.Visible());
    EXPECT_EQ(bar.Position(), 1);
    tracker.OnProgress(100);
    EXPECT_EQ(bar.Position(), 50);
    EXPECT_TRUE(bar.Visible());
    // OnProgress takes the bytes of the current file, and baseBytes adds those of the files before
    // it. With the base at 100, another 100 makes 200 of 200, so the bar reaches 100.
    tracker.baseBytes = tracker.doneBytes;
    tracker.OnProgress(100);
    EXPECT_EQ(bar.Position(), 100);
    EXPECT_FALSE(bar.Visible()) << "hidden in the call that reaches the total";
    // Shown again by hand, so that the check after the block proves the tracker's destructor hides
    // it.
    bar.SetVisible(true);
  }
  EXPECT_FALSE(bar.Visible());
}

}  // namespace
