// The feature entries of .sor per system version and file-type keys, their
// states read back, the shown columns, the reset of the user's own choice
// over keys of another account, and the refusals without administrator
// rights.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "KivraConfig/PropdescGenerator.h"
#include "KivraConfig/ShellExtRegistrar.h"
#include "common/win/registryutils.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/TempMachine.h"
#include "win/registry.h"
#include "win/security.h"

namespace {

using namespace Quendor::Windows;
using KivraConfig::ShellExtRegistrar;

// The case of the letters matters, because the registrar compares this text exactly when it reads
// the states.
const std::u16string kClsid = u"{8309DE88-AA90-496D-A213-7E6967F50AAA}";
// This is the branch above the choice. The choice itself is the value Progid in its subkey
// UserChoice, while the reset removes the whole branch.
const std::u16string kUserChoice = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.sor";
const std::u16string kUser = u"S-1-5-21-7-7-7-1001";
const std::u16string kOther = u"S-1-5-21-7-7-7-1002";

class RegistrarTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::SetRegistryHive(machine.Root() / "registry.hive");
    // The token holds the account and whether it has administrator rights. It applies to the whole
    // process; tests replace it midway to lose the rights, and TearDown clears it.
    win::SetProcessToken({kUser, true});
    // The machine keys a Windows installation has.
    createBranch(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\PreviewHandlers");
    createBranch(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers");
    createBranch(HKEY_CLASSES_ROOT, u"Folder\\Shellex");
  }
  void TearDown() override
  {
    win::ClearProcessToken();
    win::SetRegistryHive({});
  }

  static void SetText(HKEY root, const std::u16string& key, const std::u16string& name, const std::u16string& text)
  {
    createBranch(root, key);
    setStringValue(root, key, name, text);
  }
  static std::u16string Text(HKEY root, const std::u16string& key, DWORD* type = nullptr)
  {
    if (!keyExists(root, key) || !valueExists(root, key, u""))
      return u"<none>";
    DWORD t = 0;
    std::vector<uint8_t> data = getValue(root, key, u"", t);
    if (type)
      *type = t;
    // The registry returns bytes, two for each UTF-16 unit. "%1" stored with its terminator is 6
    // bytes, so 3 units, and the cut at the first null leaves 2. Without a terminator find gives
    // npos and the whole text is kept.
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    return text.substr(0, text.find(u'\0'));
  }

  // The tests fill this by position, so the order of the fields must agree with States and with
  // each braced list of expected values.
  struct AllStates {
    bool infotips, icons, thumbnails, preview, sheets, columns, properties;
    bool operator==(const AllStates&) const = default;
  };
  static AllStates States(const ShellExtRegistrar& r)
  {
    return {r.infotipsState(),       r.iconsState(),   r.thumbnailsState(), r.previewState(),
            r.propertySheetsState(), r.columnsState(), r.propertiesState()};
  }
  // If one switch throws, the ones after it are not carried out.
  static void SwitchAll(ShellExtRegistrar& r, bool enable)
  {
    r.switchIcons(enable);
    r.switchPropertySheets(enable);
    r.switchThumbnails(enable);
    r.switchPreview(enable);
    r.switchInfotips(enable);
    r.switchColumns(enable);
    r.switchProperties(enable);
  }

  win::testing::TempMachine machine{win::MachineKind::Desktop, "registrar"};
};

// Which keys each system version gets, for .sor alone and with a ProgID
// and a user's choice.
TEST_F(RegistrarTest, EnableAndDisablePerSystemAndFileTypeKeys)
{
  struct Case {
    uint32_t major;
    std::u16string progId, choice;
    std::vector<std::u16string> keys;  // the per-type keys written
  };
  // The number of keys follows from the texts: .sor alone gives one, a ProgID adds one, and a
  // choice that differs from the ProgID adds a third.
  const std::vector<Case> cases = {
      {6, u"", u"", {u".sor"}},
      {5, u"", u"", {u".sor"}},
      {6, u"Lumivex.Trace", u"Viewer.Sor", {u".sor", u"Lumivex.Trace", u"Viewer.Sor"}},
      {5, u"Lumivex.Trace", u"Viewer.Sor", {u".sor", u"Lumivex.Trace", u"Viewer.Sor"}},
      // The same text as ProgID and choice: no user's choice.
      {6, u"Lumivex.Trace", u"Lumivex.Trace", {u".sor", u"Lumivex.Trace"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win::Utf16ToUtf8(c.progId + u"/" + c.choice) + " on " + std::to_string(c.major));
    // All rows share one hive. Only .sor and the user's choice are cleared here; the keys of the
    // ProgID and of the chosen program remain, so a later row relies on the earlier one having
    // switched its handlers off.
    deleteKey(HKEY_CLASSES_ROOT, u".sor", true);
    deleteKey(HKEY_CURRENT_USER, kUserChoice, true);
    if (!c.progId.empty())
      SetText(HKEY_CLASSES_ROOT, u".sor", u"", c.progId);
    if (!c.choice.empty())
      SetText(HKEY_CURRENT_USER, kUserChoice + u"\\UserChoice", u"Progid", c.choice);
    ShellExtRegistrar r(c.major);
    // Must come after the registry texts are written, because the registrar reads ProgID and
    // choice here and keeps them.
    r.initialize(nullptr, u"Quendor");
    // Three keys occur only when a choice different from the ProgID was found.
    EXPECT_EQ(r.hasUserChoice(), c.keys.size() == 3);
    const bool vista = c.major >= 6;

    SwitchAll(r, true);
    for (const std::u16string& k : c.keys) {
      EXPECT_EQ(Text(HKEY_CLASSES_ROOT, k + u"\\ShellEx\\{00021500-0000-0000-C000-000000000046}"), kClsid);
      EXPECT_EQ(Text(HKEY_CLASSES_ROOT, k + u"\\ShellEx\\IconHandler"), kClsid);
      DWORD type = 0;
      // "%1" stands for the file itself, which tells the shell to ask the icon handler for each
      // file instead of using one icon for the type.
      EXPECT_EQ(Text(HKEY_CLASSES_ROOT, k + u"\\DefaultIcon", &type), u"%1");
      EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
      // The first identifier is IThumbnailProvider, which exists from version 6 on; the second is
      // IExtractImage, its predecessor. Exactly one of the two may be written, depending on the
      // version.
      EXPECT_EQ(Text(HKEY_CLASSES_ROOT, k + u"\\ShellEx\\{E357FCCD-A995-4576-B01F-234630154E96}"),
                vista ? kClsid : u"<none>");
      EXPECT_EQ(Text(HKEY_CLASSES_ROOT, k + u"\\ShellEx\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}"),
                vista ? u"<none>" : kClsid);
      EXPECT_EQ(Text(HKEY_CLASSES_ROOT, k + u"\\ShellEx\\{8895b1c6-b41f-4c1c-a562-0d564250836f}"),
                vista ? kClsid : u"<none>");
      // For property sheets the class identifier is the name of the key and not its value, so the
      // existence of the key is what counts.
      EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, k + u"\\ShellEx\\PropertySheetHandlers\\" + kClsid));
    }
    // Columns belong to folders and not to a file type, so there is a single entry however many
    // type keys are written.
    EXPECT_EQ(keyExists(HKEY_CLASSES_ROOT, u"Folder\\Shellex\\ColumnHandlers\\" + kClsid), !vista);
    EXPECT_EQ(keyExists(HKEY_LOCAL_MACHINE,
                        u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\.sor"),
              vista);
    EXPECT_EQ(valueExists(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\PreviewHandlers", kClsid),
              vista);
    // Switching on a feature that the system lacks raises no error and still reads as off. Version
    // 6 has no columns; version 5 has no preview and no property handler.
    EXPECT_EQ(States(r), (AllStates{true, true, true, vista, true, !vista, vista}));

    SwitchAll(r, false);
    for (const std::u16string& k : c.keys) {
      EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, k + u"\\ShellEx\\IconHandler"));
      EXPECT_EQ(Text(HKEY_CLASSES_ROOT, k + u"\\DefaultIcon"), u"%1") << "the icon stays";
      EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, k + u"\\ShellEx\\PropertySheetHandlers\\" + kClsid));
      EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, k + u"\\ShellEx")) << "ensured also when disabling";
    }
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, u"Folder\\Shellex\\ColumnHandlers\\" + kClsid));
    EXPECT_FALSE(
        valueExists(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\PreviewHandlers", kClsid));
    EXPECT_EQ(States(r), (AllStates{false, false, false, false, false, false, false}));
  }
}

