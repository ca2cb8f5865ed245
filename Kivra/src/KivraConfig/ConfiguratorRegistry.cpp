/*
 * Reads registry text and subkey names, and changes a key's owner and access list so that the
 * current user can alter it. The security part builds up to grantAccess, which takes ownership
 * first and then installs a new list. Each step fetches the process token and opens the key
 * afresh, so nothing is carried from one key to the next. Key and token handles are closed by
 * their holders' destructors, also when a RegistryException leaves the function.
 */
#include "ConfiguratorRegistry.h"

#include <cstring>
#include <memory>

#include "common/win/registryutils.h"

namespace KivraConfig {
namespace {

using Quendor::Windows::fullKeyName;
using Quendor::Windows::RegistryException;

constexpr const char* kWrongType = "Error occurred while accessing registry: wrong value type";
// Thrown by listSubkeys without a system code; kOpenKeyFailed is the one from setKeySecurity,
// which passes the code on.
constexpr const char* kOpenFailed = "Error occurred while accessing registry: could not open a key";
constexpr const char* kInfoFailed = "Error occurred while accessing registry: could not query a key info";
constexpr const char* kEnumFailed = "Error occurred while accessing registry: could not enumerate a key";
constexpr const char* kOpenKeyFailed = "Error occurred while accessing registry: could not open key";
constexpr const char* kSecurityFailed = "Error occurred while accessing registry: could not set key security";
constexpr const char* kSidFailed = "Error occurred while accessing registry: could not get user SID";
constexpr const char* kPrivilegeFailed = "Error occurred while accessing registry: could not set token privilege";
constexpr const char* kOwnerFailed =
    "Error occurred while accessing registry: could not initialize security descriptor owner";
constexpr const char* kAclFailed = "Error occurred while accessing registry: could not initialize ACL";
constexpr const char* kAceFailed = "Error occurred while accessing registry: could not add ACE to ACL";
constexpr const char* kDescriptorFailed = "Error occurred while accessing registry: could not set security descriptor";

// Closes the key at the end of the scope. The member is public so that the opening call can write
// to it; write it only once, since an overwritten handle would never be closed.
class Key {
public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key()
  {
    if (h)
      RegCloseKey(h);
  }
  HKEY h = nullptr;
};

// The same for kernel handles such as tokens, which need CloseHandle and not RegCloseKey.
class Handle {
public:
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle()
  {
    if (h)
      CloseHandle(h);
  }
  HANDLE h = nullptr;
};

// The process token with its user's identifier.
struct UserToken {
  Handle token;
  std::vector<BYTE> user;  // TOKEN_USER and the identifier behind it
  // Points into the user buffer, so it holds only while this struct lives and the vector is not
  // resized.
  PSID sid() { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }
};

void openUserToken(HKEY root, const std::u16string& key, UserToken& out)
{
  DWORD needed = 0;
  // TOKEN_QUERY is for reading the user below, TOKEN_ADJUST_PRIVILEGES for the later use of the
  // same token by OwnershipPrivileges.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &out.token.h))
    throw RegistryException(kSidFailed, fullKeyName(root, key), static_cast<int32_t>(GetLastError()));
  // Called without a buffer, this is expected to fail and only reports the size needed; a size
  // still at zero is treated as an error below.
  GetTokenInformation(out.token.h, TokenUser, nullptr, 0, &needed);
  out.user.resize(needed);
  if (needed == 0 || !GetTokenInformation(out.token.h, TokenUser, out.user.data(), needed, &needed))
    throw RegistryException(kSidFailed, fullKeyName(root, key), static_cast<int32_t>(GetLastError()));
}

// Enables or disables one privilege; true when it worked.
bool setPrivilege(HANDLE token, const char16_t* name, bool enable)
{
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  if (!LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid))
    return false;
  tp.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  if (!AdjustTokenPrivileges(token, FALSE, &tp, sizeof tp, nullptr, nullptr))
    return false;
  // AdjustTokenPrivileges reports success even when the token does not hold the privilege; only
  // the last error tells. The caller reads that same last error, so nothing may come between.
  return GetLastError() != ERROR_NOT_ALL_ASSIGNED;
}

// Both privileges enabled while it lives, disabled again after (failures of
// that ignored).
class OwnershipPrivileges {
public:
  OwnershipPrivileges(HANDLE token, HKEY root, const std::u16string& key) : token_(token)
  {
    if (!setPrivilege(token, SE_TAKE_OWNERSHIP_NAME, true) || !setPrivilege(token, SE_RESTORE_NAME, true)) {
      // Saved first, because the calls in release change the last error. release is called by hand
      // since a constructor that throws gets no destructor call, and the first privilege may
      // already be enabled.
      const DWORD error = GetLastError();
      release();
      throw RegistryException(kPrivilegeFailed, fullKeyName(root, key), static_cast<int32_t>(error));
    }
  }
  ~OwnershipPrivileges() { release(); }
  OwnershipPrivileges(const OwnershipPrivileges&) = delete;
  OwnershipPrivileges& operator=(const OwnershipPrivileges&) = delete;

private:
  void release()
  {
    setPrivilege(token_, SE_TAKE_OWNERSHIP_NAME, false);
    setPrivilege(token_, SE_RESTORE_NAME, false);
  }
  HANDLE token_;
};

// The descriptor stores the owner as a pointer, not a copy, so the token buffer must outlive every
// use of it.
void ownedDescriptor(SECURITY_DESCRIPTOR& sd, PSID owner, HKEY root, const std::u16string& key)
{
  if (!InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&sd, owner, FALSE))
    throw RegistryException(kOwnerFailed, fullKeyName(root, key), static_cast<int32_t>(GetLastError()));
}

