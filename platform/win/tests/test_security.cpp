// The process token, key owners and lists, the standard user's refusals,
// and the system facts that programs ask (product type, 64-bit system, UI
// languages, message texts).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "win/formatmsg.h"
#include "win/security.h"
#include "win/systemfacts.h"
#include "win/uilanguage.h"

namespace {

namespace fs = std::filesystem;

// The two accounts differ only in the last number, so a comparison that stopped short of it would
// take one for the other.
constexpr char16_t kUser[] = u"S-1-5-21-100-200-300-1001";
constexpr char16_t kOther[] = u"S-1-5-21-100-200-300-1002";

// The hive path and the process token are process-wide state, so each test gets a fresh temporary
// directory with its own hive and starts as kUser with the flag that allows privileges. Tests that
// need the standard user replace the token themselves, after creating their keys.
class Security : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "security-test-XXXXXX").string();
    // mkdtemp writes the directory name over the six X characters in place, so it needs the
    // writable string, and the path is only valid for dir_ after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    win::SetRegistryHive(dir_ / "machine.hive");
    win::SetProcessToken({kUser, true});
  }
  void TearDown() override
  {
    // Token and hive path are reset before the directory is removed, so the registry no longer
    // points at a file that is being deleted.
    win::ClearProcessToken();
    win::SetRegistryHive({});
    fs::remove_all(dir_);
  }

  // The caller owns the returned handle and must close it. A failure is only recorded, and null
  // comes back, so the test goes on with a null handle.
  static HKEY Create(HKEY root, const char16_t* path)
  {
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
    return h;
  }

  // Probes whether an access mask is granted: a handle that opens is closed at once and only the
  // result code is kept.
  static LONG Open(HKEY root, const char16_t* path, REGSAM access)
  {
    HKEY h = nullptr;
    LONG r = RegOpenKeyExW(root, path, 0, access, &h);
    if (r == ERROR_SUCCESS)
      RegCloseKey(h);
    return r;
  }

  // Success has two parts here. AdjustTokenPrivileges returns TRUE even when the account doesn't
  // hold the privilege, and only the last error tells the cases apart: ERROR_SUCCESS or
  // ERROR_NOT_ALL_ASSIGNED. The change belongs to the process token, so it outlasts the handle
  // closed here and stays until a second call turns it off.
  static BOOL EnablePrivilege(const char16_t* name, bool enable, DWORD& lastError)
  {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    EXPECT_TRUE(LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid));
    tp.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    BOOL ok = AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
    // Read before CloseHandle, which may overwrite the last error.
    lastError = GetLastError();
    CloseHandle(token);
    return ok;
  }

  // Owner and a one-entry list on a key, as the account with the restore
  // privilege sets them for another account.
  static LONG SetOwnerAndList(HKEY key, const char16_t* owner, const char16_t* allowed, ACCESS_MASK mask,
                              SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION)
  {
    PSID ownerSid = nullptr;
    PSID allowedSid = nullptr;
    EXPECT_TRUE(ConvertStringSidToSidW(owner, &ownerSid));
    EXPECT_TRUE(ConvertStringSidToSidW(allowed, &allowedSid));
    // Room for exactly one entry: 8 bytes of list header, 8 bytes of entry header and mask, then
    // the identifier. With the 28-byte identifiers used here that gives 44 bytes.
    std::vector<BYTE> acl(GetLengthSid(allowedSid) + 16);
    EXPECT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl.data()), static_cast<DWORD>(acl.size()), ACL_REVISION));
    EXPECT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, mask, allowedSid));
    // The descriptor holds pointers to the owner and the list, not copies, so both must stay alive
    // until RegSetKeySecurity has returned. It is always filled with both; the parts argument
    // decides which of them is applied.
    SECURITY_DESCRIPTOR sd;
    EXPECT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    EXPECT_TRUE(SetSecurityDescriptorOwner(&sd, ownerSid, FALSE));
    EXPECT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE));
    LONG r = RegSetKeySecurity(key, parts, &sd);
    LocalFree(ownerSid);
    LocalFree(allowedSid);
    return r;
  }

  fs::path dir_;
};

