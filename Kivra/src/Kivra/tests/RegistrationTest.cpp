// The server's own registry entries: what DllRegisterServer writes, what a
// second run and DllUnregisterServer leave, the approved entry, the icon
// back-up, and how failures reach DllGetLastError.
#include <cstring>
#include <filesystem>

#include "KivraServerFixture.h"
#include "standin/text.h"
#include "win/sysinfo.h"

using namespace Quendor::Windows;

namespace {

// Runs the server's exported register and unregister functions and reads back the registry they
// leave. Each test loads the server, often seeds keys that an earlier installation or another
// program might have left, and calls the exports once or several times; the registry carries over
// between those calls, so their order matters. Text turns a stored value into a string for
// comparison. The return code and the last-error text are checked apart, because a failed icon
// back-up still returns S_OK and shows only in the text.
const std::u16string kClsid = u"{8309DE88-AA90-496D-A213-7E6967F50AAA}";
const std::u16string kClassKey = u"CLSID\\" + kClsid;
const std::u16string kAppIdKey = u"AppID\\{3015C0C1-27C2-41AB-8B0A-3C74306A957D}";
const std::u16string kApproved = u"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// Gives the value without its trailing nulls, so one stored with a terminator equals one stored
// without. The registry type goes to typeOut when the caller asks for it.
std::u16string Text(HKEY root, const std::u16string& key, const std::u16string& name, DWORD* typeOut = nullptr)
{
  DWORD type = 0;
  const std::vector<uint8_t> data = getValue(root, key, name, type);
  if (typeOut)
    *typeOut = type;
  // Bytes become UTF-16 units, and an odd last byte is dropped. "x.ico" with its terminator is 12
  // bytes, so 6 units, and 5 after the loop below.
  std::u16string text(data.size() / 2, u'\0');
  std::memcpy(text.data(), data.data(), text.size() * 2);
  while (!text.empty() && text.back() == u'\0')
    text.pop_back();
  return text;
}

class RegistrationTest : public KivraServerTest {};

TEST_F(RegistrationTest, CleanRegistrationWritesClassProgIdAppIdAndApprovedEntries)
{
  LoadedServer server;
  ASSERT_NE(server.get(), nullptr);
  ASSERT_EQ(server.registerServer(), S_OK);
  EXPECT_EQ(server.lastError(), "");

  // One value that must exist with this text and this type; an empty name stands for the key's
  // default value.
  struct Expected {
    HKEY root;
    std::u16string key, name, text;
    DWORD type;
  };
  // The types matter as well as the texts: DllSurrogate holds %SystemRoot%, which readers expand
  // only for REG_EXPAND_SZ.
  const Expected table[] = {
      {HKEY_CLASSES_ROOT, kClassKey, u"", u"KivraShellExt Class", REG_SZ},
      {HKEY_CLASSES_ROOT, kClassKey, u"AppID", u"{3015C0C1-27C2-41AB-8B0A-3C74306A957D}", REG_SZ},
      {HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32", u"", ServerPath(), REG_SZ},
      {HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32", u"ThreadingModel", u"Apartment", REG_SZ},
      {HKEY_CLASSES_ROOT, u"Kivra.KivraShellExt", u"", u"KivraShellExt Class", REG_SZ},
      {HKEY_CLASSES_ROOT, u"Kivra.KivraShellExt\\CLSID", u"", kClsid, REG_SZ},
      {HKEY_CLASSES_ROOT, u"Kivra.KivraShellExt\\CurVer", u"", u"Kivra.KivraShellExt.1", REG_SZ},
      {HKEY_CLASSES_ROOT, u"Kivra.KivraShellExt.1", u"", u"KivraShellExt Class", REG_SZ},
      {HKEY_CLASSES_ROOT, u"Kivra.KivraShellExt.1\\CLSID", u"", kClsid, REG_SZ},
      {HKEY_CLASSES_ROOT, kAppIdKey, u"DllSurrogate", u"%SystemRoot%\\system32\\prevhost.exe", REG_EXPAND_SZ},
      {HKEY_LOCAL_MACHINE, kApproved, kClsid, u"Kivra Shell Extension", REG_SZ},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(win::Utf16ToUtf8(e.key + u" / " + e.name));
    DWORD type = 0;
    EXPECT_EQ(Text(e.root, e.key, e.name, &type), e.text);
    EXPECT_EQ(type, e.type);
  }
  // No handler of any feature: those are the configurator's.
  EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, u".sor"));
  EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, u"Folder\\Shellex\\ColumnHandlers"));
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE,
                         u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\.sor"));

  // The class is now found by COM through the classes registry.
  IKivraShellExt* ext = nullptr;
  // Creating the object by its class id goes through the entries just written, so it shows that
  // they work together and not only that they are there.
  ASSERT_EQ(CoCreateInstance(CLSID_KivraShellExt, nullptr, CLSCTX_INPROC_SERVER, IID_IKivraShellExt,
                             reinterpret_cast<void**>(&ext)),
            S_OK);
  int features = 0;
  EXPECT_EQ(ext->GetSupportedFeatures(&features), S_OK);
  EXPECT_EQ(features, 223);
  ext->Release();
}