TEST_F(RegistrarTest, StatesReadOffForLowerCaseIdentifiersAndPartialKeys)
{
  SetText(HKEY_CLASSES_ROOT, u".sor", u"", u"Lumivex.Trace");
  ShellExtRegistrar r(6);
  r.initialize(nullptr, u"Quendor");
  r.switchInfotips(true);
  r.switchThumbnails(true);
  EXPECT_TRUE(r.infotipsState());
  // Infotips on .sor but not on the ProgID read as off overall.
  deleteKey(HKEY_CLASSES_ROOT, u"Lumivex.Trace\\ShellEx\\{00021500-0000-0000-C000-000000000046}", false);
  EXPECT_FALSE(r.infotipsState());
  // The class identifier in lower case is another text.
  std::u16string lower = kClsid;
  // Only A to F need changing, as the identifier contains no other letters.
  for (char16_t& ch : lower)
    if (ch >= u'A' && ch <= u'F')
      ch = static_cast<char16_t>(ch - u'A' + u'a');
  // Replaces the entry on .sor only; the one on the ProgID keeps the right text, and the state
  // still turns off.
  SetText(HKEY_CLASSES_ROOT, u".sor\\ShellEx\\{E357FCCD-A995-4576-B01F-234630154E96}", u"", lower);
  EXPECT_FALSE(r.thumbnailsState());
}