TEST_F(Security, TokenGivesTheUserAndItsIdentifierRoundTrips)
{
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD needed = 0;
  // The first call passes no buffer and must fail, but it reports the size that the second call
  // needs.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed));
  // The identifier lies inside buffer, so it is valid only as long as the buffer and must not be
  // freed on its own.
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  // Revision, count, authority and five sub-authorities.
  EXPECT_EQ(GetLengthSid(sid), 8u + 5 * 4);
  LPWSTR text = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidW(sid, &text));
  EXPECT_EQ(std::u16string(text), kUser);
  LocalFree(text);
  CloseHandle(token);

  // Changing privileges needs TOKEN_ADJUST_PRIVILEGES on the handle. A handle opened for query
  // alone is refused, even though the account holds the privilege.
  HANDLE queryOnly = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &queryOnly));
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_RESTORE_NAME, &tp.Privileges[0].Luid));
  EXPECT_FALSE(AdjustTokenPrivileges(queryOnly, FALSE, &tp, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(queryOnly);
  LUID luid;
  EXPECT_FALSE(LookupPrivilegeValueW(nullptr, u"SeNoSuchPrivilege", &luid));
}

TEST_F(Security, AddingAnEntryBeyondTheListsRoomFails)
{
  PSID sid = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(kUser, &sid));
  // 28 + 16 = 44 bytes, filled completely by the first entry. The second would need another 36, so
  // it must fail and leave the count at 1.
  std::vector<BYTE> acl(GetLengthSid(sid) + 16);
  auto* list = reinterpret_cast<PACL>(acl.data());
  ASSERT_TRUE(InitializeAcl(list, static_cast<DWORD>(acl.size()), ACL_REVISION));
  EXPECT_TRUE(AddAccessAllowedAce(list, ACL_REVISION, KEY_ALL_ACCESS, sid));
  EXPECT_FALSE(AddAccessAllowedAce(list, ACL_REVISION, KEY_READ, sid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALLOTTED_SPACE_EXCEEDED));
  EXPECT_EQ(list->AceCount, 1);
  PSID bad = nullptr;
  EXPECT_FALSE(ConvertStringSidToSidW(u"S-1-x", &bad));
  LocalFree(sid);
}

