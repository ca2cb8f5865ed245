/*
 * Resolves handler classes from the registry and returns each with the full key path where it was
 * found. Values pass through defaultText and classId, so a missing key, a value of another type
 * and a malformed class all count as not found and the search goes on. The searches by file type
 * walk the keys in the order fileTypeKeys gives, which decides the handler that wins.
 */
#include "HandlerLookup.h"

#include "win/objbase.h"
#include "win/registry.h"

namespace {

std::optional<std::u16string> defaultText(HKEY root, const std::u16string& key, const char16_t* name = u"")
{
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return std::nullopt;
  WCHAR text[512] = {};
  // One unit of the zeroed buffer is held back, 1022 of 1024 bytes being offered, so the text ends
  // in a null even if the stored value has none. A longer value fails the query and counts as
  // absent.
  DWORD size = sizeof text - sizeof(WCHAR);
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(h);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::nullopt;
  return std::u16string(text);
}

// The brace is required because CLSIDFromString can also take a ProgID, and a plain name must not
// be resolved to a class here.
std::optional<CLSID> classId(const std::optional<std::u16string>& text)
{
  CLSID clsid;
  if (!text || text->empty() || (*text)[0] != u'{' || FAILED(CLSIDFromString(text->c_str(), &clsid)))
    return std::nullopt;
  return clsid;
}

}  // namespace

// With the user's choice A and the ProgID B the result is A, B, extension; if both are A, it is
// listed once. The extension is added in any case, so the list is never empty.
std::vector<std::u16string> fileTypeKeys(const std::u16string& extension)
{
  std::vector<std::u16string> keys;
  const auto choice = defaultText(
      HKEY_CURRENT_USER,
      u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + extension + u"\\UserChoice", u"Progid");
  const auto progId = defaultText(HKEY_CLASSES_ROOT, extension);
  if (choice && !choice->empty())
    keys.push_back(*choice);
  if (progId && !progId->empty() && (!choice || *choice != *progId))
    keys.push_back(*progId);
  keys.push_back(extension);
  return keys;
}

std::optional<FoundHandler> findShellExHandler(const std::u16string& extension, const std::u16string& handler)
{
  for (const std::u16string& key : fileTypeKeys(extension)) {
    const std::u16string path = key + u"\\ShellEx\\" + handler;
    if (auto clsid = classId(defaultText(HKEY_CLASSES_ROOT, path)))
      return FoundHandler{*clsid, u"HKEY_CLASSES_ROOT\\" + path};
  }
  return std::nullopt;
}

std::optional<FoundHandler> findPropertyHandler(const std::u16string& extension)
{
  const std::u16string path =
      u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\" + extension;
  if (auto clsid = classId(defaultText(HKEY_LOCAL_MACHINE, path)))
    return FoundHandler{*clsid, u"HKEY_LOCAL_MACHINE\\" + path};
  return std::nullopt;
}

std::vector<FoundHandler> findColumnHandlers()
{
  std::vector<FoundHandler> found;
  const std::u16string path = u"Folder\\Shellex\\ColumnHandlers";
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return found;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // The call replaces n with the name's length, so the full capacity has to be set again for
    // each key.
    DWORD n = 256;
    if (RegEnumKeyExW(h, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    if (auto clsid = classId(std::u16string(name, n)))
      found.push_back({*clsid, u"HKEY_CLASSES_ROOT\\" + path + u"\\" + std::u16string(name, n)});
  }
  RegCloseKey(h);
  return found;
}

std::vector<FoundHandler> findPropertySheetHandlers(const std::u16string& extension)
{
  std::vector<FoundHandler> found;
  for (const std::u16string& key : fileTypeKeys(extension)) {
    const std::u16string path = key + u"\\ShellEx\\PropertySheetHandlers";
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
      continue;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      DWORD n = 256;
      if (RegEnumKeyExW(h, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      // The handler's key is named by its class, or names it in its value.
      const std::u16string sub(name, n);
      auto clsid = classId(sub);
      if (!clsid)
        clsid = classId(defaultText(HKEY_CLASSES_ROOT, path + u"\\" + sub));
      if (clsid)
        found.push_back({*clsid, u"HKEY_CLASSES_ROOT\\" + path + u"\\" + sub});
    }
    RegCloseKey(h);
    // A key whose entries yield no class does not end the walk; the next key is tried.
    if (!found.empty())
      break;
  }
  return found;
}