TEST_F(RegistrarTest, DisablingAHandlerKeyThatGainedSubkeysFails)
{
  ShellExtRegistrar r(6);
  r.initialize(nullptr, u"Quendor");
  r.switchIcons(true);
  // Windows refuses to delete a key that has subkeys and reports access denied. Code 5 below
  // therefore does not mean missing rights: the token here is an administrator's.
  createBranch(HKEY_CLASSES_ROOT, u".sor\\ShellEx\\IconHandler\\Extra");
  try {
    r.switchIcons(false);
    FAIL() << "no error";
  } catch (const RegistryException& e) {
    EXPECT_STREQ(e.what(),
                 "Error occurred while accessing registry: could not delete a key (HKCR\\.sor\\ShellEx\\IconHandler, "
                 "code 5)");
  }
}

TEST_F(RegistrarTest, ShownColumnsStoredAsIndicesAndMissingMeansAll)
{
  ShellExtRegistrar r(5);
  const std::set<int32_t> all = r.readShownColumns();
  EXPECT_EQ(all.size(), 41u);
  EXPECT_TRUE(r.readHiddenColumns().empty());
  // Takes the first and the fourth index of the full set, so that the selection has a gap.
  const std::set<int32_t> some{*all.begin(), *std::next(all.begin(), 3)};
  r.writeShownColumns(some);
  EXPECT_EQ(r.readShownColumns(), some);
  // 41 columns less the 2 shown leaves 39.
  EXPECT_EQ(r.readHiddenColumns().size(), 39u);
  std::vector<uint8_t> stored = getBinaryValue(HKEY_CLASSES_ROOT, u"CLSID\\" + kClsid + u"\\Settings", u"ShownColumns");
  // Two indices of 4 bytes each. They are stored in ascending order with the low byte first, so
  // bytes 0 and 4 hold the low bytes of the two.
  ASSERT_EQ(stored.size(), 8u);
  EXPECT_EQ(stored[0], static_cast<uint8_t>(*some.begin()));
  EXPECT_EQ(stored[4], static_cast<uint8_t>(*some.rbegin()));
  // An empty set must be written as an empty value and not by removing the value, since a missing
  // value means that all columns are shown.
  r.writeShownColumns({});
  EXPECT_TRUE(r.readShownColumns().empty()) << "an empty value shows none";
}

