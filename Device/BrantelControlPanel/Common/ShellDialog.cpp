/*
 * Calls SHInitDialog through a run-time look-up, so the program also starts where the library is
 * absent. Acquire and Release keep a use count under one mutex, and overlapping calls share a
 * single load.
 */
#include "panelframe/ShellDialog.h"

#include <mutex>

#include "win/module.h"

namespace {

struct ShellInitDialogInfo {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};
using ShellInitDialog = BOOL(WINAPI*)(ShellInitDialogInfo*);
constexpr DWORD kFlagsValid = 1;

std::mutex useLock;
int uses = 0;
HMODULE library = nullptr;

HMODULE Acquire()
{
  std::lock_guard<std::mutex> hold(useLock);
  if (uses == 0)
    library = LoadLibraryW(u"aygshell.dll");
  // A failed load is not counted, so the next call tries again and needs no Release.
  if (library != nullptr)
    ++uses;
  return library;
}

void Release()
{
  std::lock_guard<std::mutex> hold(useLock);
  if (uses > 0 && --uses == 0) {
    FreeLibrary(library);
    library = nullptr;
  }
}

}  // namespace

BOOL InitShellDialog(CWnd& dialog, DWORD flags)
{
  HMODULE shell = Acquire();
  if (shell == nullptr)
    return 0;
  BOOL result = 0;
  if (auto entry = reinterpret_cast<ShellInitDialog>(GetProcAddress(shell, "SHInitDialog"))) {
    ShellInitDialogInfo info{kFlagsValid, dialog.GetSafeHwnd(), flags};
    result = entry(&info);
  }
  Release();
  return result;
}
