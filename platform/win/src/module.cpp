#include "win/module.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "standin/path.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/error.h"

namespace fs = std::filesystem;

namespace {

using DllMainProc = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

// A library loaded through LoadLibrary.
struct Module {
  int refs = 0;
  fs::path host;
  // In the process before its first LoadLibrary (linked at start): its
  // DllMain is not ours to call.
  bool foreign = false;
  // The attach was tried (DllMain looked up, called when present).
  bool attachTried = false;
  // DllMain ran its attach and is owed its detach.
  DllMainProc attached = nullptr;
};

struct Loader {
  // Recursive like the originals' loader lock: a DllMain may load and free.
  std::recursive_mutex lock;
  std::map<void*, Module> modules;
};

Loader& TheLoader()
{
  static Loader* loader = new Loader;  // outlives static destructors of clients
  return *loader;
}

void* MainHandle()
{
  static void* handle = dlopen(nullptr, RTLD_NOW);
  return handle;
}

link_map* MapOf(void* handle)
{
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0)
    return nullptr;
  return map;
}

// True for a handle of a loaded object (glibc's handles are its link maps).
bool IsLoaded(void* handle)
{
  if (!handle)
    return false;
  for (link_map* m = MapOf(MainHandle()); m; m = m->l_next)
    if (static_cast<void*>(m) == handle)
      return true;
  return false;
}

fs::path ProgramFile()
{
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

bool HasFolder(std::u16string_view name) { return name.find_first_of(u"\\/:") != std::u16string_view::npos; }

// The file name part with the library naming rules applied.
std::u16string LibraryFileName(std::u16string_view name)
{
  size_t slash = name.find_last_of(u"\\/:");
  std::u16string file(slash == std::u16string_view::npos ? name : name.substr(slash + 1));
  if (!file.empty() && file.back() == u'.') {
    while (!file.empty() && file.back() == u'.')
      file.pop_back();
    return file;
  }
  size_t dot = file.find_last_of(u'.');
  if (dot == std::u16string::npos) {
    file += u".so";
  } else if (win::EqualNoCase(std::u16string_view(file).substr(dot), u".dll")) {
    file.replace(dot, std::u16string::npos, u".so");
  }
  return file;
}

std::u16string WithLibraryFileName(std::u16string_view name)
{
  size_t slash = name.find_last_of(u"\\/:");
  std::u16string folder(slash == std::u16string_view::npos ? std::u16string_view() : name.substr(0, slash + 1));
  return folder + LibraryFileName(name);
}

fs::path Absolute(const fs::path& p)
{
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  return (ec ? p : a).lexically_normal();
}

bool IsRegularFile(const fs::path& p)
{
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The file `name` in a host folder, matched without regard to case.
fs::path InHostFolder(const fs::path& folder, std::u16string_view name)
{
  return win::ToHostPath(win::ToWindowsPath(folder) + u"\\" + std::u16string(name));
}

// Objects in the process whose file name equals `file` without regard to case.
std::optional<fs::path> LoadedByFileName(std::u16string_view file)
{
  for (link_map* m = MapOf(MainHandle()); m; m = m->l_next) {
    if (!m->l_name || !*m->l_name)
      continue;
    fs::path p(m->l_name);
    if (win::EqualNoCase(win::Utf8ToUtf16(p.filename().string()), file))
      return p;
  }
  return std::nullopt;
}

std::vector<fs::path> DllPathFolders()
{
  std::vector<fs::path> out;
  const char* value = std::getenv("WIN_DLL_PATH");
  if (!value)
    return out;
  std::string list(value);
  size_t start = 0;
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    std::string item = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!item.empty())
      out.emplace_back(item);
    if (colon == std::string::npos)
      break;
    start = colon + 1;
  }
  return out;
}