TEST_F(RegistrationTest, SecondRegistrationRewritesTheClassKeyAndLosesShownColumns)
{
  LoadedServer server;
  ASSERT_EQ(server.registerServer(), S_OK);
  // A subkey the server did not write itself shows that registering again clears the whole class
  // branch before filling it.
  createBranch(HKEY_CLASSES_ROOT, kClassKey + u"\\Settings");
  const uint8_t shown[] = {23, 0, 0, 0};
  setValue(HKEY_CLASSES_ROOT, kClassKey + u"\\Settings", u"ShownColumns", REG_BINARY, shown, 4);
  ASSERT_EQ(server.registerServer(), S_OK);
  EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, kClassKey + u"\\Settings"));
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32", u""), ServerPath());
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, u"Kivra.KivraShellExt\\CurVer", u""), u"Kivra.KivraShellExt.1");
}

TEST_F(RegistrationTest, ApprovedEntryOfTypeTextIsKeptAndOfAnotherTypeReplaced)
{
  LoadedServer server;
  createBranch(HKEY_LOCAL_MACHINE, kApproved);
  setStringValue(HKEY_LOCAL_MACHINE, kApproved, kClsid, u"someone else's words", Plain);
  ASSERT_EQ(server.registerServer(), S_OK);
  // An existing text under the class id counts as valid, whatever it says, and is left alone.
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kApproved, kClsid), u"someone else's words");

  const DWORD number = 7;
  // The same name with a number in it is no usable entry, so the next registration replaces both
  // type and text.
  setValue(HKEY_LOCAL_MACHINE, kApproved, kClsid, REG_DWORD, &number, sizeof number);
  ASSERT_EQ(server.registerServer(), S_OK);
  DWORD type = 0;
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kApproved, kClsid, &type), u"Kivra Shell Extension");
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

TEST_F(RegistrationTest, TraceIconIsBackedUpOnceAndCopiedBackWithoutLosingTheBackUp)
{
  LoadedServer server;
  // Without .sor\DefaultIcon neither export touches icons.
  ASSERT_EQ(server.registerServer(), S_OK);
  ASSERT_EQ(server.unregisterServer(), S_OK);
  EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, u".sor\\DefaultIcon"));

  createBranch(HKEY_CLASSES_ROOT, u".sor\\DefaultIcon");
  setStringValue(HKEY_CLASSES_ROOT, u".sor\\DefaultIcon", u"", u"%ProgramFiles%\\lumivex\\sordoc.ico");
  ASSERT_EQ(server.registerServer(), S_OK);
  DWORD type = 0;
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, u".sor\\DefaultIcon", u"OldDefaultIcon", &type),
            u"%ProgramFiles%\\lumivex\\sordoc.ico");
  // The back-up must stay expandable, or %ProgramFiles% in the path would be taken literally.
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));

  // The configurator routes the icon to the handler; a second registration
  // must not take that for the old icon.
  setStringValue(HKEY_CLASSES_ROOT, u".sor\\DefaultIcon", u"", u"%1");
  ASSERT_EQ(server.registerServer(), S_OK);
  // The back-up is written only while there is none. Had the second run overwritten it, "%1" would
  // be stored and the first icon lost.
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, u".sor\\DefaultIcon", u"OldDefaultIcon"), u"%ProgramFiles%\\lumivex\\sordoc.ico");

  ASSERT_EQ(server.unregisterServer(), S_OK);
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, u".sor\\DefaultIcon", u""), u"%ProgramFiles%\\lumivex\\sordoc.ico");
  // Unregistering copies the old icon back but keeps the back-up value.
  EXPECT_TRUE(valueExists(HKEY_CLASSES_ROOT, u".sor\\DefaultIcon", u"OldDefaultIcon"));
}

