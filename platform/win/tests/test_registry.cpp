#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "standin/RegistryFileChanged.h"
#include "standin/text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<BYTE> Bytes(const void* data, size_t size)
{
  auto p = static_cast<const BYTE*>(data);
  return std::vector<BYTE>(p, p + size);
}

std::vector<BYTE> Wide(std::u16string_view text, bool withNul)
{
  return Bytes(text.data(), (text.size() + (withNul ? 1 : 0)) * sizeof(char16_t));
}

std::vector<BYTE> ReadFile(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Bytes put in place behind the registry's back, which it is then told of.
void WriteFile(const fs::path& p, const std::vector<BYTE>& bytes)
{
  {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  win::RegistryFileChanged();
}

// A child process of the registry helper program.
struct Child {
  pid_t pid = -1;
  int out = -1;  // its stdout

  std::string ReadLine()
  {
    std::string line;
    char c;
    while (::read(out, &c, 1) == 1 && c != '\n')
      line += c;
    return line;
  }
  std::string ReadAll()
  {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<size_t>(n));
    return text;
  }
  int Wait()
  {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out >= 0)
      ::close(out);
    out = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
};

// Starts the helper with args; env entries replace or add to this
// process's environment (an entry "NAME=" removes NAME).
Child Start(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& mine : env)
      replaced = replaced || entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
    if (!replaced)
      envs.push_back(entry);
  }
  for (const auto& mine : env)
    if (mine.back() != '=')
      envs.push_back(mine);

  std::vector<std::string> argv{REGISTRY_CHILD_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> av, ev;
  for (auto& a : argv)
    av.push_back(a.data());
  av.push_back(nullptr);
  for (auto& e : envs)
    ev.push_back(e.data());
  ev.push_back(nullptr);

  int pipeFds[2];
  EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  Child child;
  EXPECT_EQ(posix_spawn(&child.pid, av[0], &actions, nullptr, av.data(), ev.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  child.out = pipeFds[0];
  return child;
}

class Registry : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "registry-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    hive_ = dir_ / "machine.hive";
    win::SetRegistryHive(hive_);
  }
  void TearDown() override
  {
    win::SetRegistryHive({});
    fs::remove_all(dir_);
  }

  // Runs the helper on this test's hive; returns its exit status.
  int Run(const std::vector<std::string>& args, std::string* output = nullptr)
  {
    Child c = Start(args, {"WIN_REGISTRY=" + hive_.string()});
    std::string text = c.ReadAll();
    if (output)
      *output = text;
    return c.Wait();
  }

  HKEY Create(HKEY root, const char16_t* path)
  {
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
    return h;
  }

  static LONG SetText(HKEY h, const char16_t* name, std::u16string_view text)
  {
    auto data = Wide(text, true);
    return RegSetValueExW(h, name, 0, REG_SZ, data.data(), static_cast<DWORD>(data.size()));
  }

  static LONG SetDword(HKEY h, const char16_t* name, DWORD value)
  {
    return RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  }

  // Size query, then the data into a buffer of exactly that size.
  static LONG Query(HKEY h, const char16_t* name, DWORD& type, std::vector<BYTE>& data)
  {
    DWORD size = 0;
    type = 0xDEAD;
    if (LONG r = RegQueryValueExW(h, name, nullptr, &type, nullptr, &size))
      return r;
    data.assign(size, 0xCC);
    DWORD got = size;
    LONG r = RegQueryValueExW(h, name, nullptr, &type, data.data(), &got);
    EXPECT_EQ(got, size);
    return r;
  }

  static std::vector<std::u16string> SubkeyNames(HKEY h)
  {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      DWORD count = 256;
      LONG r = RegEnumKeyExW(h, i, name, &count, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_NO_MORE_ITEMS)
        break;
      EXPECT_EQ(r, ERROR_SUCCESS);
      if (r)
        break;
      names.emplace_back(name, count);
    }
    return names;
  }

  static std::vector<std::u16string> ValueNames(HKEY h)
  {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      DWORD count = 256;
      LONG r = RegEnumValueW(h, i, name, &count, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_NO_MORE_ITEMS)
        break;
      EXPECT_EQ(r, ERROR_SUCCESS);
      if (r)
        break;
      names.emplace_back(name, count);
    }
    return names;
  }

  fs::path dir_;
  fs::path hive_;
};

// --- values --------------------------------------------------------------

