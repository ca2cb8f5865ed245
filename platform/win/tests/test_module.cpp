/*
 * Checks how the Win32 module calls, from LoadLibraryW to FreeLibrary, behave on top of the host's
 * shared libraries. The fixture copies library "alpha" or "beta" into folders of the test's own,
 * the test loads it under a Windows name, and the number FixtureValue returns, 1 for alpha and 2
 * for beta, tells which copy was loaded. A log file named by an environment variable records the
 * attach and detach events, so the tests can compare them with the loads and frees they made.
 * Program folder, machine root, current directory and environment belong to the whole process;
 * SetUp redirects them and TearDown puts them back.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <windows.h>
#include "standin/path.h"
#include "standin/text.h"

namespace fs = std::filesystem;

namespace {

using IntProc = int (*)();
using NameProc = const char* (*)();

// A missing export fails the test but does not end it: the result is then -1, which none of the
// expected values equals, and no null pointer gets called.
int Call(HMODULE module, const char* name)
{
  FARPROC p = GetProcAddress(module, name);
  EXPECT_NE(p, nullptr) << name;
  return p ? reinterpret_cast<IntProc>(p)() : -1;
}

// Every test gets its own folders: a program folder, a current directory, a
// machine root; the fixture libraries are copied into them under the names a
// test needs. Names differ from test to test, so no test meets a library that
// another one loaded.
class ModuleTest : public testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp replaces the six X in place, so it needs a writable string, and the same string then
    // holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "module_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    temp_ = pattern;
    program_ = temp_ / "program";
    current_ = temp_ / "current";
    root_ = temp_ / "root";
    for (const auto& d : {program_, current_, root_})
      fs::create_directories(d);
    // The old values must be read before the setters below replace them; TearDown has no other
    // source for them.
    savedProgram_ = win::ProgramFolder();
    savedRoot_ = win::MachineRoot();
    savedCurrent_ = win::CurrentDirectory();
    win::SetProgramFolder(program_);
    win::SetMachineRoot(root_);
    // The current directory is kept as a Windows path, the other two as host paths, hence the
    // conversion here and the u16string in savedCurrent_.
    win::SetCurrentDirectoryPath(win::ToWindowsPath(current_));
    log_ = temp_ / "dllmain.log";
    setenv("FIXTURE_DLLMAIN_LOG", log_.c_str(), 1);
    // Values left in the environment by the caller's shell would change the attach result or add
    // search folders.
    unsetenv("FIXTURE_FAIL_ATTACH");
    unsetenv("WIN_DLL_PATH");
  }

  void TearDown() override
  {
    unsetenv("FIXTURE_DLLMAIN_LOG");
    unsetenv("FIXTURE_FAIL_ATTACH");
    unsetenv("WIN_DLL_PATH");
    win::SetProgramFolder(savedProgram_);
    win::SetMachineRoot(savedRoot_);
    win::SetCurrentDirectoryPath(savedCurrent_);
    // With an error code remove_all does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ec;
    fs::remove_all(temp_, ec);
  }

  // Copies fixture "alpha" or "beta" to folder/fileName.
  static fs::path Place(const char* which, const fs::path& folder, const std::string& fileName)
  {
    // The folder may be new to the test, as with "elsewhere" or "second"; existing ones are left
    // as they are.
    fs::create_directories(folder);
    fs::path to = folder / fileName;
    fs::copy_file(fs::path(MODULE_FIXTURE_DIR) / (std::string("fixture_") + which + ".so"), to,
                  fs::copy_options::overwrite_existing);
    return to;
  }

  // Gives an empty string when the log file does not exist, which is how the tests see that no
  // DllMain has run.
  std::string Log() const
  {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Builds one log line as "alpha attach <handle>" with the newline, so comparing it with Log()
  // checks the handle value as well as the event.
  static std::string Line(const char* name, const char* event, HMODULE h)
  {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s %s %p\n", name, event, static_cast<void*>(h));
    return buffer;
  }

  fs::path temp_, program_, current_, root_, log_;

private:
  fs::path savedProgram_, savedRoot_;
  std::u16string savedCurrent_;
};

TEST_F(ModuleTest, DllNameLoadsTheSharedLibraryWhateverTheCase)
{
  Place("alpha", program_, "casetest.so");
  HMODULE a = LoadLibraryW(u"CASETEST.DLL");
  ASSERT_NE(a, nullptr) << GetLastError();
  EXPECT_EQ(Call(a, "FixtureValue"), 1);
  // Without extension the name gets ".dll"; the handle is the same module.
  HMODULE b = LoadLibraryW(u"CaseTest");
  EXPECT_EQ(b, a);
  EXPECT_EQ(GetModuleHandleW(u"casetest.Dll"), a);
  EXPECT_EQ(GetModuleHandleW(u"CASETEST"), a);
  // The handle is dlopen's: dlsym takes it.
  EXPECT_NE(dlsym(static_cast<void*>(a), "FixtureValue"), nullptr);
  EXPECT_EQ(win::ModuleHostPath(a), program_ / "casetest.so");
  // Two loads need two frees. The GetModuleHandleW calls above added no reference, or the module
  // would still be found after the second free.
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(GetModuleHandleW(u"casetest.dll"), nullptr);
}

// Alpha and beta lie under the same file name in two folders, so the returned 1 or 2 shows which
// folder won. Each step frees the library before the next one, since a module still loaded would
// be found by its name without a search.
TEST_F(ModuleTest, BareNamesAreSearchedInOrder)
{
  fs::path extra = temp_ / "extra";
  Place("alpha", program_, "ordertest.so");
  Place("beta", current_, "ordertest.so");
  HMODULE h = LoadLibraryW(u"ordertest.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Call(h, "FixtureValue"), 1);  // the program folder first
  ASSERT_TRUE(FreeLibrary(h));

  fs::remove(program_ / "ordertest.so");
  h = LoadLibraryW(u"ordertest.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Call(h, "FixtureValue"), 2);  // then the current directory
  ASSERT_TRUE(FreeLibrary(h));

  fs::remove(current_ / "ordertest.so");
  // Cleared first, so that the code read afterwards comes from the call under test and not from an
  // earlier failure.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"ordertest.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  Place("alpha", extra / "second", "OrderTest.so");
  // Neither of the first two folders exists; the search has to pass over them and go on to the
  // third. There the file is "OrderTest.so", so case is ignored in these folders too.
  std::string list = "/nonexistent:" + (extra / "first").string() + ":" + (extra / "second").string();
  setenv("WIN_DLL_PATH", list.c_str(), 1);
  h = LoadLibraryW(u"ordertest.dll");  // last, the folders of WIN_DLL_PATH
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Call(h, "FixtureValue"), 1);
  ASSERT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, LoadedLibraryIsFoundByItsName)
{
  // The full path is needed for the first load because this folder is not part of the search;
  // after that the bare name is enough.
  fs::path elsewhere = Place("beta", temp_ / "elsewhere", "loadedtest.so");
  HMODULE h = LoadLibraryW(win::ToWindowsPath(elsewhere).c_str());
  ASSERT_NE(h, nullptr);
  // Not in any searched folder, but loaded already.
  HMODULE again = LoadLibraryW(u"LOADEDTEST.DLL");
  EXPECT_EQ(again, h);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, NameWithFolderGoesThroughThePathMapping)
{
  // The folders on disk are written differently from the path asked for below, so each component
  // has to be matched without regard to case.
  Place("beta", root_ / "Hard Disk" / "Software" / "lib", "pathtest.so");
  HMODULE h = LoadLibraryW(u"\\HARD DISK\\software\\LIB\\PathTest.dll");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(Call(h, "FixtureValue"), 2);
  EXPECT_EQ(GetModuleHandleW(u"\\hard disk\\software\\lib\\pathtest.dll"), h);

  // The module reports its name as it is on disk, with the disk's case and ".so", not as the
  // caller spelled it. It has 35 characters, the length expected below.
  const std::u16string expected = u"\\Hard Disk\\Software\\lib\\pathtest.so";
  WCHAR name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(h, name, MAX_PATH), expected.size());
  EXPECT_EQ(std::u16string(name), expected);

  // Too small: nSize - 1 characters and the NUL; the result is nSize.
  WCHAR small[10];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(h, small, 10), 10u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Nine characters and the NUL fill the ten places: "\Hard Dis".
  EXPECT_EQ(std::u16string(small), expected.substr(0, 9));
  // Exactly the length: still one short of the NUL.
  std::u16string exact(expected.size(), u'#');
  // The result, 35, is the same number as on success with a large buffer, so it cannot tell a cut
  // name from a whole one. Here 34 characters and the NUL were stored.
  EXPECT_EQ(GetModuleFileNameW(h, exact.data(), static_cast<DWORD>(expected.size())), expected.size());
  EXPECT_EQ(exact.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1));
  EXPECT_EQ(exact.back(), u'\0');

  char narrow[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(h, narrow, MAX_PATH), expected.size());
  EXPECT_STREQ(narrow, "\\Hard Disk\\Software\\lib\\pathtest.so");
  char narrowSmall[5];
  EXPECT_EQ(GetModuleFileNameA(h, narrowSmall, 5), 5u);
  // Five places hold four characters and the NUL; the narrow call cuts in the same way as the wide
  // one.
  EXPECT_STREQ(narrowSmall, "\\Har");

  // The instance handle DllMain got names the module too.
  using PathProc = DWORD (*)(char*, DWORD);
  // FixturePath runs inside the library and fills the caller's buffer. It has to give the same
  // length and text as the calls made from outside.
  auto own = reinterpret_cast<PathProc>(GetProcAddress(h, "FixturePath"));
  ASSERT_NE(own, nullptr);
  char ownName[MAX_PATH] = {};
  EXPECT_EQ(own(ownName, MAX_PATH), expected.size());
  EXPECT_STREQ(ownName, narrow);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, AnsiNameInCodePage1251)
{
  Place("alpha", root_ / "Данные", "ansitest.so");
  // The bytes are the folder name in code page 1251, one byte a letter, while the folder on disk
  // was created from this source's own string. The load succeeds if the bytes are converted before
  // the path is looked up.
  HMODULE h = LoadLibraryA("\\\xC4\xE0\xED\xED\xFB\xE5\\ansitest.dll");  // \Данные\ansitest.dll
  ASSERT_NE(h, nullptr) << GetLastError();
  WCHAR name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(h, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), u"\\Данные\\ansitest.so");
  char narrow[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(h, narrow, MAX_PATH), 0u);
  // The way back uses the same code page: the narrow result has the bytes passed in, now with the
  // ".so" of the file.
  EXPECT_STREQ(narrow, "\\\xC4\xE0\xED\xED\xFB\xE5\\ansitest.so");
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, OnlyTheCEntryPointsAreExported)
{
  Place("alpha", program_, "exporttest.so");
  HMODULE h = LoadLibraryW(u"exporttest.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(reinterpret_cast<NameProc>(GetProcAddress(h, "FixtureName"))(), "alpha");
  EXPECT_NE(GetProcAddressW(h, u"FixtureValue"), nullptr);
  EXPECT_NE(GetProcAddress(h, "DllMain"), nullptr);

  // Each of these names has to fail in the same way, whatever the reason it is not an export.
  // GetLastError is the special one: dlsym on a handle also searches the libraries the module
  // depends on, so a plain dlsym lookup is not enough to turn it down.
  const char* hidden[] = {
      "HiddenHelper",           // C function without the export mark
      "_ZN8internal5ValueEv",   // internal::Value()
      "_ZN8internal7counterE",  // internal::counter
      "GetLastError",           // exported by a library the module uses, not by it
      "NoSuchFunction",
  };
  for (const char* name : hidden) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
  // Asking dlsym directly shows that these two symbols are hidden in the library itself and not
  // just filtered by GetProcAddress.
  EXPECT_EQ(dlsym(static_cast<void*>(h), "_ZN8internal5ValueEv"), nullptr);
  EXPECT_EQ(dlsym(static_cast<void*>(h), "HiddenHelper"), nullptr);

  // There are no export ordinals.
  SetLastError(0);
  // Win32 lets a small integer stand in the name's place as an ordinal. The value 1 must be
  // recognised before anything reads it as a string pointer.
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(1))), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, SameInternalNamesDoNotBindToEachOther)
{
  // Both fixtures define the same names. If the second library loaded bound to symbols of the
  // first, the values or the counters below would mix.
  Place("alpha", program_, "twin_a.so");
  Place("beta", program_, "twin_b.so");
  HMODULE b = LoadLibraryW(u"twin_b.dll");
  HMODULE a = LoadLibraryW(u"twin_a.dll");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  EXPECT_EQ(Call(a, "FixtureValue"), 1);
  EXPECT_EQ(Call(b, "FixtureValue"), 2);
  EXPECT_EQ(Call(a, "FixtureBump"), 1);
  EXPECT_EQ(Call(a, "FixtureBump"), 2);
  // With one shared counter this third call would give 3.
  EXPECT_EQ(Call(b, "FixtureBump"), 1);  // its own counter
  // A library loaded by LoadLibrary adds nothing to the global scope.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "FixtureValue"), nullptr);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(FreeLibrary(b));
}

TEST_F(ModuleTest, DllMainRunsOnFirstLoadAndLastFree)
{
  Place("alpha", program_, "maintest.so");
  HMODULE h = LoadLibraryW(u"maintest.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Log(), Line("alpha", "attach", h));
  // The second load returns the same handle and adds a reference but no log line, so the first
  // FreeLibrary below must leave the library usable.
  EXPECT_EQ(LoadLibraryW(u"maintest.dll"), h);
  EXPECT_TRUE(DisableThreadLibraryCalls(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(Log(), Line("alpha", "attach", h));  // still referenced
  EXPECT_EQ(Call(h, "FixtureValue"), 1);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(Log(), Line("alpha", "attach", h) + Line("alpha", "detach", h));
  SetLastError(0);
  // After the last free the handle is stale. It is looked up among the loaded modules, fails with
  // an error code, and a second detach is not run.
  EXPECT_FALSE(FreeLibrary(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModuleTest, RefusedAttachUnloadsTheLibrary)
{
  Place("beta", program_, "refusetest.so");
  // The value names the fixture that has to refuse its attach.
  setenv("FIXTURE_FAIL_ATTACH", "beta", 1);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"refusetest.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  // "beta attach " has 12 characters. Just the start is compared because the failed load returned
  // no handle with which to build the whole line.
  EXPECT_EQ(Log().substr(0, 12), "beta attach ");
  EXPECT_NE(Log().find("beta detach "), std::string::npos);
  EXPECT_EQ(GetModuleHandleW(u"refusetest.dll"), nullptr);

  unsetenv("FIXTURE_FAIL_ATTACH");
  // Loading the same file again shows that the refused attempt left no half-loaded module behind.
  HMODULE h = LoadLibraryW(u"refusetest.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, DataFileLoadCallsNoDllMain)
{
  Place("alpha", program_, "datatest.so");
  HMODULE data = LoadLibraryExW(u"datatest.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  // Mapped as data, the library has no log entry yet; attach comes with the first ordinary load
  // below, although that returns the same handle.
  EXPECT_EQ(Log(), "");
  HMODULE code = LoadLibraryW(u"datatest.dll");
  EXPECT_EQ(code, data);
  EXPECT_EQ(Log(), Line("alpha", "attach", code));
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_TRUE(FreeLibrary(code));
  // Data load and code load each held a reference. After both frees there is one attach and one
  // detach.
  EXPECT_EQ(Log(), Line("alpha", "attach", code) + Line("alpha", "detach", code));
}

TEST_F(ModuleTest, Failures)
{
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load is tried.
  std::ofstream(program_ / "notalib.so") << "this is text, not a library\n";
  fs::create_directories(program_ / "dirlib.so");
  struct Case {
    const char16_t* name;
    DWORD error;
  };
  const Case cases[] = {
      {u"missing.dll", ERROR_MOD_NOT_FOUND},
      {u"\\No\\Such\\Folder\\x.dll", ERROR_MOD_NOT_FOUND},
      {u"", ERROR_MOD_NOT_FOUND},
      {u"notalib.dll", ERROR_BAD_EXE_FORMAT},
      {u"dirlib.dll", ERROR_MOD_NOT_FOUND},  // a folder is no library
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(win::Utf16ToUtf8(c.name));
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  Place("alpha", program_, "failtest.so");
  SetLastError(0);
  // The second parameter is reserved and must be null. The file exists, so the error can come from
  // the parameter alone.
  EXPECT_EQ(LoadLibraryExW(u"failtest.dll", reinterpret_cast<HANDLE>(4), 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  // failtest.so lies in the program folder but was not loaded: GetModuleHandleW finds loaded
  // modules and does not load one itself.
  EXPECT_EQ(GetModuleHandleW(u"failtest.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  int notAModule = 0;
  // A valid address that belongs to no module. The calls must refuse it by looking it up, as its
  // content is no module data.
  auto bogus = reinterpret_cast<HMODULE>(&notAModule);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(bogus, "FixtureValue"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  WCHAR name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(bogus, name, MAX_PATH), 0u);
  EXPECT_FALSE(FreeLibrary(bogus));
}

TEST_F(ModuleTest, TheProgramAndTheLibrariesItLinks)
{
  HMODULE program = GetModuleHandleW(nullptr);
  // The program's handle is the one dlopen gives for a null name, in line with the library
  // handles.
  EXPECT_EQ(static_cast<void*>(program), dlopen(nullptr, RTLD_NOW));
  WCHAR name[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, name, MAX_PATH);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::u16string(name, n), win::ToWindowsPath(fs::read_symlink("/proc/self/exe")));
  EXPECT_EQ(GetModuleFileNameW(program, name, MAX_PATH), n);
  EXPECT_TRUE(FreeLibrary(program));  // the program stays

  // The test program is linked with this library, so it is found without a LoadLibraryW call, and
  // under its host name with ".so".
  HMODULE platform = GetModuleHandleW(u"libplatform_win.so");
  ASSERT_NE(platform, nullptr);
  EXPECT_NE(GetProcAddress(platform, "GetLastError"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "GetLastError"), nullptr);  // not the program's own
  HMODULE loaded = LoadLibraryW(u"libplatform_win.so");
  EXPECT_EQ(loaded, platform);
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(FreeLibrary(loaded));
  // The free above gave back just the reference of the LoadLibraryW call; the program's own link
  // keeps the library loaded.
  EXPECT_EQ(GetModuleHandleW(u"LIBPLATFORM_WIN.SO"), platform);
}

}  // namespace