// Host file for a library name, or nothing when it is not found.
std::optional<fs::path> FindLibrary(std::u16string_view name)
{
  if (HasFolder(name)) {
    fs::path p = Absolute(win::ToHostPath(WithLibraryFileName(name)));
    if (IsRegularFile(p))
      return p;
    return std::nullopt;
  }
  std::u16string file = LibraryFileName(name);
  if (auto loaded = LoadedByFileName(file))
    return *loaded;
  std::vector<fs::path> candidates;
  candidates.push_back(InHostFolder(win::ProgramFolder(), file));
  candidates.push_back(win::ToHostPath(file));  // against the current directory
  for (const auto& folder : DllPathFolders())
    candidates.push_back(InHostFolder(folder, file));
  for (const auto& c : candidates)
    if (IsRegularFile(c))
      return Absolute(c);
  return std::nullopt;
}

bool IsElf(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  return in.gcount() == 4 && std::memcmp(magic,
                                         "\x7F"
                                         "ELF",
                                         4) == 0;
}

DWORD ErrorOfDlopen(const char* message)
{
  std::string text = message ? message : "";
  if (text.find("undefined symbol") != std::string::npos)
    return ERROR_PROC_NOT_FOUND;
  if (text.find("cannot open shared object file") != std::string::npos)
    return ERROR_MOD_NOT_FOUND;
  return ERROR_BAD_EXE_FORMAT;
}