// The user's choice with a subkey that another account owns and the user
// may only read: deleted after ownership and access are taken over.
TEST_F(RegistrarTest, ResetTakesOverKeysOfAnotherAccount)
{
  SetText(HKEY_CLASSES_ROOT, u".sor", u"", u"Lumivex.Trace");
  SetText(HKEY_CURRENT_USER, kUserChoice + u"\\UserChoice", u"Progid", u"Viewer.Sor");
  createBranch(HKEY_CURRENT_USER, kUserChoice + u"\\OpenWithList");
  for (const char16_t* sub : {u"\\UserChoice", u"\\OpenWithList"}) {
    HKEY h = nullptr;
    // Rights are checked when a key is opened. This handle keeps full access while the access list
    // under it is replaced.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (kUserChoice + sub).c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    PSID other = nullptr, me = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(kOther.c_str(), &other));
    ASSERT_TRUE(ConvertStringSidToSidW(kUser.c_str(), &me));
    // Besides the two identifiers the list needs 8 bytes for its header and 8 for the fixed part
    // of each entry, 24 in all, so 32 is enough.
    std::vector<BYTE> acl(GetLengthSid(other) + GetLengthSid(me) + 32);
    auto* list = reinterpret_cast<PACL>(acl.data());
    ASSERT_TRUE(InitializeAcl(list, static_cast<DWORD>(acl.size()), ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(list, ACL_REVISION, KEY_ALL_ACCESS, other));
    ASSERT_TRUE(AddAccessAllowedAce(list, ACL_REVISION, KEY_READ, me));
    SECURITY_DESCRIPTOR sd;
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&sd, other, FALSE);
    // The first TRUE says that an access list is present; with FALSE the list would be ignored.
    SetSecurityDescriptorDacl(&sd, TRUE, list, FALSE);
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token);
    TOKEN_PRIVILEGES tp{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    // Making another account the owner of a key needs the restore privilege, which must be enabled
    // and not merely held.
    LookupPrivilegeValueW(nullptr, SE_RESTORE_NAME, &tp.Privileges[0].Luid);
    AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
    ASSERT_EQ(RegSetKeySecurity(h, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &sd), ERROR_SUCCESS);
    // TRUE disables all privileges of the token again, so the reset below has to enable what it
    // needs by itself.
    AdjustTokenPrivileges(token, TRUE, nullptr, 0, nullptr, nullptr);
    CloseHandle(token);
    RegCloseKey(h);
    // The descriptor only points to the identifiers, so they may be freed only after
    // RegSetKeySecurity has used them. ConvertStringSidToSidW allocates them for LocalFree.
    LocalFree(other);
    LocalFree(me);
  }
  // Without taking them over the branch cannot go.
  EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, kUserChoice.c_str()), ERROR_ACCESS_DENIED);

  ShellExtRegistrar r(6);
  r.initialize(nullptr, u"Quendor");
  ASSERT_TRUE(r.hasUserChoice());
  ASSERT_NO_THROW(r.resetDefaultApplication());
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kUserChoice));
  // The reset also updates the registrar's remembered choice; no new read is needed.
  EXPECT_FALSE(r.hasUserChoice());

  // A standard user cannot enable the privileges: the reset fails.
  SetText(HKEY_CURRENT_USER, kUserChoice + u"\\UserChoice", u"Progid", u"Viewer.Sor");
  win::SetProcessToken({kUser, false});
  // The choice was written behind the registrar's back, so it must be read again before the reset
  // has something to remove.
  r.readUserChoice();
  try {
    r.resetDefaultApplication();
    FAIL() << "no error";
  } catch (const RegistryException& e) {
    EXPECT_NE(std::string(e.what()).find("could not set token privilege"), std::string::npos) << e.what();
  }
  // A failed reset must not forget the choice that is still in the registry.
  EXPECT_TRUE(r.hasUserChoice());
}

TEST_F(RegistrarTest, WithoutAdministratorRightsTheFirstWriteNamesKeyAndCode)
{
  win::SetProcessToken({kUser, false});
  ShellExtRegistrar r(6);
  r.initialize(nullptr, u"Quendor");
  try {
    r.switchInfotips(true);
    FAIL() << "no error";
  } catch (const RegistryException& e) {
    // The hive has no .sor key yet, so creating it is the first write and the one that the message
    // names.
    EXPECT_STREQ(e.what(), "Error occurred while accessing registry: could not create a key (HKCR\\.sor, code 5)");
  }
  try {
    r.switchProperties(true);
    FAIL() << "no error";
  } catch (const RegistryException& e) {
    EXPECT_NE(std::string(e.what()).find("code 5)"), std::string::npos) << e.what();
  }
}