// A key that another account owns and only it may use: the user is shut
// out until it takes ownership (privilege) and rewrites the list.
TEST_F(Security, KeyOfAnotherAccountIsTakenOverByOwnershipAndList)
{
  // Both handles are opened while the key still has its default security; parent is kept to try
  // deleting the locked key by its relative name later.
  HKEY parent = Create(HKEY_CURRENT_USER, u"Software\\Test");
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Test\\Locked");
  DWORD err = 0;
  // Another owner than oneself needs the restore privilege.
  EXPECT_EQ(SetOwnerAndList(key, kOther, kOther, KEY_ALL_ACCESS), ERROR_INVALID_OWNER);
  ASSERT_TRUE(EnablePrivilege(SE_RESTORE_NAME, true, err));
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SetOwnerAndList(key, kOther, kOther, KEY_ALL_ACCESS), ERROR_SUCCESS);
  // Switched off again so that the following opens are judged by the owner and the list alone.
  ASSERT_TRUE(EnablePrivilege(SE_RESTORE_NAME, false, err));
  RegCloseKey(key);

  win::KeySecurity security;
  HKEY peek = nullptr;

  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Test\\Locked", KEY_QUERY_VALUE), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Test\\Locked", WRITE_OWNER), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Locked"), ERROR_ACCESS_DENIED);
  // The caller may use the parent, but the tree can't go while the locked key inside it refuses.
  // The same call succeeds at the end, once the list names the user.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Test"), ERROR_ACCESS_DENIED);

  // Take ownership: the privilege gives WRITE_OWNER.
  ASSERT_TRUE(EnablePrivilege(SE_TAKE_OWNERSHIP_NAME, true, err));
  HKEY owned = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test\\Locked", 0, WRITE_OWNER, &owned), ERROR_SUCCESS);
  PSID me = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(kUser, &me));
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, me, FALSE));
  // Only the owner is applied, so the list must come through unchanged: it still has its one entry
  // for the other account.
  ASSERT_EQ(RegSetKeySecurity(owned, OWNER_SECURITY_INFORMATION, &sd), ERROR_SUCCESS);
  ASSERT_EQ(win::GetKeySecurityInfo(owned, security), ERROR_SUCCESS);
  EXPECT_EQ(security.owner, kUser);
  ASSERT_EQ(security.dacl.size(), 1u);
  EXPECT_EQ(security.dacl[0].first, kOther);
  RegCloseKey(owned);
  ASSERT_TRUE(EnablePrivilege(SE_TAKE_OWNERSHIP_NAME, false, err));

  // Still no values for the user, but as owner it may write the list.
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Test\\Locked", KEY_QUERY_VALUE), ERROR_ACCESS_DENIED);
  HKEY dac = nullptr;
  // An owner is granted WRITE_DAC even when the list gives it nothing; this is the way back into a
  // key whose list shuts everyone else out.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test\\Locked", 0, WRITE_DAC, &dac), ERROR_SUCCESS);
  // The owner itself needs WRITE_OWNER to name an owner again.
  EXPECT_EQ(SetOwnerAndList(dac, kUser, kUser, KEY_ALL_ACCESS), ERROR_ACCESS_DENIED);
  // The same descriptor as in the refused call, but with the list alone selected, which WRITE_DAC
  // covers.
  EXPECT_EQ(SetOwnerAndList(dac, kUser, kUser, KEY_ALL_ACCESS, DACL_SECURITY_INFORMATION), ERROR_SUCCESS);
  RegCloseKey(dac);
  LocalFree(me);

  // The list survives a fresh read of the hive by another handle.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test\\Locked", 0, KEY_READ, &peek), ERROR_SUCCESS);
  ASSERT_EQ(win::GetKeySecurityInfo(peek, security), ERROR_SUCCESS);
  EXPECT_TRUE(security.hasDacl);
  ASSERT_EQ(security.dacl.size(), 1u);
  EXPECT_EQ(security.dacl[0].first, kUser);
  EXPECT_EQ(security.dacl[0].second, static_cast<ACCESS_MASK>(KEY_ALL_ACCESS));
  RegCloseKey(peek);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Test"), ERROR_SUCCESS);
  RegCloseKey(parent);
}

TEST_F(Security, StandardUserMayNotChangeTheMachineOrTheMachinesClasses)
{
  // Both keys are created before the token is swapped, because the standard user could not create
  // the machine one.
  HKEY existing = Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.txt");
  RegCloseKey(existing);
  HKEY mine = Create(HKEY_CURRENT_USER, u"Software\\Classes\\.mine");
  RegCloseKey(mine);
  win::SetProcessToken({kUser, false});

  DWORD err = 0;
  EXPECT_TRUE(EnablePrivilege(SE_TAKE_OWNERSHIP_NAME, true, err));
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));

  const REGSAM change = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS;
  // HKEY_CLASSES_ROOT merges the machine's and the user's classes. The .txt key exists only on the
  // machine side, so write access is judged there, while plain reading is allowed.
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, u".txt", change), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, u".txt", KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software", KEY_ALL_ACCESS), ERROR_ACCESS_DENIED);

  HKEY h = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".sor", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_ACCESS_DENIED);
  // Asking only for KEY_READ doesn't help: creating the key is itself a change to its parent.
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr),
            ERROR_ACCESS_DENIED);
  // A read handle does not let the value through either.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".txt", 0, KEY_READ, &h), ERROR_SUCCESS);
  // Two UTF-16 units, the letter x and the terminating NUL, which REG_SZ data counts in its size.
  const BYTE data[] = {'x', 0, 0, 0};
  EXPECT_EQ(RegSetValueExW(h, nullptr, 0, REG_SZ, data, sizeof data), ERROR_ACCESS_DENIED);
  RegCloseKey(h);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.txt"), ERROR_ACCESS_DENIED);
  // The refused delete must have left the key in place.
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.txt", KEY_READ), ERROR_SUCCESS);

  // The user's own keys and the per-user classes stay writable.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Mine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(h, nullptr, 0, REG_SZ, data, sizeof data), ERROR_SUCCESS);
  RegCloseKey(h);
  // The very mask refused for .txt is granted here, since this class lives in the user's own part
  // of the merged view.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".mine", 0, change, &h), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(h, nullptr, 0, REG_SZ, data, sizeof data), ERROR_SUCCESS);
  RegCloseKey(h);
}