// A symbol that `handle`'s own object defines (dlsym also searches the
// object's dependencies, which GetProcAddress must not).
void* OwnSymbol(void* handle, const char* name)
{
  dlerror();
  void* p = dlsym(handle, name);
  if (!p)
    return nullptr;
  Dl_info info{};
  link_map* owner = nullptr;
  if (!dladdr1(p, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || static_cast<void*>(owner) != handle)
    return nullptr;
  return p;
}

BOOL CallDllMain(DllMainProc entry, void* handle, DWORD reason)
{
  try {
    return entry(static_cast<HINSTANCE>(handle), reason, nullptr);
  } catch (...) {
    return FALSE;  // an exception must not cross the loader
  }
}

fs::path HostPathOf(void* handle)
{
  if (!handle || handle == MainHandle())
    return ProgramFile();
  auto& loader = TheLoader();
  auto it = loader.modules.find(handle);
  if (it != loader.modules.end())
    return it->second.host;
  link_map* map = MapOf(handle);
  if (!map || !map->l_name || !*map->l_name)
    return ProgramFile();
  return Absolute(map->l_name);
}

std::optional<std::u16string> ModuleWindowsPath(HMODULE module)
{
  auto& loader = TheLoader();
  std::lock_guard guard(loader.lock);
  if (module && !IsLoaded(module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return std::nullopt;
  }
  return win::ToWindowsPath(HostPathOf(module));
}

// Copies a text with its NUL; one that does not fit is cut to size - 1
// characters, terminated, and reported with the size.
template <class Text, class Char>
DWORD CopyCut(const Text& text, Char* out, DWORD size)
{
  if (size == 0 || !out) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (text.size() < size) {
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(Char));
    return static_cast<DWORD>(text.size());
  }
  std::memcpy(out, text.data(), (size - 1) * sizeof(Char));
  out[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

bool IsOrdinal(const void* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

}  // namespace

extern "C" {

HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags)
{
  constexpr DWORD kKnown = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH |
                           LOAD_IGNORE_CODE_AUTHZ_LEVEL | LOAD_LIBRARY_AS_IMAGE_RESOURCE |
                           LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
  if (!lpLibFileName || hFile || (dwFlags & ~kKnown)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool dataOnly = (dwFlags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                                    LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE)) != 0;
  std::u16string_view name(lpLibFileName);
  auto& loader = TheLoader();
  std::lock_guard guard(loader.lock);

  std::optional<fs::path> host = name.empty() ? std::nullopt : FindLibrary(name);
  if (!host) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // A library already in the process (linked at start, or loaded before)
  // comes back with one more reference.
  void* handle = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  const bool wasInProcess = handle != nullptr;
  if (!handle) {
    if (!IsElf(*host)) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    handle = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      SetLastError(ErrorOfDlopen(dlerror()));
      return nullptr;
    }
  }
  auto [it, fresh] = loader.modules.try_emplace(handle);
  Module& module = it->second;
  ++module.refs;
  if (fresh) {
    module.host = *host;
    module.foreign = wasInProcess;
  }
  // DllMain runs once, on the first load that maps the library for code.
  if (!dataOnly && !module.foreign && !module.attachTried) {
    module.attachTried = true;
    auto entry = reinterpret_cast<DllMainProc>(OwnSymbol(handle, "DllMain"));
    if (entry) {
      bool ok = CallDllMain(entry, handle, DLL_PROCESS_ATTACH);
      if (!ok)
        CallDllMain(entry, handle, DLL_PROCESS_DETACH);
      // The entry may have loaded or freed libraries: look the module up again.
      auto again = loader.modules.find(handle);
      if (!ok) {
        if (again != loader.modules.end() && --again->second.refs == 0)
          loader.modules.erase(again);
        dlclose(handle);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
      }
      if (again != loader.modules.end())
        again->second.attached = entry;
    }
  }
  return static_cast<HMODULE>(handle);
}

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName)
{
  if (!lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string wide = win::MultiByteToWide(CP_ACP, lpLibFileName);
  return LoadLibraryExW(wide.c_str(), nullptr, 0);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule)
{
  void* handle = hLibModule;
  auto& loader = TheLoader();
  std::lock_guard guard(loader.lock);
  auto it = loader.modules.find(handle);
  if (it == loader.modules.end()) {
    // The program and the libraries it was linked against stay.
    if (IsLoaded(handle))
      return TRUE;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (--it->second.refs > 0) {
    dlclose(handle);
    return TRUE;
  }
  DllMainProc entry = it->second.attached;
  loader.modules.erase(it);
  if (entry)
    CallDllMain(entry, handle, DLL_PROCESS_DETACH);
  dlclose(handle);
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
  void* handle = hModule ? static_cast<void*>(hModule) : MainHandle();
  if (!IsLoaded(handle)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* p = IsOrdinal(lpProcName) ? nullptr : OwnSymbol(handle, lpProcName);
  if (!p) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(p);
}

FARPROC WINAPI GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName)
{
  if (IsOrdinal(lpProcName))
    return GetProcAddress(hModule, reinterpret_cast<LPCSTR>(lpProcName));
  std::string name = win::Utf16ToUtf8(lpProcName);
  return GetProcAddress(hModule, name.c_str());
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName)
{
  if (!lpModuleName)
    return static_cast<HMODULE>(MainHandle());
  std::u16string_view name(lpModuleName);
  auto& loader = TheLoader();
  std::lock_guard guard(loader.lock);
  std::optional<fs::path> host;
  if (HasFolder(name)) {
    fs::path wanted = Absolute(win::ToHostPath(WithLibraryFileName(name)));
    for (link_map* m = MapOf(MainHandle()); m && !host; m = m->l_next)
      if (m->l_name && *m->l_name && Absolute(m->l_name) == wanted)
        host = fs::path(m->l_name);
  } else {
    host = LoadedByFileName(LibraryFileName(name));
  }
  void* handle = host ? dlopen(host->c_str(), RTLD_NOW | RTLD_NOLOAD) : nullptr;
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  dlclose(handle);  // no reference is taken; the library stays as it was
  return static_cast<HMODULE>(handle);
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
  std::optional<std::u16string> path = ModuleWindowsPath(hModule);
  return path ? CopyCut(*path, lpFilename, nSize) : 0;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
  std::optional<std::u16string> path = ModuleWindowsPath(hModule);
  return path ? CopyCut(win::WideToMultiByte(CP_ACP, *path), lpFilename, nSize) : 0;
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule)
{
  // No thread notifications are sent, so there is nothing to switch off.
  if (!IsLoaded(hLibModule)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"

namespace win {

std::filesystem::path ModuleHostPath(HMODULE module)
{
  auto& loader = TheLoader();
  std::lock_guard guard(loader.lock);
  if (module && !IsLoaded(module))
    return {};
  return HostPathOf(module);
}

}  // namespace win
