/*
 * Keeps the registered schemas as numbered subkeys of one machine-wide key and looks up property
 * types in their files. Registering, unregistering and lookup each list the records afresh through
 * Records, so changes by other processes are seen. Only parsed files are cached, in g_files, by
 * path and write time. g_lock guards that cache and makes listing and changing the records one
 * step among this process's threads.
 */
#include "SchemaRegistry.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "standin/path.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/registry.h"

namespace win::propsys {
namespace {

constexpr const char16_t* kSchemaKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertySchema";

// Owns one registry handle and closes it on every way out of a scope. Copying is barred because
// two owners would close the same handle twice.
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

// A registered schema as the property system keeps it: the file's name in
// "URI" and its full path as the key's default value.
struct Record {
  std::u16string subkey;
  // Holds the full path, not the bare file name that the registry value "URI" now has.
  std::u16string uri;
};

std::u16string TextValue(HKEY key, const char16_t* name)
{
  WCHAR text[1024] = {};
  // The last character is kept out of the offered size, so the zero fill ends the text even if it
  // was stored without a NUL. A value that does not fit the 1023 characters left fails the query
  // and reads as empty.
  DWORD size = sizeof text - sizeof(WCHAR);
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::u16string();
  return std::u16string(text);
}

std::u16string FileNameOf(const std::u16string& path)
{
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::vector<Record> Records()
{
  std::vector<Record> records;
  Key root;
  // Before the first registration the key may not exist, which simply means no records.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSchemaKey, 0, KEY_READ, &root.h) != ERROR_SUCCESS)
    return records;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // The call overwrites n with the name's length, so the full size must be set again for each
    // subkey.
    DWORD n = 256;
    if (RegEnumKeyExW(root.h, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    Key sub;
    if (RegOpenKeyExW(root.h, name, 0, KEY_READ, &sub.h) != ERROR_SUCCESS)
      continue;
    // Records of older stand-ins held the full path in "URI" alone.
    std::u16string path = TextValue(sub.h, nullptr);
    if (path.empty())
      path = TextValue(sub.h, u"URI");
    if (!path.empty())
      records.push_back({std::u16string(name, n), path});
  }
  return records;
}

struct CachedFile {
  std::filesystem::file_time_type written;
  PropertyDescriptions descriptions;
};

std::mutex g_lock;
std::map<std::u16string, CachedFile> g_files;

// Call with g_lock held, and use the pointer only while holding it: a later call may replace or
// erase the entry. Gives nullptr when the file is missing or does not parse.
const PropertyDescriptions* Descriptions(const std::u16string& uri)
{
  const std::filesystem::path host = ToHostPath(uri);
  std::error_code ec;
  // Taken before the file is read. If the file is written meanwhile, the cached time is the older
  // one and the next lookup reads it again.
  const auto written = std::filesystem::last_write_time(host, ec);
  if (ec)
    return nullptr;
  auto it = g_files.find(uri);
  if (it != g_files.end() && it->second.written == written)
    return &it->second.descriptions;
  try {
    CachedFile file{written, ReadPropertySchema(host)};
    return &(g_files[uri] = std::move(file)).descriptions;
  } catch (const std::exception&) {
    // A file that fails is not cached, so each lookup that reaches it tries to parse it again.
    g_files.erase(uri);
    return nullptr;
  }
}

}  // namespace

std::u16string SchemaRecordPath(const char16_t* path) { return FullWindowsPath(path); }

HRESULT RegisterSchema(const std::u16string& path)
{
  const std::filesystem::path host = ToHostPath(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(host, ec))
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  try {
    // Parsed only to see that it is a schema, and before the lock is taken, so that a slow file
    // does not hold up lookups.
    ReadPropertySchema(host);
  } catch (const std::exception&) {
    return E_FAIL;
  }
  // Held from the listing to the last write, so that two threads cannot choose the same number.
  std::lock_guard guard(g_lock);
  unsigned next = 0;
  for (const Record& r : Records()) {
    if (EqualNoCase(r.uri, path))
      return S_OK;
    unsigned number = 0;
    // The new number is one above the highest found: with 0000 and 0007 it is 0008, and the gap is
    // not filled. Names that do not begin with a number are passed over.
    if (std::sscanf(Utf16ToUtf8(r.subkey).c_str(), "%u", &number) == 1 && number >= next)
      next = number + 1;
  }
  char name[16];
  std::snprintf(name, sizeof name, "%04u", next);
  const std::u16string subkey = std::u16string(kSchemaKey) + u"\\" + Utf8ToUtf16(name);
  Key key;
  LSTATUS status =
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key.h, nullptr);
  const std::u16string fileName = FileNameOf(path);
  if (status == ERROR_SUCCESS)
    status = RegSetValueExW(key.h, u"URI", 0, REG_SZ, reinterpret_cast<const BYTE*>(fileName.c_str()),
                            static_cast<DWORD>((fileName.size() + 1) * sizeof(char16_t)));
  if (status == ERROR_SUCCESS)
    status = RegSetValueExW(key.h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                            static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT UnregisterSchema(const std::u16string& path)
{
  std::lock_guard guard(g_lock);
  // Records returns a finished list, so deleting does not disturb the enumeration. The loop goes
  // on after a match to remove duplicates too, and a subkey that has vanished meanwhile counts as
  // removed.
  for (const Record& r : Records()) {
    if (!EqualNoCase(r.uri, path))
      continue;
    const std::u16string subkey = std::u16string(kSchemaKey) + u"\\" + r.subkey;
    const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, subkey.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
      return HRESULT_FROM_WIN32(status);
  }
  return S_OK;
}

std::optional<VARTYPE> RegisteredType(const PROPERTYKEY& key)
{
  std::lock_guard guard(g_lock);
  // The first record in registry order that describes the key decides. A record whose file cannot
  // be used is skipped and does not fail the lookup.
  for (const Record& r : Records()) {
    const PropertyDescriptions* d = Descriptions(r.uri);
    if (!d)
      continue;
    auto it = d->find(key);
    if (it != d->end())
      return it->second.type;
  }
  return std::nullopt;
}

}  // namespace win::propsys
