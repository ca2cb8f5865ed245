// Prints what a module's resources read back through the resource API:
// every type and name, the strings of its string tables and its version.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "standin/path.h"
#include "standin/text.h"
#include "toolcli/ToolCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{"resdump",
                              "MODULE",
                              "Prints what a module's resources read back through the resource API: every type\n"
                              "and name, the strings of its string tables and its version.",
                              {},
                              "resdump sample_res.so",
                              1,
                              1,
                              "MODULE"};

// A resource type or name is either a 16-bit integer carried in the pointer itself or a real
// string, so the pointer may be read as text only when IS_INTRESOURCE says no. The quotes keep a
// resource named "6" apart from the integer 6.
std::string Name(LPCWSTR name)
{
  if (IS_INTRESOURCE(name))
    return std::to_string(reinterpret_cast<uintptr_t>(name));
  return "\"" + win::Utf16ToUtf8(name) + "\"";
}

BOOL CALLBACK PrintName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR)
{
  // FindResourceW takes the name before the type, the reverse of the order in which this callback
  // gets them.
  HRSRC info = FindResourceW(module, name, type);
  std::printf("  %-8s %-24s %u bytes\n", Name(type).c_str(), Name(name).c_str(),
              static_cast<unsigned>(SizeofResource(module, info)));
  // RT_STRING is itself an integer type, so comparing the pointers is enough. A bundle's ids
  // follow from its number, hence the check that the name is an integer.
  if (type == RT_STRING && IS_INTRESOURCE(name)) {
    // A bundle holds the 16 strings with ids (bundle - 1) * 16 .. + 15.
    UINT first = (static_cast<UINT>(reinterpret_cast<uintptr_t>(name)) - 1) * 16;
    // Bundle 1 covers ids 0 to 15, bundle 7 covers 96 to 111.
    for (UINT id = first; id < first + 16; ++id) {
      const WCHAR* text = nullptr;
      // With a buffer size of 0, LoadStringW copies nothing: it stores a pointer to the module's
      // own characters in text and returns their count. They need not end in a null, so the length
      // n must go with them.
      int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
      // Unused slots of a bundle have length 0 and are passed over.
      if (n > 0)
        std::printf("           string %u = \"%s\"\n", id, win::Utf16ToUtf8(std::u16string_view(text, n)).c_str());
    }
  }
  return TRUE;
}

BOOL CALLBACK PrintType(HMODULE module, LPWSTR type, LONG_PTR)
{
  EnumResourceNamesW(module, type, PrintName, 0);
  // TRUE keeps the enumeration going to the next type.
  return TRUE;
}

void PrintVersion(const std::u16string& path)
{
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  // A module without version data is reported here and does not change the exit status.
  if (size == 0) {
    std::printf("version: none (error %u)\n", static_cast<unsigned>(GetLastError()));
    return;
  }
  // The pointers VerQueryValueW hands back point into this block, so it has to outlive them.
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data()))
    return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // Each version is two DWORDs of two words each: an MS part of 0x00060002 prints as 6.2.
  if (VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length) && fixed)
    std::printf("version: file %u.%u.%u.%u, product %u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
                LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS),
                HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                LOWORD(fixed->dwProductVersionLS));
  WORD* translation = nullptr;
  // The length is in bytes: 4 is one pair of language and code page words. Only the first pair is
  // used.
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &length) ||
      length < 4)
    return;
  char key[64];
  // The words 0x0409 and 0x04b0 give \StringFileInfo\040904b0\, to which each field name is added.
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
  for (const char* field :
       {"CompanyName", "FileDescription", "FileVersion", "ProductName", "ProductVersion", "LegalCopyright"}) {
    std::u16string query = win::Utf8ToUtf16(std::string(key) + field);
    WCHAR* value = nullptr;
    if (VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<LPVOID*>(&value), &length) && value)
      std::printf("  %-16s %s\n", field, win::Utf16ToUtf8(value).c_str());
  }
}

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const char* const name = args.Operands()[0].c_str();
  std::u16string path = win::ToWindowsPath(std::filesystem::absolute(name));
  // Loaded as data, the module can be read for its resources without its code being run.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    std::fprintf(stderr, "resdump: cannot load %s (error %u)\n", name, static_cast<unsigned>(GetLastError()));
    return 1;
  }
  std::printf("resources of %s:\n", name);
  EnumResourceTypesW(module, PrintType, 0);
  PrintVersion(path);
  FreeLibrary(module);
  return 0;
}