// An empty key stands for the root itself: "" and "A" give "A", while "A" and "B" give "A\B".
std::u16string childPath(const std::u16string& key, const std::u16string& name)
{
  return key.empty() ? name : key + u"\\" + name;
}

}  // namespace

std::u16string readText(HKEY root, const std::u16string& key, const std::u16string& name)
{
  DWORD type = 0;
  std::vector<uint8_t> data = Quendor::Windows::getValue(root, key, name, type);
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    throw RegistryException(kWrongType, fullKeyName(root, key) + u":" + name);
  // Stored text need not end in a NUL. Two zero bytes make sure one is found: 4 bytes without a
  // terminator become 6, so 3 units, and the cut falls after the second. An empty value becomes
  // one NUL and gives the empty text.
  data.push_back(0);
  data.push_back(0);
  std::u16string text(data.size() / 2, u'\0');
  std::memcpy(text.data(), data.data(), text.size() * 2);
  return text.substr(0, text.find(u'\0'));
}

// The caller cannot tell an empty value from one of the wrong type.
std::u16string readTextOrEmpty(HKEY root, const std::u16string& key, const std::u16string& name)
{
  try {
    return readText(root, key, name);
  } catch (const RegistryException&) {
    return {};
  }
}

std::vector<std::u16string> listSubkeys(HKEY root, const std::u16string& key)
{
  Key k;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &k.h) != ERROR_SUCCESS)
    throw RegistryException(kOpenFailed, fullKeyName(root, key));
  DWORD count = 0;
  DWORD longest = 0;
  if (RegQueryInfoKeyW(k.h, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS)
    throw RegistryException(kInfoFailed, fullKeyName(root, key));
  // The reported length leaves out the terminator, hence the extra unit in the buffer: a longest
  // name of 12 needs 13. With no length reported, 255, the registry's limit for a key name, is
  // used.
  if (longest == 0)
    longest = 255;
  std::vector<std::u16string> names;
  std::vector<WCHAR> buffer(longest + 1);
  for (DWORD i = 0;; ++i) {
    // Must be set again on each turn: it goes in as the buffer's capacity and comes back as the
    // name's length without the NUL.
    DWORD size = static_cast<DWORD>(buffer.size());
    const LSTATUS r = RegEnumKeyExW(k.h, i, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS)
      break;
    if (r != ERROR_SUCCESS)
      throw RegistryException(kEnumFailed, fullKeyName(root, key));
    names.emplace_back(buffer.data(), size);
  }
  return names;
}

// The access asked for must match the part being written: WRITE_OWNER for the owner, WRITE_DAC for
// the access list.
void setKeySecurity(HKEY root, const std::u16string& key, REGSAM access, SECURITY_INFORMATION information,
                    PSECURITY_DESCRIPTOR descriptor)
{
  Key k;
  const LSTATUS opened = RegOpenKeyExW(root, key.c_str(), 0, access, &k.h);
  if (opened != ERROR_SUCCESS)
    throw RegistryException(kOpenKeyFailed, fullKeyName(root, key), opened);
  const LSTATUS set = RegSetKeySecurity(k.h, information, descriptor);
  if (set != ERROR_SUCCESS)
    throw RegistryException(kSecurityFailed, fullKeyName(root, key), set);
}

void takeOwnership(HKEY root, const std::u16string& key)
{
  // Declared before the privileges, so it is destroyed after them: they are disabled through the
  // token while it is still open.
  UserToken token;
  openUserToken(root, key, token);
  OwnershipPrivileges privileges(token.token.h, root, key);
  SECURITY_DESCRIPTOR sd;
  ownedDescriptor(sd, token.sid(), root, key);
  setKeySecurity(root, key, WRITE_OWNER, OWNER_SECURITY_INFORMATION, &sd);
}

void grantAccess(HKEY root, const std::u16string& key, ACCESS_MASK mask, bool recursive)
{
  // The names are collected in full before any subkey is changed. The listing opens the key before
  // its ownership is taken, so the user must already be allowed to enumerate it.
  if (recursive) {
    for (const std::u16string& name : listSubkeys(root, key))
      grantAccess(root, childPath(key, name), mask, true);
  }
  // Comes first because a key's owner may rewrite its access list even when the present list
  // denies it.
  takeOwnership(root, key);
  UserToken token;
  openUserToken(root, key, token);
  // 16 is the 8-byte list header plus the 8 bytes of an allow entry that precede its identifier. A
  // 28-byte identifier gives 44.
  const DWORD size = GetLengthSid(token.sid()) + 16;
  std::vector<BYTE> list(size);
  auto* acl = reinterpret_cast<PACL>(list.data());
  if (!InitializeAcl(acl, size, ACL_REVISION))
    throw RegistryException(kAclFailed, fullKeyName(root, key), static_cast<int32_t>(GetLastError()));
  // The entry carries no inheritance flags, so subkeys gain nothing from it; that is why the
  // recursive case visits each one.
  if (!AddAccessAllowedAce(acl, ACL_REVISION, mask, token.sid()))
    throw RegistryException(kAceFailed, fullKeyName(root, key), static_cast<int32_t>(GetLastError()));
  SECURITY_DESCRIPTOR sd;
  ownedDescriptor(sd, token.sid(), root, key);
  // Only the pointer to the list is stored, so the buffer must live until setKeySecurity has
  // returned.
  if (!SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE))
    throw RegistryException(kDescriptorFailed, fullKeyName(root, key), static_cast<int32_t>(GetLastError()));
  setKeySecurity(root, key, WRITE_DAC, DACL_SECURITY_INFORMATION, &sd);
}

}  // namespace KivraConfig
