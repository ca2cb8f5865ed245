// Self-registration of in-process servers.
#include <string>

#include "com_internal.h"
#include "win/ComRegistration.h"
#include "win/module.h"
#include "win/registry.h"

namespace win::com {
namespace {

// Creates the key under HKEY_CLASSES_ROOT if needed, or opens it, and writes one REG_SZ value; a
// null name means the key's default value. The size is in bytes with the NUL: "abc" is written as
// 8.
LONG SetText(const std::u16string& key, const char16_t* name, const std::u16string& value)
{
  HKEY h = nullptr;
  LONG r = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
  if (r != ERROR_SUCCESS)
    return r;
  r = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  RegCloseKey(h);
  return r;
}

// A key that is already gone counts as deleted, so unregistering twice succeeds.
LONG DeleteBranch(const std::u16string& key)
{
  LONG r = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
}

}  // namespace

// Writes the links both ways, from CLSID to ProgID and from ProgID back to CLSID. Each step runs
// only if the one before succeeded; keys already written stay after a failure.
HRESULT RegisterInprocServer(const ServerRegistration& server, HMODULE module)
{
  WCHAR path[MAX_PATH];
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut to fit, and a cut path must not be registered.
  if (n == 0 || n >= MAX_PATH)
    return HRESULT_FROM_WIN32(GetLastError());
  std::u16string clsid = detail::GuidString(server.clsid);
  std::u16string classKey = u"CLSID\\" + clsid;
  LONG r = SetText(classKey, nullptr, server.description);
  if (r == ERROR_SUCCESS)
    r = SetText(classKey + u"\\ProgID", nullptr, server.progId);
  if (r == ERROR_SUCCESS && server.versionIndependent)
    r = SetText(classKey + u"\\VersionIndependentProgID", nullptr, server.versionIndependent);
  if (r == ERROR_SUCCESS)
    r = SetText(classKey + u"\\InprocServer32", nullptr, path);
  if (r == ERROR_SUCCESS)
    r = SetText(classKey + u"\\InprocServer32", u"ThreadingModel", server.threadingModel);
  if (r == ERROR_SUCCESS)
    r = SetText(std::u16string(server.progId) + u"\\CLSID", nullptr, clsid);
  // The version-independent name points to the current ProgID through CurVer and also carries the
  // CLSID itself.
  if (r == ERROR_SUCCESS && server.versionIndependent) {
    r = SetText(std::u16string(server.versionIndependent) + u"\\CurVer", nullptr, server.progId);
    if (r == ERROR_SUCCESS)
      r = SetText(std::u16string(server.versionIndependent) + u"\\CLSID", nullptr, clsid);
  }
  return HRESULT_FROM_WIN32(static_cast<unsigned long>(r));
}

// Removes the whole branches, including any subkeys others added under them. The first real
// failure stops the rest.
HRESULT UnregisterInprocServer(const ServerRegistration& server)
{
  LONG r = DeleteBranch(u"CLSID\\" + detail::GuidString(server.clsid));
  if (r == ERROR_SUCCESS)
    r = DeleteBranch(server.progId);
  if (r == ERROR_SUCCESS && server.versionIndependent)
    r = DeleteBranch(server.versionIndependent);
  return HRESULT_FROM_WIN32(static_cast<unsigned long>(r));
}

}  // namespace win::com
