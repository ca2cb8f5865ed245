/*
 * Binds three functions of PropSys.dll on first use and forwards calls to them. Each wrapper goes
 * through load(), which returns at once while a module is held, and passes on its error instead of
 * calling an unbound pointer. The members are set together after all three lookups succeed, so a
 * held module means usable pointers.
 */
#include "common/win/PropSysLibrary.h"

#include <string>

#include "win/error.h"
#include "win/module.h"
#include "win/sysinfo.h"

namespace Quendor::Windows {
namespace {

// The full path of PropSys.dll in the system folder; empty when the folder
// is not known.
std::u16string systemLibraryPath()
{
  WCHAR folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, which must not be taken for a
  // length.
  if (n == 0 || n >= MAX_PATH)
    return {};
  std::u16string path(folder, n);
  if (path.back() != u'\\')
    path += u'\\';
  return path + u"PropSys.dll";
}

}  // namespace

void PropSysLibrary::clear()
{
  // Only forgets the handle; unload() has to free the module before calling this.
  m_Module = nullptr;
  m_Register = nullptr;
  m_Unregister = nullptr;
  m_Coerce = nullptr;
}

int32_t PropSysLibrary::load()
{
  if (m_Module)
    return 0;
  const std::u16string path = systemLibraryPath();
  if (path.empty())
    return ERROR_DLL_NOT_FOUND;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module)
    return ERROR_DLL_NOT_FOUND;
  auto reg = reinterpret_cast<PFN_PSRegisterPropertySchema>(GetProcAddress(module, "PSRegisterPropertySchema"));
  auto unreg = reinterpret_cast<PFN_PSUnregisterPropertySchema>(GetProcAddress(module, "PSUnregisterPropertySchema"));
  auto coerce = reinterpret_cast<PFN_PSCoerceToCanonicalValue>(GetProcAddress(module, "PSCoerceToCanonicalValue"));
  // Nothing is stored yet, so freeing the module here leaves the object unloaded and the next call
  // can start over.
  if (!reg || !unreg || !coerce) {
    FreeLibrary(module);
    clear();
    return ERROR_INVALID_DLL;
  }
  m_Module = module;
  m_Register = reg;
  m_Unregister = unreg;
  m_Coerce = coerce;
  return 0;
}

void PropSysLibrary::unload()
{
  if (m_Module)
    FreeLibrary(m_Module);
  clear();
}

int32_t PropSysLibrary::coerceToCanonicalValue(const PROPERTYKEY& key, PROPVARIANT* value)
{
  if (const int32_t error = load())
    return error;
  return m_Coerce(key, value);
}

int32_t PropSysLibrary::registerPropertySchema(const char16_t* path)
{
  if (const int32_t error = load())
    return error;
  return m_Register(path);
}

int32_t PropSysLibrary::unregisterPropertySchema(const char16_t* path)
{
  if (const int32_t error = load())
    return error;
  return m_Unregister(path);
}

}  // namespace Quendor::Windows