TEST_F(RegistrarTest, ReregisteringKeepsTheHiddenProperties)
{
  std::filesystem::create_directories(machine.Root() / "C" / "Kivra");
  const std::u16string path = u"C:\\Kivra\\sor.propdesc";
  // The registrar takes the Windows path and the test reads the same file through its host path.
  const std::filesystem::path file = win::ToHostPath(path);
  ShellExtRegistrar r(6);
  r.setSchemaPath(path);

  // No file yet: a fresh one with every property viewable.
  ASSERT_NO_THROW(r.reregisterSchema());
  PropdescGenerator read;
  read.read(file);
  EXPECT_TRUE(read.getIndices(false).empty());

  const std::set<int32_t> all = read.getIndices(true);
  // The first and the last index, so that both ends of the list have to survive the rewriting.
  const std::set<int32_t> hidden{*all.begin(), *all.rbegin()};
  ASSERT_NO_THROW(r.registerSchema(hidden, false));
  // No indices are passed: the hidden ones must be read from the existing file before it is
  // replaced.
  ASSERT_NO_THROW(r.reregisterSchema());
  // A new reader, so that nothing left from the first reading can satisfy the comparison.
  PropdescGenerator again;
  again.read(file);
  EXPECT_EQ(again.getIndices(false), hidden);

  // A file that is no schema counts as nothing hidden.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "<schema><broken";
  // Unreadable content must not stop the registration; the file is replaced by a schema with
  // everything viewable.
  ASSERT_NO_THROW(r.reregisterSchema());
  PropdescGenerator fresh;
  fresh.read(file);
  EXPECT_TRUE(fresh.getIndices(false).empty());

  ASSERT_NO_THROW(r.unregisterSchema());
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The listing reads what the property system itself writes on registering,
// so that "unregister all" removes the schemas it registered.
TEST_F(RegistrarTest, SchemasRegisteredThroughThePropertySystemAreListedAndUnregistered)
{
  std::filesystem::create_directories(machine.Root() / "C" / "Kivra");
  const std::u16string path = u"C:\\Kivra\\sor.propdesc";
  ShellExtRegistrar r(6);
  r.setSchemaPath(path);
  ASSERT_NO_THROW(r.registerSchema());
  EXPECT_EQ(r.registeredSchemas(), (std::vector<std::u16string>{path}));
  EXPECT_EQ(r.unregisterAllSchemas(), 0);
  EXPECT_TRUE(r.registeredSchemas().empty());
  // Registered again and replaced: one record, not two.
  ASSERT_NO_THROW(r.registerSchema());
  ASSERT_NO_THROW(r.reregisterSchema());
  EXPECT_EQ(r.registeredSchemas(), (std::vector<std::u16string>{path}));
}

TEST_F(RegistrarTest, SchemaOperationsDoNothingOnXpAndListBothSchemaNames)
{
  std::filesystem::create_directories(machine.Root() / "C" / "Kivra");
  ShellExtRegistrar xp(5);
  // A path is set, so the missing file below is due to the version and not to a missing path.
  xp.setSchemaPath(u"C:\\Kivra\\sor.propdesc");
  ASSERT_NO_THROW(xp.registerSchema());
  EXPECT_FALSE(std::filesystem::exists(machine.Root() / "C" / "Kivra" / "sor.propdesc"));

  const std::u16string list = u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertySchema";
  // The first two rows are listed. The third has a foreign schema name, and the fourth a known
  // name but an empty path, so both are left out.
  const struct {
    const char16_t* sub;
    const char16_t* uri;
    const char16_t* path;
  } entries[] = {
      {u"0001", u"sor.propdesc", u"C:\\A\\sor.propdesc"},
      {u"0002", u"sor64.propdesc", u"C:\\B\\sor64.propdesc"},
      {u"0003", u"other.propdesc", u"C:\\C\\other.propdesc"},
      {u"0004", u"sor.propdesc", u""},
  };
  for (const auto& e : entries) {
    SetText(HKEY_LOCAL_MACHINE, list + u"\\" + e.sub, u"URI", e.uri);
    // The path is the default value of the record, beside the schema name in URI.
    setStringValue(HKEY_LOCAL_MACHINE, list + u"\\" + e.sub, u"", e.path);
  }
  ShellExtRegistrar r(6);
  EXPECT_EQ(r.registeredSchemas(), (std::vector<std::u16string>{u"C:\\A\\sor.propdesc", u"C:\\B\\sor64.propdesc"}));
  // The same records are in the registry for both registrars; version 5 lists none of them.
  EXPECT_TRUE(xp.registeredSchemas().empty());
}

}  // namespace
