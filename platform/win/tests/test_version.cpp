// Version information read from module files and queried as Win32 does,
// including the look-up a module makes of its own FileVersion: the first
// translation's halves swapped and printed as "\StringFileInfo\%08lx\%s".
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin/path.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/module.h"
#include "win/rsrc.h"
#include "win/verapi.h"

namespace {

namespace fs = std::filesystem;

std::u16string Wide(const std::string& s) { return win::Utf8ToUtf16(s); }

std::vector<uint8_t> ReadVersion(const std::u16string& file)
{
  // The odd start value shows that the size call itself writes zero to the handle.
  DWORD handle = 99;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  // A size of zero is passed on as an empty vector, which callers test with empty().
  if (size == 0)
    return {};
  std::vector<uint8_t> block(size);
  EXPECT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block.data()));
  return block;
}

// Copies the text out of the block without its NUL. A miss also returns empty text, so `found` is
// what tells a missing string from an empty one.
std::u16string QueryString(const std::vector<uint8_t>& block, const std::u16string& path, bool& found)
{
  LPVOID value = nullptr;
  UINT length = 0;
  found = VerQueryValueW(block.data(), path.c_str(), &value, &length);
  if (!found)
    return u"";
  // Strings come with their length in characters, the NUL included.
  const char16_t* text = static_cast<const char16_t*>(value);
  EXPECT_GT(length, 0u);
  EXPECT_EQ(text[length - 1], 0);
  return std::u16string(text, length - 1);
}