TEST_F(RegistrationTest, UnregistrationRemovesEverythingAndIsQuietOnACleanSystem)
{
  LoadedServer server;
  // Nothing is registered yet: missing keys are no error and leave no text.
  EXPECT_EQ(server.unregisterServer(), S_OK);
  EXPECT_EQ(server.lastError(), "");

  ASSERT_EQ(server.registerServer(), S_OK);
  ASSERT_EQ(server.unregisterServer(), S_OK);
  EXPECT_EQ(server.lastError(), "");
  for (const std::u16string& key :
       {kClassKey, kAppIdKey, std::u16string(u"Kivra.KivraShellExt"), std::u16string(u"Kivra.KivraShellExt.1")})
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, key)) << win::Utf16ToUtf8(key);
  // Only the server's own value is checked here, since the Approved key is shared with other
  // extensions.
  EXPECT_FALSE(valueExists(HKEY_LOCAL_MACHINE, kApproved, kClsid));
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_KivraShellExt, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
}

TEST_F(RegistrationTest, IconBackUpFailureKeepsSuccessButLeavesItsText)
{
  LoadedServer server;
  // A DefaultIcon key without a default value cannot be backed up.
  createBranch(HKEY_CLASSES_ROOT, u".sor\\DefaultIcon");
  EXPECT_EQ(server.registerServer(), S_OK);
  EXPECT_NE(server.lastError(), "");
  // The text must name the key that caused the trouble, even though the call as a whole succeeded.
  EXPECT_NE(server.lastError().find("DefaultIcon"), std::string::npos) << server.lastError();
  // A later clean call empties the text.
  setStringValue(HKEY_CLASSES_ROOT, u".sor\\DefaultIcon", u"", u"x.ico");
  EXPECT_EQ(server.registerServer(), S_OK);
  EXPECT_EQ(server.lastError(), "");
}

TEST_F(RegistrationTest, ApprovedEntryIsWrittenOnTheNtFamilyOnly)
{
  struct Case {
    DWORD major, minor, platformId;
    bool approved;
  };
  // Two versions of the NT family and 4.10 of the Windows 9x family, which gets the class entries
  // but no approved one.
  const Case cases[] = {{5, 1, VER_PLATFORM_WIN32_NT, true},
                        {6, 1, VER_PLATFORM_WIN32_NT, true},
                        {4, 10, VER_PLATFORM_WIN32_WINDOWS, false}};
  // Loaded once, before the first version is set, so the cases pass only if the version is looked
  // up at each registration.
  LoadedServer server;
  for (const Case& c : cases) {
    // The cases show up as 51, 61 and 50 in a failure message.
    SCOPED_TRACE(c.major * 10 + c.minor);
    win::OsVersion version;
    version.major = c.major;
    version.minor = c.minor;
    version.platformId = c.platformId;
    win::SetOsVersion(version);
    // Without this the entry from the round before would still be there when the 4.10 case expects
    // none.
    deleteValue(HKEY_LOCAL_MACHINE, kApproved, kClsid);
    ASSERT_EQ(server.registerServer(), S_OK);
    EXPECT_EQ(keyExists(HKEY_LOCAL_MACHINE, kApproved) && valueExists(HKEY_LOCAL_MACHINE, kApproved, kClsid),
              c.approved);
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32"));
  }
  // The version set above holds for the whole process, so it is taken back for later tests.
  win::ClearOsVersion();
}

TEST_F(RegistrationTest, ModulePathLongerThanMaxPathIsAnErrorNotACutPath)
{
  // The same library under a folder whose path is well over 260 characters.
  std::filesystem::path deep = machine_.Root() / "C";
  for (int i = 0; i < 6; ++i)
    deep /= std::string(50, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(KIVRA64_PATH, deep / "Kivra64.so");
  ASSERT_GT(win::ToWindowsPath(deep / "Kivra64.so").size(), 260u);

  // Loaded and looked up by hand, because this copy of the library lies at a path of its own.
  HMODULE server = LoadLibraryW(win::ToWindowsPath(deep / "Kivra64.so").c_str());
  ASSERT_NE(server, nullptr);
  auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(server, "DllRegisterServer"));
  auto text = reinterpret_cast<const char* (*)()>(GetProcAddress(server, "DllGetLastError"));
  EXPECT_EQ(reg(), S_FALSE);
  EXPECT_STREQ(text(), "Could not get module path");
  // Writing a shortened path would register a file that does not exist, so the key must not be
  // there at all.
  EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32"));
  FreeLibrary(server);
}

}  // namespace
