// The process-wide cache of parsed traces: hits, the limit and which entry
// goes, spellings of a path, files that change or appear, writes, many
// threads; and the order a selection keeps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "Kivra/SorTraceCache.h"
#include "Kivra/impl/ShellExtInitImpl.h"
#include "TestDropData.h"
#include "standin/path.h"
#include "win/SharedFolder.h"
#include "win/TempMachine.h"

namespace {

// Checks a cache that keeps parsed traces by path and reads a file again when it has changed. The
// files lie in C:\t on a temporary machine: Copy returns a file's Windows path for the cache,
// while Host gives the same file's host path, through which tests change it behind the cache's
// back. Tests take the cache's lock before get, write or contains and hold it while they use the
// reference get returns. The last test leaves the cache aside and checks which files of a
// selection are kept.
class SorTraceCacheTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(machine_.Root() / "C" / "t");
    interop_ = win::testing::SharedFolder("interop");
  }
  // The interop trace copied to C:\t\<name>.
  std::u16string Copy(const std::string& interop, const std::string& name)
  {
    const std::filesystem::path to = machine_.Root() / "C" / "t" / name;
    // Overwriting lets a test put another trace under a path the cache already knows.
    std::filesystem::copy_file(interop_ / interop, to, std::filesystem::copy_options::overwrite_existing);
    return win::ToWindowsPath(to);
  }
  std::filesystem::path Host(const std::string& name) { return machine_.Root() / "C" / "t" / name; }

  win::testing::TempMachine machine_;
  std::filesystem::path interop_;
};

TEST_F(SorTraceCacheTest, HitsKeepTheEntryAndTheCount)
{
  SorTraceCache cache;
  const std::u16string path = Copy("demo_ab.sor", "a.sor");
  // get returns a reference into the cache, so the lock stays held for as long as the entry is
  // used.
  auto lock = cache.lock();
  CachedSorData& first = cache.get(path);
  EXPECT_TRUE(first.valid);
  EXPECT_EQ(first.data.SupParams.SN, "Hewlett Packard");
  CachedSorData& again = cache.get(path);
  // The same address means the second call was served from the entry and did not build another.
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(cache.size(), 1u);
}

TEST_F(SorTraceCacheTest, FullCacheDropsTheLeastRecentlyUsedEntryOnly)
{
  SorTraceCache cache(3);
  const std::u16string a = Copy("demo_ab.sor", "a.sor"), b = Copy("demo_ab.sor", "b.sor"),
                       c = Copy("demo_ab.sor", "c.sor"), d = Copy("demo_ab.sor", "d.sor");
  auto lock = cache.lock();
  cache.get(a);
  cache.get(b);
  cache.get(c);
  cache.get(a);  // a is now the most recent; b the oldest
  // The order of use is now b, c, a, so the fourth path pushes out b.
  cache.get(d);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_TRUE(cache.contains(a));
  EXPECT_FALSE(cache.contains(b));
  EXPECT_TRUE(cache.contains(c));
  EXPECT_TRUE(cache.contains(d));
}

TEST_F(SorTraceCacheTest, TheTwoHundredAndFirstFileDropsExactlyOne)
{
  // With no argument the limit is 200, as the sizes below show.
  SorTraceCache cache;
  const std::u16string source = Copy("demo_ab.sor", "source.sor");
  auto lock = cache.lock();
  for (int i = 0; i < 200; ++i) {
    const std::string name = "f" + std::to_string(i) + ".sor";
    // Hard links give 200 paths to one file without copying its contents 200 times.
    std::filesystem::create_hard_link(Host("source.sor"), Host(name));
    cache.get(win::ToWindowsPath(Host(name)));
  }
  EXPECT_EQ(cache.size(), 200u);
  cache.get(source);
  EXPECT_EQ(cache.size(), 200u);
  // f0 was loaded first and not used since, so it goes; f1, the next oldest, must stay.
  EXPECT_FALSE(cache.contains(win::ToWindowsPath(Host("f0.sor"))));
  EXPECT_TRUE(cache.contains(win::ToWindowsPath(Host("f1.sor"))));
}

