// Activation: CoCreateInstance and CoGetClassObject through the classes
// registry, the loaded server libraries and CoFreeUnusedLibraries; ProgIDs.
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "apartment.h"
#include "com_internal.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/module.h"
#include "win/registry.h"

namespace win::com::detail {
namespace {

// A copy of this record shares the module without a reference of its own; the one taken by
// LoadLibraryW belongs to the entry in the list.
struct Server {
  std::u16string path;  // as registered
  HMODULE module = nullptr;
  LPFNGETCLASSOBJECT getClassObject = nullptr;
  // Null when the library does not export it; CoFreeUnusedLibraries then leaves the library
  // loaded.
  LPFNCANUNLOADNOW canUnloadNow = nullptr;
};

struct Servers {
  std::mutex lock;
  std::vector<Server> loaded;
};

Servers& servers()
{
  static auto* s = new Servers;  // outlives the threads that end after main
  return *s;
}

std::u16string ExpandEnvironment(const std::u16string& text)
{
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    // With A set to C:\w, "%A%\b.dll" becomes "C:\w\b.dll". A percent sign without a partner is
    // copied as it is, and an inserted value is not expanded again because i moves past the
    // closing sign.
    size_t end = text[i] == u'%' ? text.find(u'%', i + 1) : std::u16string::npos;
    if (end == std::u16string::npos) {
      out += text[i++];
      continue;
    }
    std::string name = win::Utf16ToUtf8(text.substr(i + 1, end - i - 1));
    if (const char* value = std::getenv(name.c_str()))
      out += win::Utf8ToUtf16(value);
    else
      out += text.substr(i, end - i + 1);  // unknown names stay as written
    i = end + 1;
  }
  return out;
}

// The registered path without the quotes some registrations put round it.
std::u16string Unquoted(std::u16string path)
{
  if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"')
    path = path.substr(1, path.size() - 2);
  return path;
}

HRESULT LoadServer(const std::u16string& path, Server& result)
{
  // Held over both the search and the load, so that two threads asking for the same path do not
  // list the library twice. The caller gets a copy, as entries move when the list changes.
  std::lock_guard guard(servers().lock);
  for (const Server& s : servers().loaded) {
    if (win::EqualNoCase(s.path, path)) {
      result = s;
      return S_OK;
    }
  }
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module)
    return HRESULT_FROM_WIN32(GetLastError());
  Server s;
  s.path = path;
  s.module = module;
  s.getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  s.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  // A library without this entry point cannot serve classes, so its reference is given back before
  // it is ever listed.
  if (!s.getClassObject) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  servers().loaded.push_back(s);
  result = s;
  return S_OK;
}

}  // namespace

// Gives nothing when the key or its default value is missing or is not text. An empty text is
// still a value, so callers that need content must test for it.
std::optional<std::u16string> ClassesDefaultValue(const std::u16string& key)
{
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::u16string> result;
  // The first query passes no buffer and only learns type and size in bytes: 10 bytes make room
  // for 5 units. If the value grows before the second query, that one fails and the result is
  // nothing.
  if (RegQueryValueExW(h, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::u16string text(size / sizeof(char16_t), u'\0');
    if (RegQueryValueExW(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
      text.resize(std::min<size_t>(text.size(), size / sizeof(char16_t)));
      // The registry counts stored NULs as data; left in, they would break comparisons and joined
      // key names.
      while (!text.empty() && text.back() == u'\0')
        text.pop_back();
      result = type == REG_EXPAND_SZ ? ExpandEnvironment(text) : text;
    }
  }
  RegCloseKey(h);
  return result;
}

void FreeAllServers()
{
  std::vector<Server> loaded;
  {
    // The list is emptied under the lock but the libraries are freed after it, because code that
    // runs as a library unloads might come back here and wait for the same lock.
    std::lock_guard guard(servers().lock);
    loaded.swap(servers().loaded);
  }
  for (const Server& s : loaded)
    FreeLibrary(s.module);
}

}  // namespace win::com::detail

using namespace win::com::detail;

extern "C" {

HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  if (!InApartment())
    return CO_E_NOTINITIALIZED;
  if (!(dwClsContext & CLSCTX_INPROC))
    return REGDB_E_CLASSNOTREG;  // no out-of-process servers here
  // System classes come before the registry, so a registration cannot replace them. QueryInterface
  // takes its own reference for the caller, and the one held here is released whether it succeeds
  // or not.
  if (IClassFactory* system = SystemClassFactory(rclsid)) {
    HRESULT hr = system->QueryInterface(riid, ppv);
    system->Release();
    return hr;
  }
  auto path = ClassesDefaultValue(u"CLSID\\" + GuidString(rclsid) + u"\\InprocServer32");
  if (!path || path->empty())
    return REGDB_E_CLASSNOTREG;
  Server server;
  if (HRESULT hr = LoadServer(Unquoted(*path), server); FAILED(hr))
    return hr;
  // The list's lock is no longer held here, so the server may itself activate other classes while
  // it answers.
  return server.getClassObject(rclsid, riid, ppv);
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  // The checks of apartment, context and registration all happen in this call, and its error is
  // passed on unchanged.
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr))
    return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  // The factory is needed only for this one object and is released even when creation failed.
  factory->Release();
  return hr;
}

void WINAPI CoFreeUnusedLibraries()
{
  std::vector<Server> unused;
  {
    std::lock_guard guard(servers().lock);
    auto& loaded = servers().loaded;
    for (auto it = loaded.begin(); it != loaded.end();) {
      // Only a library that exports the question and answers S_OK is taken out; S_FALSE means that
      // it is still in use. Freeing waits until the lock is gone, as in FreeAllServers.
      if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
        unused.push_back(*it);
        it = loaded.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const Server& s : unused)
    FreeLibrary(s.module);
}

HRESULT WINAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid)
{
  if (!lpszProgID || !lpclsid)
    return E_INVALIDARG;
  *lpclsid = GUID_NULL;
  std::u16string progId = lpszProgID;
  auto text = ClassesDefaultValue(progId + u"\\CLSID");
  if (!text) {
    // A version-independent ProgID may only name its current version.
    if (auto current = ClassesDefaultValue(progId + u"\\CurVer"))
      text = ClassesDefaultValue(*current + u"\\CLSID");
  }
  // A ProgID that is not registered and one whose CLSID text is malformed give the same error.
  if (!text || !GuidFromString(text->c_str(), *lpclsid))
    return CO_E_CLASSSTRING;
  return S_OK;
}

HRESULT WINAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID)
{
  if (!lplpszProgID)
    return E_INVALIDARG;
  *lplpszProgID = nullptr;
  auto progId = ClassesDefaultValue(u"CLSID\\" + GuidString(clsid) + u"\\ProgID");
  // An unknown class and a class without a ProgID are not told apart.
  if (!progId)
    return REGDB_E_CLASSNOTREG;
  return TaskMemString(*progId, lplpszProgID);
}

}  // extern "C"
