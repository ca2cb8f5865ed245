// Whole-folder operations and the storage roots over small temporary trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ToolkitTestSupport.h"
#include "devui/AppConfig.h"
#include "devui/FileSystem.h"
#include "devui/FileSystemUtils.h"
#include "devui/HandleGuard.h"
#include "devui/WindowsPathUtils.h"
#include "win/TempMachine.h"
#include "win/fileapi.h"
#include "win/registry.h"
#include "win/volumespace.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own instrument machine in a temporary folder. The helpers take paths
// relative to that folder with forward slashes, while the functions under test get device paths:
// "t/a" to a helper is "\t\a" to CFileSystemUtils.
class FileSystemTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    // The machine sits in an optional so that it starts after the base set-up and, in TearDown,
    // goes before the base is torn down.
    machine_.emplace(win::MachineKind::Instrument, "brantel_fs");
  }
  void TearDown() override
  {
    // Volume figures are set through free functions and not through machine_, so they are cleared
    // here to keep one test's disk sizes out of the next.
    win::ClearVolumeSpace();
    machine_.reset();
    ToolkitTest::TearDown();
  }
  void File(const std::string& relative, size_t bytes) { machine_->Write(relative, std::string(bytes, 'x')); }
  void Folder(const std::string& relative) { fs::create_directories(machine_->Root() / relative); }
  bool Exists(const std::string& relative) { return fs::exists(machine_->Root() / relative); }
  // A missing file reads as an empty string, just like an empty one. A test that cares about the
  // difference has to ask Exists.
  std::string Read(const std::string& relative)
  {
    std::ifstream in(machine_->Root() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::optional<win::testing::TempMachine> machine_;
};

const CFileSystemUtils::PathPredicate kAlways = [](const CString&) { return true; };
const CFileSystemUtils::PairPredicate kAlwaysPair = [](const CString&, const CString&) { return true; };
const CFileSystemUtils::PairPredicate kNever = [](const CString&, const CString&) { return false; };

TEST_F(FileSystemTest, SizesCountWholeUnitsAndTwoUnitsMorePerFolder)
{
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, size_t>> files;
    std::vector<std::string> folders;
    uint64_t size;
  };
  // Each file is rounded up to a multiple of 2048 and each subfolder adds 2048 of its own; the
  // folder asked about adds nothing. The nested case gives 2048 for a, 6144 for sub with b (3000
  // rounds up to 4096) and 4096 for deeper with c, 12288 in all.
  const Case cases[] = {
      {"empty", {}, {}, 0},
      {"one byte", {{"t/a", 1}}, {}, 2048},
      {"a whole unit", {{"t/a", 2048}}, {}, 2048},
      {"one byte more", {{"t/a", 2049}}, {}, 4096},
      {"an empty file", {{"t/a", 0}}, {}, 0},
      {"an empty subfolder", {}, {"t/sub"}, 2048},
      {"nested", {{"t/a", 10}, {"t/sub/b", 3000}, {"t/sub/deeper/c", 1}}, {}, 2048 + (2048 + 4096) + (2048 + 2048)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the folder name, so the tree of the previous case must go first or its files
    // would be counted again.
    fs::remove_all(machine_->Root() / "t");
    Folder("t");
    for (const auto& [path, bytes] : c.files)
      File(path, bytes);
    for (const std::string& folder : c.folders)
      Folder(folder);
    EXPECT_EQ(CFileSystemUtils::GetDirectorySize(u"\\t"), c.size);
  }
}

TEST_F(FileSystemTest, SizesOfFourGigabytesAndMoreDoNotWrap)
{
  Folder("big");
  // resize_file needs an existing file, so an empty one is made first.
  std::ofstream(machine_->Root() / "big" / "huge").close();
  // Stretching the file gives it its length without writing 5 GiB of data.
  fs::resize_file(machine_->Root() / "big" / "huge", (uint64_t{5} << 30) + 1);
  // The one byte past 5 GiB costs another 2048. A sum kept in 32 bits would come out as 1 GiB +
  // 2048 instead.
  EXPECT_EQ(CFileSystemUtils::GetDirectorySize(u"\\big"), (uint64_t{5} << 30) + 2048);
}

TEST_F(FileSystemTest, TheDesktopsDotEntriesAreNeverVisited)
{
  // This second machine is of the desktop kind, whose searches also return "." and "..". Its drive
  // C: is the folder "C" below its root.
  win::testing::TempMachine desktop(win::MachineKind::Desktop, "brantel_fs_desktop");
  desktop.Write("C/tree/a", std::string(1, 'x'));
  fs::create_directories(desktop.Root() / "C" / "tree" / "sub");
  desktop.Write("C/outside", std::string(1, 'x'));
  std::vector<CString> seen;
  CFileSystemUtils::FindFiles(u"C:\\tree", [&](const CString& path) { seen.push_back(path); });
  // The two entries are the file a and the folder sub, so FindFiles reports folders as well as
  // files. The dot entries would raise the count.
  EXPECT_EQ(seen.size(), 2u);
  // 2048 for the one-byte file and 2048 for sub; the file outside, reachable through "..", must
  // not add to it.
  EXPECT_EQ(CFileSystemUtils::GetDirectorySize(u"C:\\tree"), 4096u);
  // The predicate agrees to everything, so nothing but the skipping of ".." keeps C:\outside from
  // being deleted.
  EXPECT_TRUE(CFileSystemUtils::DeleteDirectory(u"C:\\tree", kAlways));
  EXPECT_FALSE(fs::exists(desktop.Root() / "C" / "tree"));
  EXPECT_TRUE(fs::exists(desktop.Root() / "C" / "outside")) << "the parent was left alone";
}

TEST_F(FileSystemTest, CreatingMakesEveryMissingLevel)
{
  EXPECT_TRUE(CFileSystemUtils::CreateDirRecursively(u"\\Hard Disk\\Data\\auto"));
  EXPECT_TRUE(fs::is_directory(machine_->Root() / "Hard Disk" / "Data" / "auto"));
  EXPECT_TRUE(CFileSystemUtils::CreateDirRecursively(u"\\Hard Disk\\Data\\auto")) << "all there already";
  // A file stands where a folder is needed. That is an ordinary failure reported by false, unlike
  // the relative path below, which breaks a precondition and is fatal.
  File("Hard Disk/blocker", 1);
  EXPECT_FALSE(CFileSystemUtils::CreateDirRecursively(u"\\Hard Disk\\blocker\\x"));
  // The expression is compared as text, spaces included, so rewording or reformatting the
  // assertion in the toolkit also changes what is expected here.
  EXPECT_EQ(ExpectFatal([] { CFileSystemUtils::CreateDirRecursively(u"relative\\path"); }).expression,
            "CWindowsPathUtils::IsAbsolutePath(dirPath)");
  EXPECT_EQ(ExpectFatal([] { CFileSystemUtils::GetDirectorySize(u"\\missing"); }).expression,
            "CWindowsPathUtils::IsExistentDirectory( directory )");
  EXPECT_EQ(ExpectFatal([] { CFileSystemUtils::FindFiles(u"\\missing", [](const CString&) {}); }).expression,
            "CWindowsPathUtils::IsExistentDirectory( dir )");
}

TEST_F(FileSystemTest, DeletingStopsWhereThePredicateSaysAndOnFailures)
{
  File("d/a", 1);
  File("d/sub/b", 1);
  // The predicate refuses the folder itself: its content goes, it stays.
  EXPECT_TRUE(CFileSystemUtils::DeleteDirectory(u"\\d\\", [](const CString& path) { return path != u"\\d"; }));
  // The folder was passed as "\d\" but the predicate compared against "\d": it is handed the path
  // without the trailing separator. Its refusal is not a failure, so the call still returned true.
  EXPECT_TRUE(Exists("d"));
  EXPECT_FALSE(Exists("d/a"));
  EXPECT_FALSE(Exists("d/sub"));
  EXPECT_TRUE(CFileSystemUtils::DeleteDirectory(u"\\d", kAlways));
  EXPECT_FALSE(Exists("d"));
  // A read-only file cannot be deleted: false, the rest stays.
  File("r/locked", 1);
  SetFileAttributesW(u"\\r\\locked", FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(CFileSystemUtils::DeleteDirectory(u"\\r", kAlways));
  EXPECT_TRUE(Exists("r/locked"));
  // A null predicate is a broken precondition and ends in the fatal handler, not in a false
  // result.
  EXPECT_EQ(ExpectFatal([] { CFileSystemUtils::DeleteDirectory(u"\\r", nullptr); }).expression, "functor");
  // A missing folder: the search fails for another reason than the end.
  EXPECT_FALSE(CFileSystemUtils::DeleteDirectory(u"\\missing", kAlways));
}

TEST_F(FileSystemTest, CopyingTreesAsTable)
{
  // One copy: files are laid out below the root, source is copied under targetParent keeping its
  // last name, then after is checked. Copying \src\t to \dst therefore fills \dst\t.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path, bytes
    const char16_t* source;
    const char16_t* targetParent;
    CFileSystemUtils::PairPredicate overwrite;
    bool result;
    std::vector<std::pair<std::string, std::string>> after;  // path, bytes ("" = missing)
  };
  // The refused copies are those whose target lies in the source or would be the source itself.
  // "\SRC\T\sub" shows that the comparison ignores case, and copying \src\t into \src would land
  // on \src\t again, so its file must keep its content.
  const Case cases[] = {
      {"a tree",
       {{"src/t/a", "1"}, {"src/t/s/b", "2"}},
       u"\\src\\t",
       u"\\dst",
       kAlwaysPair,
       true,
       {{"dst/t/a", "1"}, {"dst/t/s/b", "2"}}},
      {"merged into a folder of the same name",
       {{"src/t/a", "new"}, {"dst/t/keep", "k"}},
       u"\\src\\t",
       u"\\dst",
       kAlwaysPair,
       true,
       {{"dst/t/a", "new"}, {"dst/t/keep", "k"}}},
      {"an existing file overwritten when allowed",
       {{"src/t/a", "new"}, {"dst/t/a", "old"}},
       u"\\src\\t",
       u"\\dst",
       kAlwaysPair,
       true,
       {{"dst/t/a", "new"}}},
      {"an existing file kept when not",
       {{"src/t/a", "new"}, {"dst/t/a", "old"}},
       u"\\src\\t",
       u"\\dst",
       kNever,
       false,
       {{"dst/t/a", "old"}}},
      {"into itself", {{"src/t/a", "1"}}, u"\\src\\t", u"\\src\\t", kAlwaysPair, false, {{"src/t/t/a", ""}}},
      {"into its own subfolder, any case",
       {{"src/t/a", "1"}, {"src/t/sub/b", "2"}},
       u"\\src\\t",
       u"\\SRC\\T\\sub",
       kAlwaysPair,
       false,
       {{"src/t/sub/t", ""}}},
      {"into the folder that holds it",
       {{"src/t/a", "1"}},
       u"\\src\\t",
       u"\\src",
       kAlwaysPair,
       false,
       {{"src/t/a", "1"}}},
      {"a missing source", {}, u"\\src\\none", u"\\dst", kAlwaysPair, false, {{"dst/none", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(machine_->Root() / "src");
    fs::remove_all(machine_->Root() / "dst");
    // This also makes src exist in every case, so "a missing source" lacks just the folder none
    // and not its parent.
    Folder("src/empty");
    Folder("dst");
    for (const auto& [path, bytes] : c.files)
      machine_->Write(path, bytes);
    // The last argument is the continue predicate; it agrees throughout, so a false result comes
    // from the copy and not from a stop.
    EXPECT_EQ(CFileSystemUtils::CopyDirectory(c.source, c.targetParent, c.overwrite, kAlwaysPair), c.result);
    for (const auto& [path, bytes] : c.after) {
      // Empty bytes stand for "must not exist", so this table cannot express an expected empty
      // file.
      if (bytes.empty())
        EXPECT_FALSE(Exists(path)) << path;
      else
        EXPECT_EQ(Read(path), bytes) << path;
    }
  }
}

TEST_F(FileSystemTest, AnEmptyFolderIsCopiedAsAnEmptyFolder)
{
  Folder("src/empty");
  Folder("dst");
  // The trailing separator of the source must not hide its last name: the copy is still called
  // empty.
  EXPECT_TRUE(CFileSystemUtils::CopyDirectory(u"\\src\\empty\\", u"\\dst", kAlwaysPair, kAlwaysPair));
  EXPECT_TRUE(fs::is_directory(machine_->Root() / "dst" / "empty"));
  EXPECT_TRUE(fs::is_empty(machine_->Root() / "dst" / "empty"));
}

TEST_F(FileSystemTest, AnOverwriteThatFailsIsReported)
{
  machine_->Write("src/t/a", "new");
  machine_->Write("dst/t/a", "old");
  // The predicate allows the overwrite, but the read-only target makes the write itself fail. The
  // result is false and the old content stays.
  SetFileAttributesW(u"\\dst\\t\\a", FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(CFileSystemUtils::CopyDirectory(u"\\src\\t", u"\\dst", kAlwaysPair, kAlwaysPair));
  EXPECT_EQ(Read("dst/t/a"), "old");
}

TEST_F(FileSystemTest, TheContinuePredicateStopsACopyAsDone)
{
  machine_->Write("src/t/a", "1");
  machine_->Write("src/t/b", "2");
  Folder("dst");
  int asked = 0;
  // The first question gets yes (1 < 2) and the second no (2 < 2 fails). The first goes to the
  // folder t, which is made, and the second to the first file found. A stop asked for by the
  // caller counts as success.
  EXPECT_TRUE(CFileSystemUtils::CopyDirectory(u"\\src\\t", u"\\dst", kAlwaysPair,
                                              [&](const CString&, const CString&) { return ++asked < 2; }));
  EXPECT_TRUE(fs::is_directory(machine_->Root() / "dst" / "t"));
  // Both files are checked together, so the order in which the search returns them does not
  // matter.
  EXPECT_EQ(fs::exists(machine_->Root() / "dst" / "t" / "a") + fs::exists(machine_->Root() / "dst" / "t" / "b"), 0)
      << "stopped at the first file";
}

TEST_F(FileSystemTest, ExistsIsEitherCode)
{
  // Windows reports an existing target with either code: creating a folder gives
  // ERROR_ALREADY_EXISTS, while a copy that may not overwrite gives ERROR_FILE_EXISTS.
  EXPECT_TRUE(CFileSystemUtils::IsExistsError(ERROR_FILE_EXISTS));
  EXPECT_TRUE(CFileSystemUtils::IsExistsError(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CFileSystemUtils::IsExistsError(ERROR_ACCESS_DENIED));
}

TEST_F(FileSystemTest, DiskSpaceOfTheMappedRootsAndZerosWithoutThem)
{
  Folder("Hard Disk");
  Folder("Removable Disk");
  win::SetVolumeSpace(u"\\Hard Disk", 1000000, 250000);
  win::SetVolumeSpace(u"\\Removable Disk", 64ull << 30, 1ull << 30);
  // The root is registered without a trailing separator and asked for with one; both must lead to
  // the same volume.
  const DiskSpace flash = CFileSystemUtils::QueryDiskSpace(u"\\Hard Disk\\");
  EXPECT_EQ(flash.totalBytes, 1000000u);
  EXPECT_EQ(flash.totalFreeBytes, 250000u);
  // 64 GiB does not fit in 32 bits, so this also checks that the size is carried in full.
  EXPECT_EQ(CFileSystemUtils::QueryDiskSpace(u"\\Removable Disk").totalBytes, 64ull << 30);
  // An unknown root gives zeros in all three fields and no fatal error, so a caller can ask about
  // a card that is not there.
  const DiskSpace none = CFileSystemUtils::QueryDiskSpace(u"\\No Card");
  EXPECT_EQ(none.totalBytes + none.totalFreeBytes + none.freeBytesAvailable, 0u);
}

TEST_F(FileSystemTest, HandleGuardReleasesOnceAndIgnoresTheEmptyHandles)
{
  Folder("g");
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(u"\\g\\*", &data);
  {
    FindHandleGuard guard(search);
  }
  EXPECT_FALSE(FindClose(search)) << "already closed";
  {
    // FindFirstFileW returns INVALID_HANDLE_VALUE when it fails. This block and the null one have
    // no expectation of their own; leaving the scope must simply do no harm.
    FindHandleGuard empty(INVALID_HANDLE_VALUE);
  }
  {
    FindHandleGuard null(nullptr);
  }
}

// --- storage roots ---

class StorageRootsTest : public FileSystemTest {
protected:
  void SetUp() override
  {
    FileSystemTest::SetUp();
    // The hive file lies inside the temporary machine, which is why the base set-up has to run
    // first.
    win::SetRegistryHive(machine_->Root() / "instrument.hive");
    HKEY key = nullptr;
    // The key is created and its handle closed again before the store is opened on it.
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    store_.emplace(u"Software\\ZRV");
  }
  void TearDown() override
  {
    // Undone in reverse order: the store goes before the hive it reads, and the hive before the
    // machine whose folder holds it.
    store_.reset();
    win::SetRegistryHive({});
    FileSystemTest::TearDown();
  }
  std::optional<CAppConfig> store_;
};

TEST_F(StorageRootsTest, RootsFromTheSettingsAndTheDataFolderMadeWhenMissing)
{
  struct Case {
    const char16_t* flash;  // null: absent
    const char16_t* removable;
    const char16_t* flashRoot;
    const char16_t* removableRoot;
    const char* dataFolder;
  };
  // The store keeps its values from case to case, so the row with absent settings must stay first;
  // after the others the default names would no longer be seen.
  const Case cases[] = {
      {nullptr, nullptr, u"\\Hard Disk", u"\\Removable Disk", "Hard Disk/Data"},
      {u"Storage", u"SD Card", u"\\Storage", u"\\SD Card", "Storage/Data"},
      // Separators of the stored names are not doubled.
      {u"\\Flash\\", u"/Card", u"\\Flash", u"\\Card", "Flash/Data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataFolder);
    if (c.flash != nullptr)
      store_->SetString(u"FlashFolder", c.flash);
    if (c.removable != nullptr)
      store_->SetString(u"RemovableFolder", c.removable);
    // Constructing the object is enough to create the Data folder below the flash root; no other
    // call is made before it is checked.
    CFileSystem roots(*store_);
    EXPECT_EQ(roots.GetFlashFolderPath(), CString(c.flashRoot));
    EXPECT_EQ(roots.GetRemovableFolderPath(), CString(c.removableRoot));
    EXPECT_TRUE(fs::is_directory(machine_->Root() / c.dataFolder));
    // substr(1) drops the leading separator, giving a name that can be appended to the machine's
    // root.
    EXPECT_FALSE(fs::exists(machine_->Root() / fs::path(std::u16string(c.removableRoot).substr(1))))
        << "the card is not made";
  }
}

TEST_F(StorageRootsTest, SpaceAndSizeOfTheDataFolder)
{
  File("Hard Disk/Data/a.sor", 100);
  CFileSystem roots(*store_);
  EXPECT_EQ(roots.GetDataDirectoryPath(), CString(u"\\Hard Disk\\Data"));
  // 100 bytes count as one unit of 2048, the same rounding as in GetDirectorySize.
  EXPECT_EQ(roots.GetDataDirectorySize(), 2048u);
  // The space is set after roots was built, so the figures below must be fetched when asked for
  // and not kept from construction.
  win::SetVolumeSpace(u"\\Hard Disk", 8000, 3000);
  // The path is a folder within the volume; it must be answered with the figures of the volume
  // that holds it.
  EXPECT_EQ(roots.GetTotalSpace(u"\\Hard Disk\\Data"), 8000u);
  EXPECT_EQ(roots.GetFlashFreeSpace(), 3000u);
  EXPECT_EQ(roots.GetFreeSpace(roots.GetRemovableFolderPath()), 0u) << "no card";
}

}  // namespace
