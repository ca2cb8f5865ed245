/*
 * Makes the application object reachable through a file-local pointer, finds the program's folder
 * and lists the language libraries in it. GetReflectApp works only between the object's
 * construction and destruction.
 */
#include "appcore/ReflectApplication.h"

#include "devui/FatalAssertion.h"
#include "devui/UnicodeUtils.h"

namespace {
constexpr const char* kAssertSource = "ReflectApplication";

CReflectApplication* reflectApplication = nullptr;
}  // namespace

CReflectApplication::CReflectApplication() { reflectApplication = this; }

CReflectApplication::~CReflectApplication()
{
  // If a later object has taken over the pointer, it is left alone.
  if (reflectApplication == this)
    reflectApplication = nullptr;
}

CReflectApplication& GetReflectApp()
{
  FATAL_ASSERT(reflectApplication);
  return *reflectApplication;
}

CString CReflectApplication::GetAppPath()
{
  char16_t name[1001] = {};
  // The limit of 1000 leaves the last element of the zeroed buffer as terminator.
  const DWORD length = GetModuleFileNameW(nullptr, name, 1000);
  CString path(name, static_cast<int>(length));
  int cut = path.ReverseFind(u'/');
  if (cut < 0)
    cut = path.ReverseFind(u'\\');
  // The trailing separator is kept, since GetLanguageLibraries appends its pattern directly:
  // "\App\x.exe" gives "\App\".
  return cut < 0 ? path : path.Left(cut + 1);
}

std::vector<std::string> CReflectApplication::GetLanguageLibraries()
{
  std::vector<std::string> names;
  const CString pattern = GetAppPath() + u"uistrings_*.dll";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE)
    return names;
  // The first match is already in found, so it is handled before the next is fetched.
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.push_back(WideToUtf8String(std::u16string(found.cFileName)));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}