// Each ASSERT here leaves only this function, so a calling test carries on after a fatal failure.
void ExpectFixtureVersion(const std::vector<uint8_t>& block)
{
  ASSERT_FALSE(block.empty());
  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO info;
  // Copied out rather than read through a cast pointer, so the block needs no particular
  // alignment.
  std::memcpy(&info, value, sizeof info);
  EXPECT_EQ(info.dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(info.dwStrucVersion, VS_FFI_STRUCVERSION);
  // Each half-word is one part of the version: 0x0002 and 0x000B give 2.11, and below 0x0003 and
  // 0x0769 give 3.1897. Together they match the "2.11.3.1897" that the FileVersion row expects.
  EXPECT_EQ(info.dwFileVersionMS, 0x0002000Bu);  // 2.11
  EXPECT_EQ(info.dwFileVersionLS, 0x00030769u);  // 3.1897
  EXPECT_EQ(info.dwProductVersionMS, 0x0002000Bu);
  EXPECT_EQ(info.dwProductVersionLS, 0u);
  EXPECT_EQ(info.dwFileFlagsMask, VS_FFI_FILEFLAGSMASK);
  EXPECT_EQ(info.dwFileFlags, VS_FF_PRERELEASE);
  EXPECT_EQ(info.dwFileOS, VOS_NT_WINDOWS32);
  EXPECT_EQ(info.dwFileType, VFT_DLL);
  EXPECT_EQ(info.dwFileSubtype, VFT2_UNKNOWN);

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  uint16_t pair[2];
  std::memcpy(pair, value, 4);
  // The language comes first in memory and the code page second, here 0x04B0, which is 1200 for
  // UTF-16.
  EXPECT_EQ(pair[0], 0x0419);
  EXPECT_EQ(pair[1], 0x04B0);

  // The module's own reader: halves exchanged in place, language first.
  std::vector<uint8_t> copy = block;
  // Queried again on the copy, because `value` must point into memory that may be written: the
  // swapped halves go back through it below.
  ASSERT_TRUE(VerQueryValueW(copy.data(), u"\\VarFileInfo\\Translation", &value, &length));
  uint32_t translation;
  std::memcpy(&translation, value, 4);
  // The four bytes 19 04 B0 04 load as 0x04B00419 on a little-endian host. Swapping the halves
  // gives 0x041904B0, whose hex digits are the name of the string table.
  translation = (translation << 16) | (translation >> 16);
  std::memcpy(value, &translation, 4);
  char prefix[32];
  // The cast matches %lx, which takes an unsigned long. The result has 25 characters, so it fits
  // the 32 with its NUL.
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%08lx\\", static_cast<unsigned long>(translation));
  EXPECT_STREQ(prefix, "\\StringFileInfo\\041904b0\\");

  struct Row {
    const char* name;
    std::u16string text;
  };
  // The last row repeats FileVersion in lower case: string names have to match without regard to
  // case.
  const Row rows[] = {
      {"Comments", u"Тестовый модуль"}, {"E-Mail", u"support@example.org"}, {"FileVersion", u"2.11.3.1897"},
      {"ProductVersion", u"2.11"},      {"LegalCopyright", u"(c) 2026"},    {"fileversion", u"2.11.3.1897"},
  };
  for (const Row& r : rows) {
    bool found = false;
    EXPECT_EQ(QueryString(copy, Wide(prefix) + Wide(r.name), found), r.text) << r.name;
    EXPECT_TRUE(found) << r.name;
  }
  // One miss at each level: an unknown string in a real table, a table for a language the block
  // lacks, and an unknown top-level block. All three must give the same error.
  for (const char* missing :
       {"\\StringFileInfo\\041904b0\\WebSite", "\\StringFileInfo\\040904b0\\FileVersion", "\\NoSuchBlock"}) {
    // Cleared on each round, so the code left by the previous miss cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(VerQueryValueW(copy.data(), Wide(missing).c_str(), &value, &length)) << missing;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  }
}

TEST(Version, ReadFromALibraryFile) { ExpectFixtureVersion(ReadVersion(Wide(FIXTURE_LIBRARY))); }

TEST(Version, ReadFromTheProgramsOwnFile)
{
  std::error_code ec;
  // The link leads to the running executable. The error_code overload reports failure to the
  // ASSERT instead of throwing.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec);
  std::vector<uint8_t> fromFile = ReadVersion(Wide(self.string()));
  ExpectFixtureVersion(fromFile);
  // The same bytes as the loaded program's own resource.
  HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  ASSERT_NE(r, nullptr);
  const uint8_t* p = static_cast<const uint8_t*>(LoadResource(nullptr, r));
  // Whole vectors are compared, so the size read from the file must equal the resource size as
  // well as the bytes.
  EXPECT_EQ(fromFile, std::vector<uint8_t>(p, p + SizeofResource(nullptr, r)));
  ExpectFixtureVersion(std::vector<uint8_t>(p, p + SizeofResource(nullptr, r)));
}

TEST(Version, FileNamesAsWindowsAndHostPaths)
{
  fs::path library = FIXTURE_LIBRARY;
  fs::path oldRoot = win::MachineRoot();
  // The machine root is state outside this test, so the old one is kept and put back. The check in
  // between is an EXPECT, since an ASSERT would return before the root is restored.
  win::SetMachineRoot(library.parent_path());
  // A Windows path below the machine root, matched without regard to case.
  std::string upper = library.filename().string();
  // The character goes through unsigned char because toupper is undefined for negative values
  // other than EOF.
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(ReadVersion(u"\\" + Wide(upper)).empty());
  win::SetMachineRoot(oldRoot);
  // A host path relative to the current directory.
  fs::path relative = fs::relative(library, fs::current_path());
  EXPECT_FALSE(ReadVersion(Wide(relative.string())).empty()) << relative;
}

// A module reading its own version as the device utility library does:
// its file name, then the version block of that file.
TEST(Version, ReadThroughTheModulesOwnFileName)
{
  void* handle = dlopen(FIXTURE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  // The dlopen handle serves directly as the module handle, and null stands for the running
  // program. Both carry the same version data, so one set of expectations covers them.
  for (HMODULE module : {static_cast<HMODULE>(handle), static_cast<HMODULE>(nullptr)}) {
    WCHAR name[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, name, MAX_PATH);
    ASSERT_GT(n, 0u);
    // A result equal to the buffer size would mean a truncated name, hence strictly less.
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
    ExpectFixtureVersion(ReadVersion(name));
  }
  dlclose(handle);
}

// Gives each test a new temporary directory and removes it with its contents afterwards.
class VersionFileTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A writable array, since mkdtemp puts the name it chose in place of the X characters.
    char pattern[] = "/tmp/version_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// A minimal ELF64 file whose only sections are the name table and a
// resource section holding `section`.
void WriteElf(const fs::path& file, const std::vector<uint8_t>& section)
{
  // The explicit length 11 keeps the NULs inside the literal: one NUL, nine characters and another
  // NUL. So ".shstrtab" starts at offset 1 and the resource section's name at 11, the two name
  // offsets written into the section headers below.
  const std::string names = std::string("\0.shstrtab\0", 11) + WIN_RESOURCE_SECTION + std::string(1, '\0');
  std::vector<uint8_t> out(64, 0);
  // Stores a value low byte first, as the little-endian header promises: put(0x3A, 64, 2) writes
  // 40 00. The target bytes must already exist in `out`.
  auto put = [&](size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The literal is split after \x7F because the E that follows is a hex digit and would become
  // part of the escape. The three bytes after the magic say 64-bit, little-endian, version 1.
  std::memcpy(out.data(),
              "\x7F"
              "ELF\x02\x01\x01",
              7);
  size_t namesAt = out.size();
  out.insert(out.end(), names.begin(), names.end());
  // The padding starts the resource section at a multiple of 16.
  while (out.size() % 16)
    out.push_back(0);
  size_t dataAt = out.size();
  out.insert(out.end(), section.begin(), section.end());
  while (out.size() % 8)
    out.push_back(0);
  size_t shoff = out.size();
  // Room for three section headers of 64 bytes. The first stays all zero, as ELF reserves index 0
  // for the null section.
  out.resize(shoff + 3 * 64, 0);
  // The ELF header gets the section table's offset, the size of one header, the number of headers
  // and the index of the name table.
  put(0x28, shoff, 8);
  put(0x3A, 64, 2);
  put(0x3C, 3, 2);
  put(0x3E, 1, 2);
  size_t sh1 = shoff + 64;
  put(sh1, 1, 4);  // ".shstrtab"
  // Type 3 is a string table. In the second header, type 1 is plain program data.
  put(sh1 + 4, 3, 4);
  put(sh1 + 0x18, namesAt, 8);
  put(sh1 + 0x20, names.size(), 8);
  size_t sh2 = shoff + 128;
  put(sh2, 11, 4);
  put(sh2 + 4, 1, 4);
  put(sh2 + 0x18, dataAt, 8);
  put(sh2 + 0x20, section.size(), 8);
  // The temporary stream is closed at the end of the statement, so the file is complete when the
  // function returns.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// The resource section of the fixture library, found through the loaded copy.
std::vector<uint8_t> FixtureSection()
{
  std::ifstream in(FIXTURE_LIBRARY, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only multiples of 16 are tried, so the section must be aligned that way in the file.
  for (size_t at = 0; at + 16 <= file.size(); at += 16) {
    if (std::memcmp(file.data() + at, "RSRC\x01\0\0\0", 8) == 0) {
      // The 32-bit value at offset 8 is the length of the whole section, header included, so the
      // copy starts at the magic itself.
      uint32_t size;
      std::memcpy(&size, file.data() + at + 8, 4);
      return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(at),
                                  file.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
  }
  return {};
}

TEST_F(VersionFileTest, FilesWithoutVersionInformation)
{
  std::ofstream(dir / "text.dll") << "not a module\n";
  struct Row {
    std::string file;
    DWORD error;
  };
  // Four different reasons for having no version, each with its own error: no file, not a module,
  // a module without resources, and resources without a version entry.
  const Row rows[] = {
      {(dir / "missing.dll").string(), ERROR_FILE_NOT_FOUND},
      {(dir / "text.dll").string(), ERROR_BAD_FORMAT},
      {NO_RESOURCE_LIBRARY, ERROR_RESOURCE_DATA_NOT_FOUND},
      {PLAIN_LIBRARY, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Row& r : rows) {
    // Preset to a nonzero value to show that the handle is zeroed on failure too.
    DWORD handle = 7;
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(Wide(r.file).c_str(), &handle), 0u) << r.file;
    EXPECT_EQ(GetLastError(), r.error) << r.file;
    EXPECT_EQ(handle, 0u);
    uint8_t buffer[64];
    EXPECT_FALSE(GetFileVersionInfoW(Wide(r.file).c_str(), 0, sizeof buffer, buffer)) << r.file;
  }
}

TEST_F(VersionFileTest, ShortBufferIsRefused)
{
  std::u16string file = Wide(FIXTURE_LIBRARY);
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
  ASSERT_GT(size, 8u);
  // The fill pattern makes a write visible: the first byte must still be 0xCC after the refused
  // call.
  std::vector<uint8_t> buffer(size, 0xCC);
  SetLastError(0);
  EXPECT_FALSE(GetFileVersionInfoW(file.c_str(), 0, size - 1, buffer.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buffer[0], 0xCC);
}

TEST_F(VersionFileTest, HandMadeFileIsReadAndDamagedOnesAreRefused)
{
  std::vector<uint8_t> section = FixtureSection();
  ASSERT_FALSE(section.empty());
  // The undamaged section goes through WriteElf first. This proves the hand-made file is
  // acceptable, so later refusals come from the damage alone.
  WriteElf(dir / "good.so", section);
  ExpectFixtureVersion(ReadVersion(Wide((dir / "good.so").string())));

  // Find the version block inside the section (entries: type, name, language,
  // offset, size, own offset), then damage it in several ways.
  uint32_t count;
  // The entry count is at offset 12 and the entries follow from 16, 24 bytes each. Entry 1 thus
  // starts at 40 and its data offset is at 52.
  std::memcpy(&count, section.data() + 12, 4);
  // Only the low four of its bytes are copied in below, so it has to start at zero. Zero also
  // means that no version entry was found.
  size_t versionAt = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Type 16 is RT_VERSION.
    uint32_t type;
    std::memcpy(&type, section.data() + 16 + i * 24, 4);
    if (type == 16)
      std::memcpy(&versionAt, section.data() + 16 + i * 24 + 12, 4);
  }
  ASSERT_NE(versionAt, 0u);
  // One overwrite of `bytes` at `offset`, counted from the start of the section, and the error it
  // must lead to.
  struct Damage {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    DWORD error;
  };
  // The first child starts 92 bytes into the block: 6 bytes of lengths and type, 32 for the key
  // with its NUL, 2 of padding and 52 of fixed information. Its first two bytes are its length.
  // Damage inside the block gives a format error, while damage to the section's header makes the
  // resources count as absent.
  const Damage damages[] = {
      {"root longer than the resource", versionAt, {0xFF, 0xFF}, ERROR_BAD_FORMAT},
      {"child longer than its parent", versionAt + 92, {0xF0, 0x7F}, ERROR_BAD_FORMAT},
      {"child length zero", versionAt + 92, {0x00, 0x00}, ERROR_BAD_FORMAT},
      {"entry count past the end", 12, {0xFF, 0xFF, 0xFF, 0x0F}, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"bad magic", 0, {'X'}, ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const Damage& d : damages) {
    // Each round starts from the intact section, so damages do not add up.
    std::vector<uint8_t> bad = section;
    std::copy(d.bytes.begin(), d.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(d.offset));
    WriteElf(dir / "bad.so", bad);
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(Wide((dir / "bad.so").string()).c_str(), nullptr), 0u) << d.what;
    EXPECT_EQ(GetLastError(), d.error) << d.what;
  }
}

}  // namespace
