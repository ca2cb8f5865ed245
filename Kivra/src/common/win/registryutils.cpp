/*
 * Wraps the registry calls in helpers that open a key, act on it and close it again through
 * KeyHandle, turning most failures into a RegistryException. Creating and deleting keys starts
 * with a probe by testKey, so creating a key that exists does nothing. createBranch is built on
 * createKey, while ensureStringValue and copyValue combine valueExists with the value readers and
 * writers. Each of those steps opens the key anew, so a sequence is not atomic towards other
 * programs that write to the registry.
 */
#include "common/win/registryutils.h"

#include <cstdio>

#include "common/util/KivraAssert.h"

namespace Quendor::Windows {
namespace {

constexpr const char* kSource = "registryutils";
constexpr const char* kCheckFailed = "Error occurred while accessing registry: could not check if a key exists";
constexpr const char* kCreateFailed = "Error occurred while accessing registry: could not create a key";
constexpr const char* kOpenFailed = "Error occurred while accessing registry: could not open a key";
constexpr const char* kDeleteKeyFailed = "Error occurred while accessing registry: could not delete a key";
constexpr const char* kQueryFailed = "Error occurred while accessing registry: could not query a value";
constexpr const char* kSetFailed = "Error occurred while accessing registry: could not set a value";
constexpr const char* kDeleteValueFailed = "Error occurred while accessing registry: could not delete a value";
constexpr const char* kValueMissing = "Value does not exist";

struct RootName {
  HKEY root;
  const char16_t* name;
};

const RootName kRootNames[] = {
    {HKEY_CLASSES_ROOT, u"HKCR"},
    {HKEY_CURRENT_CONFIG, u"HKCC"},
    {HKEY_CURRENT_USER, u"HKCU"},
    {HKEY_CURRENT_USER_LOCAL_SETTINGS, u"HKCULS"},
    {HKEY_DYN_DATA, u"HKDD"},
    {HKEY_PERFORMANCE_DATA, u"HKPD"},
    {HKEY_PERFORMANCE_NLSTEXT, u"HKPNT"},
    {HKEY_USERS, u"HKU"},
    {HKEY_LOCAL_MACHINE, u"HKLM"},
};

// Closes the key on every path out of a helper.
class KeyHandle {
public:
  KeyHandle() = default;
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  ~KeyHandle()
  {
    if (m_Key != nullptr)
      RegCloseKey(m_Key);
  }
  // Gives the open call the raw slot. Use a KeyHandle for one open only: a second would overwrite
  // the first key without closing it.
  PHKEY out() { return &m_Key; }
  HKEY get() const { return m_Key; }

private:
  HKEY m_Key = nullptr;
};

// An empty side adds no separator. "A" with "B" and "A\" with "\B" both give "A\B".
std::u16string joinPath(const std::u16string& first, const std::u16string& second)
{
  if (first.empty() || second.empty())
    return first + second;
  if (first.back() == u'\\')
    return first + (second.front() == u'\\' ? second.substr(1) : second);
  return first + u'\\' + second;
}

// Text for error messages, not a path to open: value "Y" of key "Software\X" under the current
// user reads "HKCU\Software\X:Y".
std::u16string valueName(HKEY root, const std::u16string& key, const std::u16string& name)
{
  return fullKeyName(root, key) + u":" + name;
}

LSTATUS openKey(HKEY root, const std::u16string& key, REGSAM access, KeyHandle& handle)
{
  return RegOpenKeyExW(root, key.c_str(), 0, access, handle.out());
}

LSTATUS createUnder(HKEY parent, const std::u16string& key)
{
  KeyHandle created;
  // Opens the key if it already exists, so another program creating it after the caller's probe
  // does no harm. The handle is closed on return; only the key itself is wanted.
  return RegCreateKeyExW(parent, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS, nullptr,
                         created.out(), nullptr);
}

// ERROR_SUCCESS when the key exists, else the open's error.
LSTATUS testKey(HKEY root, const std::u16string& key)
{
  KeyHandle handle;
  // A key counts as existing only if it opens with these rights. One that denies them returns its
  // error, which keyExists turns into false and createKey into an exception.
  return openKey(root, key, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, handle);
}

LSTATUS deleteUnder(HKEY parent, const std::u16string& key, bool recursive)
{
  // RegDeleteKeyW refuses a key that still has subkeys; SHDeleteKeyW removes the whole tree.
  return recursive ? SHDeleteKeyW(parent, key.c_str()) : RegDeleteKeyW(parent, key.c_str());
}

}  // namespace

std::u16string rootKeyName(HKEY root)
{
  for (const auto& row : kRootNames)
    if (row.root == root)
      return row.name;
  char text[32];
  // Takes 20 characters and the terminator, so 32 are enough. The text is plain ASCII and can be
  // widened character by character below.
  std::snprintf(text, sizeof text, "<0x%016llX>", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(root)));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string fullKeyName(HKEY root, const std::u16string& key) { return joinPath(rootKeyName(root), key); }

bool keyExists(HKEY root, const std::u16string& key) { return testKey(root, key) == ERROR_SUCCESS; }

void createKey(HKEY root, const std::u16string& key)
{
  if (!KIVRA_ASSERT(!key.empty(), kSource))
    return;
  const LSTATUS test = testKey(root, key);
  if (test == ERROR_SUCCESS)
    return;
  // Only "not found" allows creation. After another error, such as denied access, the key may well
  // exist.
  if (test != ERROR_FILE_NOT_FOUND)
    throw RegistryException(kCheckFailed, fullKeyName(root, key), test);
  const LSTATUS created = createUnder(root, key);
  if (created != ERROR_SUCCESS)
    throw RegistryException(kCreateFailed, fullKeyName(root, key), created);
}

void createKey(HKEY root, const std::u16string& parentKey, const std::u16string& key)
{
  if (!KIVRA_ASSERT((!parentKey.empty()) && (!key.empty()), kSource))
    return;
  const std::u16string full = joinPath(parentKey, key);
  const LSTATUS test = testKey(root, full);
  if (test == ERROR_SUCCESS)
    return;
  if (test != ERROR_FILE_NOT_FOUND)
    throw RegistryException(kCheckFailed, fullKeyName(root, full), test);
  KeyHandle parent;
  // The parent must already exist: a missing one throws here instead of being created along the
  // way.
  const LSTATUS opened = openKey(root, parentKey, KEY_CREATE_SUB_KEY, parent);
  if (opened != ERROR_SUCCESS)
    throw RegistryException(kOpenFailed, fullKeyName(root, parentKey), opened);
  const LSTATUS created = createUnder(parent.get(), key);
  if (created != ERROR_SUCCESS)
    throw RegistryException(kCreateFailed, fullKeyName(root, full), created);
}

void createBranch(HKEY root, std::u16string branch)
{
  if (!KIVRA_ASSERT(!branch.empty(), kSource))
    return;
  // The loop relies on this last backslash. Without it find would return npos, cut + 1 would wrap
  // to 0, erase would remove nothing and the loop would never end.
  if (branch.back() != u'\\')
    branch.push_back(u'\\');
  // A lone backslash becomes empty here, and the loop then creates nothing.
  if (branch.front() == u'\\')
    branch.erase(0, 1);
  std::u16string created;
  // For "A\B" the first pass creates "A" under the root, and the second creates "B" under "A\".
  // Each level exists before the next one needs it as its parent.
  while (!branch.empty()) {
    const size_t cut = branch.find(u'\\');
    const std::u16string name = branch.substr(0, cut);
    branch.erase(0, cut + 1);
    if (created.empty())
      createKey(root, name);
    else
      createKey(root, created, name);
    created += name + u'\\';
  }
}

void deleteKey(HKEY root, const std::u16string& key, bool recursive)
{
  if (!KIVRA_ASSERT(!key.empty(), kSource))
    return;
  if (testKey(root, key) != ERROR_SUCCESS)
    return;
  // Splits at the last backslash: "A\B\C" gives the parent "A\B" and the child "C". A key without
  // one is deleted directly under the root.
  const size_t slash = key.rfind(u'\\');
  if (slash == std::u16string::npos) {
    const LSTATUS deleted = deleteUnder(root, key, recursive);
    if (deleted != ERROR_SUCCESS)
      throw RegistryException(kDeleteKeyFailed, fullKeyName(root, key), deleted);
    return;
  }
  const std::u16string parentKey = key.substr(0, slash);
  const std::u16string child = key.substr(slash + 1);
  KeyHandle parent;
  const LSTATUS opened = openKey(root, parentKey, DELETE, parent);
  if (opened != ERROR_SUCCESS)
    throw RegistryException(kOpenFailed, fullKeyName(root, parentKey), opened);
  const LSTATUS deleted = deleteUnder(parent.get(), child, recursive);
  if (deleted != ERROR_SUCCESS)
    throw RegistryException(kDeleteKeyFailed, fullKeyName(root, key), deleted);
}

bool valueExists(HKEY root, const std::u16string& key, const std::u16string& name, DWORD* type)
{
  KeyHandle handle;
  // A missing key is an exception, not a false result; false is kept for a value that cannot be
  // queried in a key that opened.
  if (openKey(root, key, KEY_QUERY_VALUE, handle) != ERROR_SUCCESS)
    throw RegistryException(kOpenFailed, fullKeyName(root, key));
  DWORD stored = 0;
  // With no data buffer the call reports only the type. On failure the caller's type stays
  // untouched.
  if (RegQueryValueExW(handle.get(), name.c_str(), nullptr, &stored, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  if (type != nullptr)
    *type = stored;
  return true;
}

std::vector<uint8_t> getValue(HKEY root, const std::u16string& key, const std::u16string& name, DWORD& type)
{
  KeyHandle handle;
  const LSTATUS opened = openKey(root, key, KEY_QUERY_VALUE, handle);
  if (opened != ERROR_SUCCESS)
    throw RegistryException(kOpenFailed, fullKeyName(root, key), opened);
  DWORD stored = 0;
  DWORD size = 0;
  // The first query has no buffer and fetches the type and the size in bytes for the allocation
  // below.
  const LSTATUS queried = RegQueryValueExW(handle.get(), name.c_str(), nullptr, &stored, nullptr, &size);
  if (queried != ERROR_SUCCESS)
    throw RegistryException(kQueryFailed, valueName(root, key, name), queried);
  // On entry type is a demand: 0 accepts whatever is stored, anything else must match. A mismatch
  // is not a system error and so carries code 0. On success type holds the stored type.
  if (type != 0 && type != stored)
    throw RegistryException(kQueryFailed, valueName(root, key, name), 0);
  type = stored;
  if (size == 0)
    return {};
  std::vector<uint8_t> data(size);
  const LSTATUS read = RegQueryValueExW(handle.get(), name.c_str(), nullptr, nullptr, data.data(), &size);
  if (read != ERROR_SUCCESS)
    throw RegistryException(kQueryFailed, valueName(root, key, name), read);
  // The value may have shrunk between the two queries, so the vector is cut to the bytes really
  // read. If it grew, the second query fails and throws.
  data.resize(size);
  return data;
}

std::vector<uint8_t> getBinaryValue(HKEY root, const std::u16string& key, const std::u16string& name)
{
  // Demands REG_BINARY, so a value of another type throws instead of returning its bytes.
  DWORD type = REG_BINARY;
  return getValue(root, key, name, type);
}

void setValue(HKEY root, const std::u16string& key, const std::u16string& name, DWORD type, const void* data,
              DWORD size)
{
  KeyHandle handle;
  // Opens without creating, so the key must exist before a value is set.
  const LSTATUS opened = openKey(root, key, KEY_SET_VALUE, handle);
  if (opened != ERROR_SUCCESS)
    throw RegistryException(kOpenFailed, fullKeyName(root, key), opened);
  const LSTATUS set = RegSetValueExW(handle.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  if (set != ERROR_SUCCESS)
    throw RegistryException(kSetFailed, valueName(root, key, name), set);
}

void setStringValue(HKEY root, const std::u16string& key, const std::u16string& name, const std::u16string& text,
                    int32_t kind)
{
  DWORD type = REG_SZ;
  // Detect goes by a single percent sign: "%TEMP%\x" is stored as expandable, "C:\x" as a plain
  // string.
  if (kind == Expandable || (kind == Detect && text.find(u'%') != std::u16string::npos))
    type = REG_EXPAND_SZ;
  // The size is in bytes and includes the terminator: "ab" is stored as (2 + 1) * 2 = 6 bytes.
  setValue(root, key, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

void ensureStringValue(HKEY root, const std::u16string& key, const std::u16string& name, const std::u16string& text)
{
  DWORD type = 0;
  // An existing REG_SZ value is kept whatever its text; a missing value or one of another type is
  // written anew.
  if (valueExists(root, key, name, &type) && type == REG_SZ)
    return;
  setStringValue(root, key, name, text, Plain);
}

void deleteValue(HKEY root, const std::u16string& key, const std::u16string& name)
{
  KeyHandle handle;
  const LSTATUS opened = openKey(root, key, KEY_QUERY_VALUE | KEY_SET_VALUE, handle);
  // A missing key means the value is gone already, which counts as success; a missing value is
  // accepted the same way below.
  if (opened == ERROR_FILE_NOT_FOUND)
    return;
  if (opened != ERROR_SUCCESS)
    throw RegistryException(kOpenFailed, fullKeyName(root, key), opened);
  const LSTATUS deleted = RegDeleteValueW(handle.get(), name.c_str());
  if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
    throw RegistryException(kDeleteValueFailed, valueName(root, key, name), deleted);
}

void copyValue(HKEY root, const std::u16string& key, const std::u16string& fromName, const std::u16string& toName)
{
  // Checked first so that a missing source gets its own message instead of the general query
  // failure.
  if (!valueExists(root, key, fromName))
    throw RegistryException(kValueMissing, valueName(root, key, fromName));
  // Zero lets getValue accept any type and return it, so the copy keeps the type of the source.
  DWORD type = 0;
  const std::vector<uint8_t> data = getValue(root, key, fromName, type);
  setValue(root, key, toName, type, data.data(), static_cast<DWORD>(data.size()));
}

}  // namespace Quendor::Windows
