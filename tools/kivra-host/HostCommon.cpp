/*
 * Converts paths, class ids and result codes for the commands, and chooses and creates the handler
 * objects. With a module in the options, both handlerClass and createObject bypass the registry,
 * so the two need the same options to agree on the class.
 */
#include "HostCommon.h"

#include <filesystem>

#include "standin/path.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/module.h"

std::string utf8(const std::u16string& text) { return win::Utf16ToUtf8(text); }

std::u16string windowsPath(const std::string& arg)
{
  // A backslash anywhere or a colon in second place marks a Windows path: "C:a.sor" is one,
  // "/tmp/a.sor" is a host path.
  const bool isWindows = arg.find('\\') != std::string::npos || (arg.size() >= 2 && arg[1] == ':');
  if (isWindows)
    return win::FullWindowsPath(win::Utf8ToUtf16(arg));
  return win::ToWindowsPath(std::filesystem::absolute(arg).lexically_normal());
}

std::string guidText(const GUID& guid)
{
  // A GUID in braces takes 38 characters and the null, so 40 units hold it.
  WCHAR text[40];
  StringFromGUID2(guid, text, 40);
  return utf8(text);
}

std::string hresultText(HRESULT hr)
{
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

std::u16string defaultModule()
{
  return win::ToWindowsPath((win::ProgramFolder() / ".." / "kivra" / "Kivra64.so").lexically_normal());
}

HRESULT createObject(const Options& options, const CLSID& clsid, REFIID iid, void** object)
{
  if (!options.module)
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
  HMODULE library = LoadLibraryW(options.module->c_str());  // kept for the process
  if (!library)
    return HRESULT_FROM_WIN32(GetLastError());
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(library, "DllGetClassObject"));
  if (!getClassObject)
    return CO_E_ERRORINDLL;
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr))
    return hr;
  hr = factory->CreateInstance(nullptr, iid, object);
  // The factory is released whether or not creation succeeded; a created object has its own
  // reference, which the caller must release.
  factory->Release();
  return hr;
}

std::optional<CLSID> handlerClass(const Options& options, const std::optional<FoundHandler>& found, const char* feature)
{
  if (options.module)
    return kKivraClass;
  if (!found) {
    std::printf("no handler for %s of .sor files\n", feature);
    return std::nullopt;
  }
  std::printf("%s handler %s (%s)\n", feature, guidText(found->clsid).c_str(), utf8(found->key).c_str());
  return found->clsid;
}
