// Dynamic libraries: "x.dll" of the original platform is the shared library
// "x.so" here.
//
// An HMODULE is the handle dlopen gave (so other families may pass it to
// dlsym); GetModuleHandleW(NULL) is the main program's, dlopen(nullptr).
// Libraries are loaded RTLD_NOW | RTLD_LOCAL: nothing they define becomes
// visible to other libraries, as between the originals' DLLs.
//
// Names: a file name without extension gets ".dll", and ".dll" (in any case)
// becomes ".so"; a name ending in '.' has no extension. A name with a folder
// goes through the path mapping (standin/path.h), which matches each component
// without regard to case. A bare name is first matched (without regard to
// case) against the libraries already loaded, then looked for in
//   1. the program folder (win::ProgramFolder()),
//   2. the current directory (win::CurrentDirectory()),
//   3. the host folders listed in the environment variable WIN_DLL_PATH,
//      separated by ':' like PATH.
//
// A library that exports DllMain (the declaration below gives it C linkage and
// exports it) has it called with DLL_PROCESS_ATTACH when LoadLibrary maps it
// and with DLL_PROCESS_DETACH when the last FreeLibrary releases it; a FALSE
// from the attach unloads it again and LoadLibrary fails with
// ERROR_DLL_INIT_FAILED. Libraries that the program was linked against, and
// loads with LOAD_LIBRARY_AS_DATAFILE, get no calls. There are no thread
// notifications. DllMain runs under the loader's lock, as on the original:
// it may load and free libraries itself, but must not wait for another
// thread that does.
//
// Errors: ERROR_MOD_NOT_FOUND for a missing library (or a missing library it
// needs), ERROR_BAD_EXE_FORMAT for a file that is no library,
// ERROR_PROC_NOT_FOUND for a missing export (or a symbol it needs).
#pragma once

#include <filesystem>

#include "win/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040

// void (*)() rather than the originals' INT_PTR (*)(): g++ lets only this
// type be cast to any other function type without -Wcast-function-type, and
// every caller casts the result to the entry's real type.
typedef void(WINAPI* FARPROC)();
typedef void(WINAPI* NEARPROC)();
typedef void(WINAPI* PROC)();

extern "C" {

// The entry a library may define; declared here so that its definition is
// exported with C linkage whatever the library's default visibility.
__attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);  // name in the ANSI code page
// hFile must be NULL. LOAD_LIBRARY_AS_DATAFILE (and the other AS_ flags)
// maps the library without calling DllMain; the other flags change nothing.
HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);

// Exports of the module itself only, never of the libraries it uses. ELF has
// no export ordinals: a MAKEINTRESOURCE-style name fails with
// ERROR_PROC_NOT_FOUND. A NULL module is the main program.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The instrument system's form, with a wide name.
FARPROC WINAPI GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);

// A loaded module by file name (no reference taken), NULL for the program.
HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
// The module's Windows path (win::ToWindowsPath of its file, so ending in
// ".so"). A path that does not fit is cut to nSize - 1 characters and a NUL;
// the result is then nSize and the error ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);
}

namespace win {

// Host file of a loaded module (NULL: the program); empty when the handle is
// no module.
std::filesystem::path ModuleHostPath(HMODULE module);

}  // namespace win