TEST_F(Registry, EveryTypeRoundTripsThroughTheHiveFile)
{
  const DWORD dword = 0x12345678;
  const uint64_t qword = 0x0102030405060708ull;
  const BYTE binary[] = {0, 1, 2, 0xFF, 0, 0x80};
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  const std::vector<Case> cases = {
      {u"Text", REG_SZ, Wide(u"Hard Disk", true)},
      {u"TextWithoutNul", REG_SZ, Wide(u"abc", false)},
      {u"Cyrillic", REG_SZ, Wide(u"Единицы", true)},
      {u"Empty", REG_SZ, Wide(u"", true)},
      {u"Expand", REG_EXPAND_SZ, Wide(u"%%1", true)},
      {u"Binary", REG_BINARY, Bytes(binary, sizeof binary)},
      {u"NoBytes", REG_BINARY, {}},
      {u"Number", REG_DWORD, Bytes(&dword, 4)},
      {u"Multi", REG_MULTI_SZ, Wide(std::u16string(u"one\0two\0\0", 9), false)},
      {u"None", REG_NONE, {}},
      {u"NoneWithData", REG_NONE, Bytes(binary, 3)},
      {u"Quad", REG_QWORD, Bytes(&qword, 8)},
      {u"OddType", 0x4242, Bytes(binary, 5)},
  };
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Types");
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueExW(h, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())), ERROR_SUCCESS);

  for (const auto& c : cases) {
    SCOPED_TRACE(win::Utf16ToUtf8(c.name));
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(Query(h, c.name, type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
  RegCloseKey(h);

  // Another process reads the file: the same types and bytes, in the order set.
  std::string dump;
  ASSERT_EQ(Run({"dump", "Software\\Types"}, &dump), 0) << dump;
  std::string expected;
  for (const auto& c : cases) {
    expected += win::Utf16ToUtf8(c.name) + "\t" + std::to_string(c.type) + "\t";
    for (BYTE b : c.data) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", b);
      expected += hex;
    }
    expected += "\n";
  }
  EXPECT_EQ(dump, expected);
}

TEST_F(Registry, SizeQueryThenDataAndMoreData)
{
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\ZRV");
  ASSERT_EQ(SetText(h, u"FlashFolder", u"Hard Disk"), ERROR_SUCCESS);
  const DWORD needed = 20;  // nine characters and the NUL

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(h, u"FlashFolder", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, needed);

  // Too small: ERROR_MORE_DATA, the size needed, the type, the buffer untouched.
  BYTE small[8];
  std::memset(small, 0xCC, sizeof small);
  size = sizeof small;
  type = 0;
  EXPECT_EQ(RegQueryValueExW(h, u"FlashFolder", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(small[0], 0xCC);

  // Larger than needed: the size actually written.
  WCHAR big[64] = {};
  size = sizeof big;
  EXPECT_EQ(RegQueryValueExW(h, u"FlashFolder", nullptr, nullptr, reinterpret_cast<BYTE*>(big), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(std::u16string(big), u"Hard Disk");

  // Neither type nor size asked: only whether the value exists.
  EXPECT_EQ(RegQueryValueExW(h, u"FlashFolder", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // A buffer without its size is refused.
  EXPECT_EQ(RegQueryValueExW(h, u"FlashFolder", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(h, u"RemovableFolder", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Data pointer missing with a size: refused before anything is stored.
  EXPECT_EQ(RegSetValueExW(h, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
  EXPECT_EQ(RegQueryValueExW(h, u"Bad", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(h);
}

TEST_F(Registry, DefaultValueIsTheEmptyName)
{
  HKEY h = Create(HKEY_CLASSES_ROOT, u".sor\\DefaultIcon");
  // A new key has no default value.
  EXPECT_EQ(RegQueryValueExW(h, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

  ASSERT_EQ(SetText(h, nullptr, u"%1"), ERROR_SUCCESS);
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_EQ(Query(h, u"", type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, Wide(u"%1", true));
  ASSERT_EQ(SetText(h, u"", u"x"), ERROR_SUCCESS);
  ASSERT_EQ(Query(h, nullptr, type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, Wide(u"x", true));
  EXPECT_EQ(ValueNames(h), std::vector<std::u16string>{u""});

  EXPECT_EQ(RegDeleteValueW(h, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(h, u"", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(h);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepIt)
{
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\ZRV");
  ASSERT_EQ(SetText(h, u"DefaultLanguageDLL", u"ru"), ERROR_SUCCESS);
  RegCloseKey(h);

  for (auto path : {u"SOFTWARE\\zrv", u"software\\Zrv", u"Software\\ZRV\\"}) {
    SCOPED_TRACE(win::Utf16ToUtf8(path));
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD type;
    std::vector<BYTE> data;
    EXPECT_EQ(Query(k, u"defaultlanguagedll", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, Wide(u"ru", true));
    RegCloseKey(k);
  }

  // Creating under another case opens the key; names keep their first case.
  DWORD disposition = 0;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\zrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, &disposition),
      ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  ASSERT_EQ(SetText(h, u"DEFAULTLANGUAGEDLL", u"en"), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(h), std::vector<std::u16string>{u"DefaultLanguageDLL"});
  RegCloseKey(h);
  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software", 0, KEY_READ, &software), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(software), std::vector<std::u16string>{u"ZRV"});
  RegCloseKey(software);

  // Letters beyond ASCII too.
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Ключ"));
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"КЛЮЧ", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
}

// --- keys ----------------------------------------------------------------

TEST_F(Registry, OpenCreateAndPathRules)
{
  HKEY h = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(h, nullptr);

  DWORD disposition = 0;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, &disposition),
      ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  // Relative to an open key; the empty path opens the key itself.
  HKEY child = Create(h, u"Ident");
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKeyExW(h, u"", 0, KEY_READ, &same), ERROR_SUCCESS);
  ASSERT_EQ(SetText(same, u"Name", u"x"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(h, u"Name", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  HKEY viaRoot = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV\\Ident", 0, KEY_READ, &viaRoot), ERROR_SUCCESS);

  // A leading backslash is a bad path; a missing result pointer a bad parameter.
  HKEY bad = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software", 0, KEY_READ, &bad), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\New", 0, nullptr, 0, 0, nullptr, &bad, nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

  // The four roots are separate trees.
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_USERS}) {
    EXPECT_EQ(RegOpenKeyExW(root, u"Software\\ZRV", 0, KEY_READ, &bad), ERROR_FILE_NOT_FOUND);
  }
  for (HKEY k : {h, child, same, viaRoot})
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(Registry, HandleRules)
{
  EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);  // no hive file yet
  HKEY h = Create(HKEY_CURRENT_USER, u"ControlPanel\\BackLight");
  EXPECT_EQ(RegFlushKey(h), ERROR_SUCCESS);
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
    EXPECT_EQ(RegFlushKey(root), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(root), ERROR_SUCCESS);  // predefined keys stay usable
  }
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegFlushKey(h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(h, u"x", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);

  // Other kernel objects are not keys.
  HANDLE notAKey = win::detail::AllocHandle(std::make_shared<win::detail::KernelObject>());
  EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(notAKey), u"x", nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(notAKey)), ERROR_INVALID_HANDLE);
  CloseHandle(notAKey);

  // Roots this registry does not hold.
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_CONFIG, u"x", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_PERFORMANCE_NLSTEXT, u"x", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);

  // Results come back as the return value; the last error stays as it was.
  SetLastError(4242);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Missing", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetLastError(), 4242u);
}

TEST_F(Registry, EnumerationOrderAndEnd)
{
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Time Zones");
  for (auto name : {u"beta", u"Alpha", u"_under", u"gamma", u"Delta"})
    RegCloseKey(Create(h, name));
  // Case-insensitive name order ('_' sorts after the upper-case letters).
  EXPECT_EQ(SubkeyNames(h), (std::vector<std::u16string>{u"Alpha", u"beta", u"Delta", u"gamma", u"_under"}));

  // Values in the order first set; rewriting keeps the place, deleting closes the gap.
  for (auto name : {u"Std", u"Display", u"Dlt", u"TZI"})
    ASSERT_EQ(SetText(h, name, u"v"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(h, u"Display", u"again"), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(h), (std::vector<std::u16string>{u"Std", u"Display", u"Dlt", u"TZI"}));
  ASSERT_EQ(RegDeleteValueW(h, u"Display"), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(h), (std::vector<std::u16string>{u"Std", u"Dlt", u"TZI"}));

  WCHAR name[64];
  DWORD count = 64;
  EXPECT_EQ(RegEnumKeyExW(h, 5, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  count = 64;
  EXPECT_EQ(RegEnumValueW(h, 3, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  // An empty key: nothing at index 0.
  HKEY empty = Create(h, u"Alpha");
  count = 64;
  EXPECT_EQ(RegEnumKeyExW(empty, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  count = 64;
  EXPECT_EQ(RegEnumValueW(empty, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(empty);

  // Last write times are real times.
  FILETIME ft{};
  count = 64;
  ASSERT_EQ(RegEnumKeyExW(h, 0, name, &count, nullptr, nullptr, nullptr, &ft), ERROR_SUCCESS);
  uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  EXPECT_GT(ticks, 130000000000000000ull);  // after 2012
  RegCloseKey(h);
}

TEST_F(Registry, EnumerationBuffersTooSmall)
{
  // The pairing list reads value names into 16 characters: 15 and the NUL.
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"comm\\security\\bluetooth");
  const BYTE key[4] = {1, 2, 3, 4};
  ASSERT_EQ(RegSetValueExW(h, u"key00112233445", 0, REG_BINARY, key, 4), ERROR_SUCCESS);    // 14
  ASSERT_EQ(RegSetValueExW(h, u"pin001122334455", 0, REG_BINARY, key, 4), ERROR_SUCCESS);   // 15
  ASSERT_EQ(RegSetValueExW(h, u"key0011223344556", 0, REG_BINARY, key, 4), ERROR_SUCCESS);  // 16
  RegCloseKey(Create(h, u"sixteen-letters!"));

  WCHAR name[16];
  DWORD count = 16, type = 0;
  ASSERT_EQ(RegEnumValueW(h, 1, name, &count, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(count, 15u);
  EXPECT_EQ(std::u16string(name), u"pin001122334455");
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  count = 16;
  EXPECT_EQ(RegEnumValueW(h, 2, name, &count, nullptr, &type, nullptr, nullptr), ERROR_MORE_DATA);
  count = 16;
  EXPECT_EQ(RegEnumKeyExW(h, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  // Data too small: ERROR_MORE_DATA with the size needed.
  BYTE data[2];
  DWORD size = sizeof data;
  count = 16;
  EXPECT_EQ(RegEnumValueW(h, 0, name, &count, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  BYTE enough[8];
  size = sizeof enough;
  count = 16;
  ASSERT_EQ(RegEnumValueW(h, 0, name, &count, nullptr, &type, enough, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::memcmp(enough, key, 4), 0);

  // Key information: counts and the longest names in characters.
  DWORD subkeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values, &maxName, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 1u);
  EXPECT_EQ(maxSub, 16u);
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(maxName, 16u);
  EXPECT_EQ(maxData, 4u);
  RegCloseKey(h);
}

TEST_F(Registry, DeleteRules)
{
  HKEY shellEx = Create(HKEY_CLASSES_ROOT, u".sor\\ShellEx\\IconHandler");
  RegCloseKey(shellEx);
  HKEY sor = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".sor", 0, KEY_ALL_ACCESS, &sor), ERROR_SUCCESS);
  ASSERT_EQ(SetText(sor, nullptr, u""), ERROR_SUCCESS);

  // A key with subkeys is refused; a leaf goes; a missing one is not found.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u".sor\\ShellEx"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(sor, u"ShellEx\\IconHandler"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(sor, u"ShellEx\\IconHandler"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(sor, u"ShellEx"), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(sor).empty());
  EXPECT_EQ(RegDeleteValueW(sor, u"Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(sor, nullptr), ERROR_INVALID_PARAMETER);

  // Whole branches.
  RegCloseKey(Create(sor, u"a\\b\\c"));
  RegCloseKey(Create(sor, u"a\\d"));
  EXPECT_EQ(SHDeleteKeyW(sor, u"a"), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(sor).empty());
  EXPECT_EQ(SHDeleteKeyW(sor, u"a"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(Create(sor, u"x\\y"));
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u".sor\\x"), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(sor).empty());
  // Without a subkey, the key's contents go and the key stays.
  RegCloseKey(Create(sor, u"x\\y"));
  EXPECT_EQ(RegDeleteTreeW(sor, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(sor).empty());
  EXPECT_TRUE(ValueNames(sor).empty());
  EXPECT_EQ(SetText(sor, nullptr, u"still here"), ERROR_SUCCESS);

  // Roots cannot be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SHDeleteKeyW(HKEY_USERS, u""), ERROR_ACCESS_DENIED);
  RegCloseKey(sor);
}

TEST_F(Registry, ClassesRootIsTheMergedViewOfUserAndMachineClasses)
{
  // The machine registers a class; the user overrides one association.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{A}\\InprocServer32"));
  HKEY machineSor = Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.sor");
  ASSERT_EQ(SetText(machineSor, nullptr, u"machine"), ERROR_SUCCESS);
  HKEY userSor = Create(HKEY_CURRENT_USER, u"Software\\Classes\\.sor");
  ASSERT_EQ(SetText(userSor, nullptr, u"user"), ERROR_SUCCESS);
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{B}"));

  // Reading: the user's key first, the machine's where the user has none;
  // the path is looked up whole, so HKCR\CLSID\{A} is found although the
  // user has a CLSID key of their own.
  HKEY sor = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".sor", 0, KEY_READ, &sor), ERROR_SUCCESS);
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_EQ(Query(sor, nullptr, type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, Wide(u"user", true));
  HKEY clsid = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &clsid), ERROR_SUCCESS);
  HKEY server = nullptr;
  EXPECT_EQ(RegOpenKeyExW(clsid, u"{A}\\InprocServer32", 0, KEY_READ, &server), ERROR_SUCCESS);
  RegCloseKey(server);
  // Subkeys enumerate as the union, in name order.
  EXPECT_EQ(SubkeyNames(clsid), (std::vector<std::u16string>{u"{A}", u"{B}"}));

  // Writing a value goes to the key that was read (the user's here).
  ASSERT_EQ(SetText(sor, nullptr, u""), ERROR_SUCCESS);
  ASSERT_EQ(Query(machineSor, nullptr, type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, Wide(u"machine", true));
  ASSERT_EQ(Query(userSor, nullptr, type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, Wide(u"", true));

  // A new key is made below the machine's classes, whatever handle it is
  // made through.
  HKEY icon = Create(sor, u"DefaultIcon");
  ASSERT_EQ(SetText(icon, nullptr, u"x.ico"), ERROR_SUCCESS);
  RegCloseKey(icon);
  HKEY probe = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.sor\\DefaultIcon", 0, KEY_READ, &probe),
            ERROR_SUCCESS);
  RegCloseKey(probe);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\.sor\\DefaultIcon", 0, KEY_READ, &probe),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(Create(HKEY_CLASSES_ROOT, u"Excel.Application\\CLSID"));
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Excel.Application\\CLSID", 0, KEY_READ, &probe),
            ERROR_SUCCESS);
  RegCloseKey(probe);

  // Deleting takes the user's key first; the machine's then shows through.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{B}"), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(clsid), (std::vector<std::u16string>{u"{A}"}));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Classes\\.sor"), ERROR_SUCCESS);
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".sor", 0, KEY_READ, &again), ERROR_SUCCESS);
  ASSERT_EQ(Query(again, nullptr, type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, Wide(u"machine", true));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u""), ERROR_ACCESS_DENIED);
  for (HKEY k : {sor, clsid, again, machineSor, userSor})
    RegCloseKey(k);
}

TEST_F(Registry, HandleOfADeletedKey)
{
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\BPR");
  ASSERT_EQ(SetDword(h, u"KeyBeepEnable", 1), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\BPR"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(h, u"KeyBeepEnable", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(h, u"KeyBeepEnable", 0), ERROR_KEY_DELETED);

  // A new key of the same name is another key.
  HKEY again = Create(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\BPR");
  EXPECT_EQ(SetDword(h, u"KeyBeepEnable", 0), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExW(again, u"KeyBeepEnable", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(again);

  // Nor when the whole hive file was removed and made anew.
  HKEY first = Create(HKEY_LOCAL_MACHINE, u"Software\\ZRV");
  fs::remove(hive_);
  HKEY second = Create(HKEY_LOCAL_MACHINE, u"Software\\ZRV");
  EXPECT_EQ(SetDword(first, u"x", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(second, u"x", 1), ERROR_SUCCESS);
  for (HKEY k : {h, first, second})
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(Registry, ThreadsWriteTheirOwnKeysTogether)
{
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        std::u16string path = u"Threads\\T" + win::Utf8ToUtf16(std::to_string(t * 100 + i));
        HKEY h = Create(HKEY_LOCAL_MACHINE, path.c_str());
        EXPECT_EQ(SetDword(h, u"Index", static_cast<DWORD>(i)), ERROR_SUCCESS);
        RegCloseKey(h);
      }
    });
  }
  for (auto& t : threads)
    t.join();
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Threads", 0, KEY_READ, &h), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(h).size(), 200u);
  RegCloseKey(h);
}

// --- processes -----------------------------------------------------------

TEST_F(Registry, TwoProcessesSeeEachOthersWrites)
{
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\ZRV");
  ASSERT_EQ(SetText(h, u"AllowRemoteConnect", u"0"), ERROR_SUCCESS);

  std::string out;
  ASSERT_EQ(Run({"get", "Software\\ZRV", "AllowRemoteConnect"}, &out), 0) << out;
  EXPECT_EQ(out, "0\n");

  // The child's write shows through the handle this process already holds.
  ASSERT_EQ(Run({"set", "Software\\ZRV", "AllowRemoteConnect", "1"}, &out), 0) << out;
  DWORD type;
  std::vector<BYTE> data;
  ASSERT_EQ(Query(h, u"AllowRemoteConnect", type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, Wide(u"1", true));
  ASSERT_EQ(SetText(h, u"AllowRemoteConnect", u"0"), ERROR_SUCCESS);
  ASSERT_EQ(Run({"get", "Software\\ZRV", "AllowRemoteConnect"}, &out), 0);
  EXPECT_EQ(out, "0\n");

  // A key the child deletes is gone for this process's handle too.
  ASSERT_EQ(Run({"delete", "Software\\ZRV"}, &out), 0) << out;
  EXPECT_EQ(RegQueryValueExW(h, u"AllowRemoteConnect", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  ASSERT_EQ(Run({"get", "Software\\ZRV", "AllowRemoteConnect"}, &out), 1);
  EXPECT_EQ(out, "error 2\n");
  RegCloseKey(h);
}

TEST_F(Registry, ConcurrentWritersLoseNothing)
{
  constexpr int kEach = 150;
  std::vector<Child> children;
  for (const char* prefix : {"A", "B", "C"})
    children.push_back(
        Start({"fill", "Concurrent", prefix, std::to_string(kEach)}, {"WIN_REGISTRY=" + hive_.string()}));
  // This process writes its own keys at the same time.
  for (int i = 0; i < kEach; ++i) {
    std::u16string path = u"Concurrent\\P" + win::Utf8ToUtf16(std::to_string(i));
    HKEY h = Create(HKEY_LOCAL_MACHINE, path.c_str());
    ASSERT_EQ(SetDword(h, u"Index", static_cast<DWORD>(i)), ERROR_SUCCESS);
    RegCloseKey(h);
  }
  for (auto& c : children) {
    std::string out = c.ReadAll();
    EXPECT_EQ(c.Wait(), 0) << out;
  }

  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Concurrent", 0, KEY_READ, &h), ERROR_SUCCESS);
  std::map<char16_t, int> perWriter;
  for (const auto& name : SubkeyNames(h))
    ++perWriter[name[0]];
  EXPECT_EQ(perWriter, (std::map<char16_t, int>{{u'A', kEach}, {u'B', kEach}, {u'C', kEach}, {u'P', kEach}}));
  HKEY one = nullptr;
  ASSERT_EQ(RegOpenKeyExW(h, u"B149", 0, KEY_READ, &one), ERROR_SUCCESS);
  DWORD index = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(one, u"Index", nullptr, nullptr, reinterpret_cast<BYTE*>(&index), &size), ERROR_SUCCESS);
  EXPECT_EQ(index, 149u);
  RegCloseKey(one);
  RegCloseKey(h);
}

// The churn helper's blob: its write number, then that number's low byte
// throughout; a torn write would mix two writes' bytes.
DWORD WholeBlobTag(const std::vector<BYTE>& blob)
{
  DWORD tag = 0;
  std::memcpy(&tag, blob.data(), 4);
  size_t uniform = 4;
  while (uniform < blob.size() && blob[uniform] == (tag & 0xFF))
    ++uniform;
  EXPECT_EQ(uniform, blob.size());
  return tag;
}

TEST_F(Registry, HiveSurvivesAWriterKilledMidWrite)
{
  // Kills land at different points of the write cycle.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    Child c = Start({"churn", "Churn"}, {"WIN_REGISTRY=" + hive_.string()});
    ASSERT_EQ(c.ReadLine(), "ready");
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 17 * round));
    ::kill(c.pid, SIGKILL);
    ASSERT_EQ(c.Wait(), -SIGKILL);

    // Whole and consistent: each write is all there or not at all.
    testing::internal::CaptureStderr();
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Churn", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    DWORD counter = 0, size = 4;
    ASSERT_EQ(RegQueryValueExW(h, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&counter), &size),
              ERROR_SUCCESS);
    DWORD type;
    std::vector<BYTE> blob;
    ASSERT_EQ(Query(h, u"Blob", type, blob), ERROR_SUCCESS);
    ASSERT_EQ(blob.size(), 1024u * 1024u);
    DWORD tag = WholeBlobTag(blob);
    EXPECT_TRUE(tag == counter || tag == counter + 1) << tag << " vs " << counter;
    size_t steps = SubkeyNames(h).size();
    EXPECT_TRUE(steps == counter + 1 || steps == counter + 2) << steps << " vs " << counter;
    // The dead writer's lock is gone: this process writes.
    EXPECT_EQ(SetDword(h, u"Checked", counter), ERROR_SUCCESS);
    RegCloseKey(h);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(hive_.string() + ".corrupt"));
  }
}

TEST_F(Registry, ReadsWhileAnotherProcessWritesSeeEachWriteWhole)
{
  Child c = Start({"churn", "Churn"}, {"WIN_REGISTRY=" + hive_.string()});
  ASSERT_EQ(c.ReadLine(), "ready");
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Churn", 0, KEY_READ, &h), ERROR_SUCCESS);
  // Reads without a lock: every one gives a whole write, never going back,
  // and the writer's progress shows from one read to a later one.
  DWORD first = 0, last = 0;
  for (int i = 0; i < 30; ++i) {
    DWORD counter = 0, size = 4;
    ASSERT_EQ(RegQueryValueExW(h, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&counter), &size),
              ERROR_SUCCESS);
    DWORD type;
    std::vector<BYTE> blob;
    ASSERT_EQ(Query(h, u"Blob", type, blob), ERROR_SUCCESS);
    ASSERT_EQ(blob.size(), 1024u * 1024u);
    WholeBlobTag(blob);
    EXPECT_GE(counter, last);
    if (i == 0)
      first = counter;
    last = counter;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(last, first);
  ::kill(c.pid, SIGKILL);
  c.Wait();
  RegCloseKey(h);
}

// The machine's folder removed and made again while this process runs: its
// next write takes the new lock file, and with it the change count that the
// other processes raise (the old descriptor number comes back for it).
TEST_F(Registry, ALockFileMadeAgainBringsItsOwnChangeCount)
{
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\ZRV");
  ASSERT_EQ(SetText(h, u"AllowRemoteConnect", u"1"), ERROR_SUCCESS);
  RegCloseKey(h);
  fs::remove(hive_);
  fs::remove(hive_.string() + ".lock");
  h = Create(HKEY_LOCAL_MACHINE, u"Software\\ZRV");
  ASSERT_EQ(SetText(h, u"AllowRemoteConnect", u"1"), ERROR_SUCCESS);
  std::string out;
  ASSERT_EQ(Run({"set", "Software\\ZRV", "AllowRemoteConnect", "0"}, &out), 0) << out;
  DWORD type;
  std::vector<BYTE> data;
  ASSERT_EQ(Query(h, u"AllowRemoteConnect", type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, Wide(u"0", true));
  RegCloseKey(h);
}

// A child forked without exec shares its parent's open files; the two
// must still lock each other out. The parent reads all the time on another
// thread, so that reads meet the child's writes midway; each write the
// child reports is what the parent reads next, never an older tree.
TEST_F(Registry, AForkedChildsWritesAreSeenByItsParent)
{
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Forked");
  ASSERT_EQ(SetDword(h, u"Step", 0), ERROR_SUCCESS);
  constexpr DWORD kSteps = 400;
  int go[2], done[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  // Forked before any other thread runs: the child needs no lock of theirs.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1)
      ::_exit(2);
    for (DWORD step = 1; step <= kSteps; ++step) {
      if (SetDword(h, u"Step", step) != ERROR_SUCCESS || ::write(done[1], &step, sizeof step) != sizeof step)
        ::_exit(3);
    }
    ::_exit(0);
  }
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      DWORD value = 0, size = 4;
      RegQueryValueExW(h, u"Step", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    }
  });
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  DWORD stale = 0;
  for (DWORD step = 1; step <= kSteps; ++step) {
    DWORD reported = 0;
    ASSERT_EQ(::read(done[0], &reported, sizeof reported), static_cast<ssize_t>(sizeof reported));
    DWORD value = 0, size = 4;
    ASSERT_EQ(RegQueryValueExW(h, u"Step", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    if (value < reported)
      ++stale;
  }
  stop = true;
  reader.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(stale, 0u) << "of " << kSteps << " writes";
  for (int fd : {go[0], go[1], done[0], done[1]})
    ::close(fd);
  RegCloseKey(h);
}

// --- damaged files -------------------------------------------------------

TEST_F(Registry, DamagedHiveIsPutAsideNotOverwritten)
{
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\ZRV");
  ASSERT_EQ(SetText(h, u"ID_DLL", u"link_local.dll"), ERROR_SUCCESS);
  RegCloseKey(h);
  const std::vector<BYTE> good = ReadFile(hive_);
  ASSERT_GT(good.size(), 40u);

  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> truncated(good.begin(), good.end() - 1);
  std::vector<BYTE> flipped = good;
  flipped[good.size() / 2] ^= 0x20;
  std::vector<BYTE> longer = good;
  longer.push_back(0);
  const std::vector<Case> cases = {
      {"not a hive", {'h', 'e', 'l', 'l', 'o'}},
      {"empty file", {}},
      {"last byte cut off", truncated},
      {"half of it", std::vector<BYTE>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"one bit changed", flipped},
      {"a byte appended", longer},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(hive_, c.bytes);
    testing::internal::CaptureStderr();
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("damaged"), std::string::npos) << log;

    // The damaged file is kept byte for byte beside the hive, never replaced.
    fs::path aside = hive_.string() + (n == 0 ? ".corrupt" : ".corrupt." + std::to_string(n));
    EXPECT_NE(log.find(aside.string()), std::string::npos) << log;
    EXPECT_EQ(ReadFile(aside), c.bytes);
    ++n;

    // The registry goes on empty, and writes make a sound hive again.
    HKEY w = Create(HKEY_LOCAL_MACHINE, u"Fresh");
    RegCloseKey(w);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Fresh", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  std::string out;
  EXPECT_EQ(Run({"dump", "Fresh"}, &out), 0) << out;
}

// CRC-32 (IEEE), to forge files whose checksum matches.
uint32_t Crc32(const BYTE* data, size_t size)
{
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

// A sound file that lists no roots and a small next id: the roots the tree
// makes itself hold ids 1 to 4, so new keys must not be given those. They
// once were, and the hive written next read back as damaged, losing them.
TEST_F(Registry, AHiveWithoutRootsGivesNewKeysIdsOfTheirOwn)
{
  std::vector<BYTE> bytes = {'W', 'I', 'N', 'H', 'I', 'V', 'E', 0x1A};
  auto put32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  put32(1);  // version
  put32(1);  // next id, low and high words
  put32(0);
  put32(4);  // length of what follows: the root count
  put32(0);
  put32(Crc32(bytes.data(), bytes.size()));
  WriteFile(hive_, bytes);

  for (const char16_t* path : {u"A", u"B", u"C", u"D", u"E"}) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, path);
    ASSERT_EQ(SetText(h, u"Kept", u"yes"), ERROR_SUCCESS);
    RegCloseKey(h);
  }
  std::string out;
  EXPECT_EQ(Run({"dump", "E"}, &out), 0) << out;
  EXPECT_NE(out.find("Kept"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(hive_.string() + ".corrupt"));
}

TEST_F(Registry, GarbledContentWithAMatchingChecksumIsReadSafely)
{
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\ZRV\\Ident");
  ASSERT_EQ(SetText(h, u"Name", u"OTDR # 1"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(h, u"Count", 3), ERROR_SUCCESS);
  RegCloseKey(Create(HKEY_CURRENT_USER, u"ControlPanel\\Pen"));
  RegCloseKey(h);
  const std::vector<BYTE> good = ReadFile(hive_);
  const size_t payload = 24;  // after magic, version, next id and length

  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  testing::internal::CaptureStderr();
  for (int round = 0; round < 300; ++round) {
    std::vector<BYTE> bytes = good;
    for (int k = 0, n = 1 + static_cast<int>(next() % 4); k < n; ++k)
      bytes[payload + next() % (bytes.size() - payload - 4)] = static_cast<BYTE>(next() >> 16);
    uint32_t crc = Crc32(bytes.data(), bytes.size() - 4);
    std::memcpy(bytes.data() + bytes.size() - 4, &crc, 4);
    WriteFile(hive_, bytes);

    // Either read as some registry or refused as damaged; never a crash.
    HKEY k = nullptr;
    LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV\\Ident", 0, KEY_READ, &k);
    ASSERT_TRUE(r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND) << r;
    if (r == ERROR_SUCCESS) {
      DWORD type;
      std::vector<BYTE> data;
      Query(k, u"Name", type, data);
      WCHAR name[300];
      DWORD count = 300;
      RegEnumValueW(k, 0, name, &count, nullptr, nullptr, nullptr, nullptr);
      RegCloseKey(k);
    }
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &root), ERROR_SUCCESS);
    SubkeyNames(root);
    RegCloseKey(root);
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(Registry, NewerFormatIsLeftAlone)
{
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software"));
  std::vector<BYTE> bytes = ReadFile(hive_);
  bytes[8] = 3;  // a format version after the newest (2: with owners and lists)
  WriteFile(hive_, bytes);

  testing::internal::CaptureStderr();
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &k), ERROR_BADDB);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Other", 0, nullptr, 0, 0, nullptr, &k, nullptr), ERROR_BADDB);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("newer"), std::string::npos);
  EXPECT_EQ(ReadFile(hive_), bytes);
  EXPECT_FALSE(fs::exists(hive_.string() + ".corrupt"));
}

TEST_F(Registry, LeftoverTempFileIsHarmless)
{
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Before"));
  WriteFile(hive_.string() + ".new", {'t', 'o', 'r', 'n'});
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Before", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"After"));
  std::string out;
  EXPECT_EQ(Run({"dump", "After"}, &out), 0) << out;
  EXPECT_EQ(Run({"dump", "Before"}, &out), 0) << out;
}

TEST_F(Registry, FailedWriteIsReportedAndNotKept)
{
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\ZRV");
  ASSERT_EQ(SetText(h, u"UIDistanceUnit", u"0"), ERROR_SUCCESS);
  const std::vector<BYTE> before = ReadFile(hive_);

  // The new file cannot be made: the write fails and nothing pretends otherwise.
  fs::create_directory(hive_.string() + ".new");
  EXPECT_EQ(SetText(h, u"UIDistanceUnit", u"1"), ERROR_CANTWRITE);
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Ident", 0, nullptr, 0, 0, nullptr, &k, nullptr), ERROR_CANTWRITE);
  EXPECT_EQ(k, nullptr);
  DWORD type;
  std::vector<BYTE> data;
  ASSERT_EQ(Query(h, u"UIDistanceUnit", type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, Wide(u"0", true));
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Ident", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadFile(hive_), before);

  fs::remove(hive_.string() + ".new");
  EXPECT_EQ(SetText(h, u"UIDistanceUnit", u"1"), ERROR_SUCCESS);
  RegCloseKey(h);

  // A hive whose folder cannot exist: reads find nothing, writes fail.
  WriteFile(dir_ / "plain-file", {'x'});
  win::SetRegistryHive(dir_ / "plain-file" / "x.hive");
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Ident", 0, nullptr, 0, 0, nullptr, &k, nullptr), ERROR_CANTWRITE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Ident", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

// --- where the hive lives ------------------------------------------------

TEST_F(Registry, HiveLocationRule)
{
  std::string out;
  Child c = Start({"where"}, {"WIN_REGISTRY=" + (dir_ / "given.hive").string()});
  out = c.ReadAll();
  EXPECT_EQ(c.Wait(), 0);
  EXPECT_EQ(out, (dir_ / "given.hive").string() + "\n");

  c = Start({"where"}, {"WIN_REGISTRY=", "WIN_MACHINE=instrument", "WIN_ROOT=" + dir_.string()});
  out = c.ReadAll();
  EXPECT_EQ(c.Wait(), 0);
  EXPECT_EQ(out, (dir_ / "Windows" / "Registry" / "instrument.hive").string() + "\n");

  c = Start({"where"}, {"WIN_REGISTRY=", "WIN_MACHINE=", "WIN_ROOT=" + dir_.string()});
  out = c.ReadAll();
  EXPECT_EQ(c.Wait(), 0);
  EXPECT_EQ(out, (dir_ / "C" / "Windows" / "Registry" / "desktop.hive").string() + "\n");

  // The instrument's programs share their machine's hive.
  c = Start({"set", "Ident", "Name", "OTDR # 7"},
            {"WIN_REGISTRY=", "WIN_MACHINE=instrument", "WIN_ROOT=" + dir_.string()});
  c.ReadAll();
  ASSERT_EQ(c.Wait(), 0);
  EXPECT_TRUE(fs::exists(dir_ / "Windows" / "Registry" / "instrument.hive"));
  c = Start({"get", "Ident", "Name"}, {"WIN_REGISTRY=", "WIN_MACHINE=instrument", "WIN_ROOT=" + dir_.string()});
  out = c.ReadAll();
  EXPECT_EQ(c.Wait(), 0);
  EXPECT_EQ(out, "OTDR # 7\n");
  c = Start({"get", "Ident", "Name"}, {"WIN_REGISTRY=", "WIN_MACHINE=desktop", "WIN_ROOT=" + dir_.string()});
  out = c.ReadAll();
  EXPECT_EQ(c.Wait(), 1);
  EXPECT_EQ(out, "error 2\n");
}

TEST_F(Registry, SwitchingHivesKeepsOpenKeysWhereTheyWere)
{
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"First");
  win::SetRegistryHive(dir_ / "second.hive");
  EXPECT_EQ(win::RegistryHive(), dir_ / "second.hive");
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"First", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetDword(h, u"Still", 1), ERROR_SUCCESS);
  RegCloseKey(h);
  win::SetRegistryHive(hive_);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"First", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(k, u"Still", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(k);
}

}  // namespace