TEST_F(SorTraceCacheTest, TwoSpellingsOfOnePathAreTwoEntries)
{
  SorTraceCache cache;
  const std::u16string path = Copy("demo_ab.sor", "a.sor");
  std::u16string upper = path;
  for (auto& ch : upper)
    if (ch >= u'a' && ch <= u'z')
      ch = static_cast<char16_t>(ch - u'a' + u'A');
  auto lock = cache.lock();
  EXPECT_TRUE(cache.get(path).valid);
  EXPECT_TRUE(cache.get(upper).valid);  // the file system ignores case
  // Entries are kept by the path as spelled, so one file can be cached twice.
  EXPECT_EQ(cache.size(), 2u);
}

TEST_F(SorTraceCacheTest, ChangedFileIsReadAgainAndAMissingOneOnceItAppears)
{
  SorTraceCache cache;
  const std::u16string path = win::ToWindowsPath(Host("later.sor"));
  auto lock = cache.lock();
  // A missing file gets an entry too, marked invalid, and that entry must not hide the file once
  // it appears.
  EXPECT_FALSE(cache.get(path).valid);

  Copy("demo_ab.sor", "later.sor");
  CachedSorData& appeared = cache.get(path);
  EXPECT_TRUE(appeared.valid);
  EXPECT_EQ(appeared.data.SupParams.SN, "Hewlett Packard");

  // Another trace of another size in its place.
  Copy("example1-noyes-ofl280.sor", "later.sor");
  EXPECT_EQ(cache.get(path).data.SupParams.SN, "Noyes");

  // Same size, only the time differs: read again too.
  Quendor::Sor::ZrvSorData edited;
  edited.read(path);
  // "Noyez" is as long as "Noyes", so the file size gives no hint of the change.
  edited.SupParams.SN = "Noyez";
  edited.write(path);
  // Five seconds on is a difference that even a coarse file time shows.
  std::filesystem::last_write_time(Host("later.sor"),
                                   std::filesystem::last_write_time(Host("later.sor")) + std::chrono::seconds(5));
  EXPECT_EQ(cache.get(path).data.SupParams.SN, "Noyez");

  std::filesystem::remove(Host("later.sor"));
  EXPECT_FALSE(cache.get(path).valid);
  // Missing, read, replaced and removed again, the path kept to a single entry.
  EXPECT_EQ(cache.size(), 1u);
}

TEST_F(SorTraceCacheTest, WritingTheCachedTraceKeepsItAsTheEntry)
{
  SorTraceCache cache;
  const std::u16string path = Copy("demo_ab.sor", "a.sor");
  auto lock = cache.lock();
  CachedSorData& entry = cache.get(path);
  entry.data.SupParams.SN = "Edited";
  EXPECT_TRUE(cache.write(path, entry.data));
  CachedSorData& after = cache.get(path);
  // Writing the entry's own data must not make the next get build a new entry, so the address
  // stays the same.
  EXPECT_EQ(&after, &entry);
  EXPECT_EQ(after.data.SupParams.SN, "Edited");
  Quendor::Sor::ZrvSorData reread;
  reread.read(path);
  EXPECT_EQ(reread.SupParams.SN, "Edited");

  // A trace of its own written over the file: the entry follows the file.
  Quendor::Sor::ZrvSorData other;
  other.assign(reread);
  other.SupParams.SN = "Other";
  // Here the written data is not the entry's, so the cached "Edited" is out of date and must give
  // way to "Other".
  EXPECT_TRUE(cache.write(path, other));
  EXPECT_EQ(cache.get(path).data.SupParams.SN, "Other");
}

