// The .sor and .ref associations in the machine's registry, with and
// without the shell extension's icon handler, and the desktop shortcut.
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "Vcl_util/FileAssociations.h"
#include "Vcl_util/TModules.h"
#include "vcl/Registry.h"
#include "win/ComPtr.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/shfolder.h"
#include "win/shobjidl.h"

using vcl::UnicodeString;

namespace {

const char16_t kProgram[] = u"C:\\Program Files\\Lumivex\\lumivex.exe";

// Gives each test a registry of its own, kept in a hive file under the temporary root, so that
// associations can be written and removed freely.
class AssociationsTest : public ProgramFolderTest {
protected:
  void SetUp() override
  {
    ProgramFolderTest::SetUp();
    // Comes after the base SetUp, because root_ belongs to the base class.
    win::SetRegistryHive(root_ / "registry.hive");
  }
  void TearDown() override
  {
    // The hive is detached before the base class takes down the folder that holds it.
    win::SetRegistryHive({});
    ProgramFolderTest::TearDown();
  }

  // Reads the default value of a key. A missing key and an empty value both give an empty text;
  // exists tells them apart.
  static UnicodeString Value(HKEY root, const UnicodeString& key, bool& exists)
  {
    vcl::TRegistry registry(KEY_READ);
    registry.SetRootKey(root);
    exists = registry.OpenKeyReadOnly(key);
    return exists ? registry.ReadString(u"") : UnicodeString();
  }
  // Short form for HKEY_CLASSES_ROOT that drops the exists flag, so comparing its result with an
  // empty text also passes for a missing key.
  static UnicodeString Value(const UnicodeString& key)
  {
    bool exists = false;
    return Value(HKEY_CLASSES_ROOT, key, exists);
  }
  static void Set(HKEY root, const UnicodeString& key, const UnicodeString& value)
  {
    vcl::TRegistry registry(KEY_ALL_ACCESS);
    registry.SetRootKey(root);
    // The second argument creates missing keys on the way. A failed assertion leaves only this
    // helper, not the calling test.
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteString(u"", value);
  }
};

TEST_F(AssociationsTest, RegisteredWithAQuotedProgramPathAndCheckedBack)
{
  EXPECT_FALSE(CheckFileAssociations(kProgram)) << "nothing registered";
  // Another program's claim and a choice stored for the user are put in place first, so that
  // registration has something to displace.
  Set(HKEY_CLASSES_ROOT, u"\\.sor", u"OtherProgram.Trace");
  Set(HKEY_CURRENT_USER, u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.sor\\UserChoice", u"x");
  ASSERT_TRUE(RegisterFileAssociations(kProgram));
  EXPECT_EQ(Value(u"\\.sor"), u"");
  EXPECT_EQ(Value(u"\\.ref"), u"");
  EXPECT_EQ(Value(u"\\.sor\\DefaultIcon"), u"C:\\Program Files\\Lumivex\\etc_gui\\sordoc.ico");
  EXPECT_EQ(Value(u"\\.ref\\DefaultIcon"), u"C:\\Program Files\\Lumivex\\etc_gui\\refdoc.ico");
  // A folder with blanks: the path is quoted, so no "C:\Program" can run.
  EXPECT_EQ(Value(u"\\.sor\\shell\\open\\command"), u"\"C:\\Program Files\\Lumivex\\lumivex.exe\" \"%1\"");
  EXPECT_EQ(Value(u"\\.ref\\shell\\open\\command"), u"\"C:\\Program Files\\Lumivex\\lumivex.exe\" \"%1\"");
  bool exists = true;
  // Looks at the parent of UserChoice: the whole .sor key under FileExts must be gone, not just
  // the choice in it.
  Value(HKEY_CURRENT_USER, u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.sor", exists);
  EXPECT_FALSE(exists) << "the user's own choice is gone";
  EXPECT_TRUE(CheckFileAssociations(kProgram));
  EXPECT_FALSE(CheckFileAssociations(u"C:\\Other\\lumivex.exe"));

  // What the check accepts: another letter case, the earlier unquoted
  // command, any default of the extension key itself.
  Set(HKEY_CLASSES_ROOT, u"\\.sor", u"OtherProgram.Trace");
  Set(HKEY_CLASSES_ROOT, u"\\.ref\\DefaultIcon", u"c:\\program files\\LUMIVEX\\etc_gui\\REFDOC.ICO");
  Set(HKEY_CLASSES_ROOT, u"\\.sor\\shell\\open\\command", u"C:\\Program Files\\Lumivex\\lumivex.exe \"%1\"");
  EXPECT_TRUE(CheckFileAssociations(kProgram));
  // What it does not: another command.
  Set(HKEY_CLASSES_ROOT, u"\\.ref\\shell\\open\\command", u"\"C:\\Program Files\\Lumivex\\lumivex.exe\"");
  EXPECT_FALSE(CheckFileAssociations(kProgram));
}

TEST_F(AssociationsTest, TheIconHandlerKeepsTheTraceIcon)
{
  // While this handler is registered it supplies the .sor icon, so registration skips DefaultIcon
  // for .sor only; .ref still gets one.
  Set(HKEY_CLASSES_ROOT, u"\\.sor\\ShellEx\\IconHandler", u"{8309de88-aa90-496d-a213-7e6967f50aaa}");
  EXPECT_TRUE(IsIconHandlerRegistered());
  ASSERT_TRUE(RegisterFileAssociations(kProgram));
  bool exists = true;
  Value(HKEY_CLASSES_ROOT, u"\\.sor\\DefaultIcon", exists);
  EXPECT_FALSE(exists) << "no icon written for .sor";
  EXPECT_EQ(Value(u"\\.ref\\DefaultIcon"), u"C:\\Program Files\\Lumivex\\etc_gui\\refdoc.ico");
  EXPECT_TRUE(CheckFileAssociations(kProgram)) << "the .sor icon is not asked for";
  // With the handler in place, even a foreign icon path does not fail the check.
  Set(HKEY_CLASSES_ROOT, u"\\.sor\\DefaultIcon", u"C:\\elsewhere.ico");
  EXPECT_TRUE(CheckFileAssociations(kProgram));

  // Another handler: the icon is this program's again.
  Set(HKEY_CLASSES_ROOT, u"\\.sor\\ShellEx\\IconHandler", u"{00000000-0000-0000-0000-000000000000}");
  EXPECT_FALSE(IsIconHandlerRegistered());
  // The path set above, C:\elsewhere.ico, now counts again and fails the check until registration
  // overwrites it.
  EXPECT_FALSE(CheckFileAssociations(kProgram));
  ASSERT_TRUE(RegisterFileAssociations(kProgram));
  EXPECT_EQ(Value(u"\\.sor\\DefaultIcon"), u"C:\\Program Files\\Lumivex\\etc_gui\\sordoc.ico");
  EXPECT_TRUE(CheckFileAssociations(kProgram));
}

TEST_F(AssociationsTest, ShortcutOnTheDesktopWithTheProgramsDefaults)
{
  TModules modules(u"C:\\Lumivex\\");
  // Three empty texts ask for the defaults: the running program as target, its bare name as
  // description and file name, and no arguments.
  ASSERT_EQ(modules.CreateDesktopShortcut("", "", ""), S_OK);
  char program[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string name = program;
  // Cuts the expected name out of the test program's own path: "C:\x\tests.exe" becomes
  // "tests.exe" and then "tests".
  name = name.substr(name.rfind('\\') + 1);
  name = name.substr(0, name.rfind('.'));
  WCHAR desktop[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
  std::u16string linkFile = std::u16string(desktop) + u"\\" + UnicodeString(name.c_str()).u16() + u".lnk";

  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  {
    // The inner block makes both COM pointers release their objects before CoUninitialize runs.
    win::com::Ptr<IPersistFile> reader;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile, reader.OutVoid()),
              S_OK);
    ASSERT_EQ(reader->Load(linkFile.c_str(), STGM_READ), S_OK);
    auto link = reader.As<IShellLinkA>();
    // One buffer serves all four queries. It still holds the working directory when the arguments
    // are asked for, so the empty result shows that GetArguments really wrote to it.
    char text[INFOTIPSIZE] = {};
    ASSERT_EQ(link->GetPath(text, MAX_PATH, nullptr, 0), S_OK);
    EXPECT_EQ(std::string(text), program);
    ASSERT_EQ(link->GetDescription(text, INFOTIPSIZE), S_OK);
    EXPECT_EQ(std::string(text), name);
    ASSERT_EQ(link->GetWorkingDirectory(text, MAX_PATH), S_OK);
    EXPECT_EQ(std::string(text), "C:\\Lumivex\\");
    ASSERT_EQ(link->GetArguments(text, INFOTIPSIZE), S_OK);
    EXPECT_EQ(std::string(text), "");
  }
  CoUninitialize();

  // Given texts are used as they are.
  EXPECT_EQ(
      CreateShellLink("C:\\Lumivex\\lumivex.exe", "C:\\Lumivex\\Trace view.lnk", "C:\\Lumivex\\", "-m", "Trace view"),
      S_OK);
  EXPECT_TRUE(Exists("Trace view.lnk"));
}

}  // namespace
