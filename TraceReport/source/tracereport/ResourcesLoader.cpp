/*
 * Fetches captions from Win32 string resources. A lookup prefers the module this loader loaded
 * itself and otherwise asks for the process-wide one at that moment, so a change there shows at
 * once. The loader frees just its own module, on replacement or destruction.
 */
#include "tracereport/ResourcesLoader.h"

#include "rengine/Utf8.h"
#include "tracereport/AssertionError.h"
#include "tracereport/ResourceDll.h"
#include "tracereport/ResourceException.h"
#include "win/module.h"
#include "win/rsrc.h"

namespace treport {

namespace {

// UTF-16 units of the caption buffer, terminator included.
constexpr int CaptionBufferLength = 512;

}  // namespace

struct ResourcesLoader::Impl {
  ~Impl()
  {
    if (module)
      FreeLibrary(module);
  }

  HMODULE module = nullptr;
};

ResourcesLoader::ResourcesLoader() : impl(std::make_unique<Impl>()) {}
ResourcesLoader::~ResourcesLoader() = default;

bool ResourcesLoader::LoadResourceDll(const char* utf8Path)
{
  if (impl->module) {
    FreeLibrary(impl->module);
    impl->module = nullptr;
  }
  const std::u16string path = FromUtf8(utf8Path);
  impl->module = LoadLibraryW(path.c_str());
  return impl->module != nullptr;
}

std::string ResourcesLoader::GetString(unsigned id) const
{
  // The name key ends up in the assertion text, which CaptionsTest compares.
  const unsigned key = id;
  TREPORT_CHECK(key);
  TREPORT_CHECK(impl.get());
  const HMODULE module = impl->module ? impl->module : ProcessResourceDll();
  if (!module)
    throw ResourceException("Can't load resource string because resource dll not loaded");
  char16_t buffer[CaptionBufferLength] = {};
  // LoadStringW returns 0 for an absent id, and cuts longer text to 511 units plus the terminator.
  const int length = LoadStringW(module, id, buffer, CaptionBufferLength);
  if (length > 0)
    return ToUtf8(buffer);
  throw ResourceException("Can't load resource string by id (" + std::to_string(id) +
                          ") because it's not found in resource dll");
}

}  // namespace treport