TEST_F(SorTraceCacheTest, FailedWriteDropsTheEntrySoTheFileIsReadAsItIs)
{
  SorTraceCache cache;
  const std::u16string path = Copy("demo_ab.sor", "a.sor");
  auto lock = cache.lock();
  // Copied as a string, since the entry it comes from is read again below.
  const std::string original = cache.get(path).data.SupParams.SN;
  // A folder in the file's place: the write cannot rename over it.
  std::filesystem::remove(Host("a.sor"));
  std::filesystem::create_directories(Host("a.sor") / "inside");
  CachedSorData& entry = cache.get(path);
  EXPECT_FALSE(entry.valid);
  std::filesystem::remove_all(Host("a.sor"));
  Copy("demo_ab.sor", "a.sor");
  CachedSorData& again = cache.get(path);
  ASSERT_TRUE(again.valid);
  // The edit is only in memory. After the failed write the entry has to go, or later readers would
  // be given "Edited", which never reached the disk.
  again.data.SupParams.SN = "Edited";
  std::filesystem::remove(Host("a.sor"));
  std::filesystem::create_directories(Host("a.sor") / "inside");
  EXPECT_FALSE(cache.write(path, again.data));
  EXPECT_FALSE(cache.contains(path));
  EXPECT_TRUE(std::filesystem::is_directory(Host("a.sor") / "inside"));
  std::filesystem::remove_all(Host("a.sor"));
  Copy("demo_ab.sor", "a.sor");
  EXPECT_EQ(cache.get(path).data.SupParams.SN, original);
}

TEST_F(SorTraceCacheTest, ManyThreadsShareOneCache)
{
  // Six files with room for four keep entries being dropped and read again while the threads run.
  SorTraceCache cache(4);
  std::vector<std::u16string> paths;
  for (int i = 0; i < 6; ++i)
    paths.push_back(Copy(i % 2 ? "demo_ab.sor" : "example1-noyes-ofl280.sor", "m" + std::to_string(i) + ".sor"));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        // The threads start at different files: at round 0 thread 0 takes m0 and thread 7 takes
        // m1.
        const size_t i = static_cast<size_t>((t + round) % 6);
        auto lock = cache.lock();
        const CachedSorData& entry = cache.get(paths[i]);
        if (!entry.valid || entry.data.SupParams.SN != (i % 2 ? "Hewlett Packard" : "Noyes"))
          ++wrong;
      }
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(wrong.load(), 0);
  // All threads are joined, so the size is read without the lock.
  EXPECT_LE(cache.size(), 4u);
}

// A selection's part alone: what Initialize keeps.
class SelectionPart final : public ShellExtInitImpl {
public:
  STDMETHOD(QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  // The object lives on the stack, so the count is fixed and Release never deletes it.
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
};

TEST_F(SorTraceCacheTest, SelectionKeepsTraceFilesInSelectionOrderAndAppends)
{
  std::filesystem::create_directories(Host("dir.sor"));
  // 3 + 300 + 4 = 307 characters, more than MAX_PATH.
  const std::u16string tooLong = u"C:\\" + std::u16string(300, u'y') + u".sor";
  SelectionPart part;
  TestDropData drop(
      {u"C:\\t\\z.SOR", u"C:\\t\\notes.txt", u"C:\\t\\dir.sor", tooLong, u"C:\\t\\a.sor", u"C:\\t\\.sor"});
  EXPECT_EQ(part.Initialize(nullptr, &drop, nullptr), S_OK);
  // The extension matches in either case and may be the whole name; the text file, the folder and
  // the overlong path are left out. z stays before a, so nothing is sorted.
  EXPECT_EQ(part.getFiles(), (std::vector<std::u16string>{u"C:\\t\\z.SOR", u"C:\\t\\a.sor", u"C:\\t\\.sor"}));
  EXPECT_EQ(part.Initialize(nullptr, &drop, nullptr), S_OK);
  // A second call adds its 3 files to the first 3, repeats included.
  EXPECT_EQ(part.getFiles().size(), 6u);

  TestDropData none({u"C:\\t\\notes.txt"});
  SelectionPart empty;
  // A selection without any trace file is refused.
  EXPECT_EQ(empty.Initialize(nullptr, &none, nullptr), E_FAIL);
}

}  // namespace