TEST(SystemFacts, ProductTypeAndSystemWidth)
{
  win::OsVersion server;
  server.major = 6;
  server.minor = 1;
  server.build = 7601;
  win::SetOsVersion(server);
  win::SetOsProductType(VER_NT_SERVER);
  OSVERSIONINFOEXW v{};
  // The size tells GetVersionExW that the longer structure was passed; wProductType exists only in
  // that one.
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));
  EXPECT_EQ(v.wProductType, VER_NT_SERVER);
  // Clearing the version also drops the product type set separately, so the next query reports a
  // workstation.
  win::ClearOsVersion();
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));
  EXPECT_EQ(v.wProductType, VER_NT_WORKSTATION);

  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  win::SetSystem64Bit(false);
  GetNativeSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  // The width is process-wide, so it goes back to the 64-bit value checked first, for the tests
  // that follow.
  win::SetSystem64Bit(true);
}

TEST(SystemFacts, PreferredUiLanguagesAsIdentifiers)
{
  win::SetUiLanguages(0x0409, {0x0409, 0x0419});
  EXPECT_EQ(GetSystemDefaultUILanguage(), 0x0409);
  ULONG count = 0;
  ULONG size = 0;
  ASSERT_TRUE(GetSystemPreferredUILanguages(MUI_LANGUAGE_ID | MUI_MACHINE_LANGUAGE_SETTINGS, &count, nullptr, &size));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(size, 11u);  // two times four digits and a NUL, and the final NUL
  std::vector<WCHAR> small(4);
  // A separate size variable, so the failing call can't disturb the 11 that the real read below
  // relies on.
  ULONG smallSize = 4;
  EXPECT_FALSE(GetSystemPreferredUILanguages(MUI_LANGUAGE_ID, &count, small.data(), &smallSize));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<WCHAR> buffer(size);
  ASSERT_TRUE(GetSystemPreferredUILanguages(MUI_LANGUAGE_ID, &count, buffer.data(), &size));
  // The length is given because the text has NULs inside and would otherwise end after 0409. The
  // literal is split so that the escape \0 can't swallow the digits 04 of the next identifier as
  // one octal character.
  EXPECT_EQ(std::u16string(buffer.data(), buffer.size()), std::u16string(u"0409\0"
                                                                         u"0419\0\0",
                                                                         11));
  win::ClearUiLanguages();
  EXPECT_EQ(GetSystemDefaultUILanguage(), 0x0409);
}

TEST(SystemFacts, MessageTextsOfTheCodesTheConfiguratorMeets)
{
  struct Case {
    DWORD code;
    const char16_t* text;
  };
  // Two plain system codes and two HRESULTs. 0x80070005 wraps system error 5 and yields its text;
  // 0x80040154 has a text of its own, without a full stop.
  const Case cases[] = {
      {126, u"The specified module could not be found.\r\n"},
      {127, u"The specified procedure could not be found.\r\n"},
      {0x80070005u, u"Access is denied.\r\n"},
      {0x80040154u, u"Class not registered\r\n"},
  };
  for (const Case& c : cases) {
    WCHAR buffer[256];
    // The result counts characters without the NUL, so it bounds the string compared below.
    // Ignoring inserts matters because no arguments are passed to fill them.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code,
                             LANG_USER_DEFAULT, buffer, 256, nullptr);
    EXPECT_EQ(std::u16string(buffer, n), c.text) << c.code;
  }
  WCHAR buffer[8];
  // An unknown code gives a length of 0, and the reason is in the last error.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x12345678u, 0, buffer, 8, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}

}  // namespace
