// What the commands of kivra-host share: the command line, the texts of
// results, and the extension's objects made as the file manager makes them.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HandlerLookup.h"
#include "win/objbase.h"
#include "win/propsys.h"
#include "win/shobjidl.h"

// {8309DE88-AA90-496D-A213-7E6967F50AAA}
constexpr CLSID kKivraClass = {0x8309DE88, 0xAA90, 0x496D, {0xA2, 0x13, 0x7E, 0x69, 0x67, 0xF5, 0x0A, 0xAA}};

struct Options {
  std::optional<std::u16string> module;  // Windows path
  std::string command;
  std::vector<std::string> arguments;
  std::string output;
  std::string size;  // "N" or "WxH"
  // Scripted edits of the property pages: control id and text or item.
  std::vector<std::pair<int, std::string>> sets;
  std::vector<std::pair<int, std::string>> picks;
  bool apply = false;
};

std::string utf8(const std::u16string& text);
// A Windows path as given, or the Windows name of a host path.
std::u16string windowsPath(const std::string& arg);
std::string guidText(const GUID& guid);
std::string hresultText(HRESULT hr);
// The staged extension beside the tools' folder.
std::u16string defaultModule();
// The object of the handler's class, from the registry or from --module.
HRESULT createObject(const Options& options, const CLSID& clsid, REFIID iid, void** object);
// The handler's class: the library's own with --module, else the registry's.
std::optional<CLSID> handlerClass(const Options& options, const std::optional<FoundHandler>& found,
                                  const char* feature);

template <class I>
I* loadedObject(const Options& options, const CLSID& clsid, const IID& iid, const std::u16string& file)
{
  IPersistFile* persist = nullptr;
  HRESULT hr = createObject(options, clsid, IID_IPersistFile, reinterpret_cast<void**>(&persist));
  if (FAILED(hr)) {
    std::printf("the handler cannot be created (%s)\n", hresultText(hr).c_str());
    return nullptr;
  }
  hr = persist->Load(file.c_str(), STGM_READ);
  I* object = nullptr;
  if (SUCCEEDED(hr))
    hr = persist->QueryInterface(iid, reinterpret_cast<void**>(&object));
  persist->Release();
  if (FAILED(hr)) {
    std::printf("the handler refuses %s (%s)\n", utf8(file).c_str(), hresultText(hr).c_str());
    return nullptr;
  }
  return object;
}

// An object of the handler's class given a stream of the file, as the file
// manager initialises property handlers, thumbnail providers and preview
// handlers.
template <class I>
I* streamObject(const Options& options, const CLSID& clsid, const IID& iid, const std::u16string& file)
{
  IStream* stream = nullptr;
  HRESULT hr = SHCreateStreamOnFileEx(file.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE, nullptr, &stream);
  if (FAILED(hr)) {
    std::printf("cannot open %s (%s)\n", utf8(file).c_str(), hresultText(hr).c_str());
    return nullptr;
  }
  IInitializeWithStream* init = nullptr;
  hr = createObject(options, clsid, IID_IInitializeWithStream, reinterpret_cast<void**>(&init));
  if (FAILED(hr)) {
    stream->Release();
    std::printf("the handler cannot be created (%s)\n", hresultText(hr).c_str());
    return nullptr;
  }
  hr = init->Initialize(stream, STGM_READ);
  stream->Release();
  I* object = nullptr;
  if (SUCCEEDED(hr))
    hr = init->QueryInterface(iid, reinterpret_cast<void**>(&object));
  init->Release();
  if (FAILED(hr)) {
    std::printf("the handler refuses %s (%s)\n", utf8(file).c_str(), hresultText(hr).c_str());
    return nullptr;
  }
  return object;
}
