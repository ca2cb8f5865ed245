// The installer's desktop checks: may the user write into the chosen
// folder (tested on the nearest part of the path that exists), and ending a
// running copy of a program before its files are replaced.
#include <windows.h>
#include "win/user.h"

#include <cstdio>
#include <string>

#include "NsisFrame.h"
#include "win/codepage.h"
#include "win/formatmsg.h"
#include "win/tlhelp32.h"

namespace {

constexpr DWORD kWaitForEndMs = 2000;
constexpr DWORD kSettleMs = 1000;

// Stack texts are in the system code page.
std::u16string Wide(const std::string& text) { return win::MultiByteToWide(CP_ACP, text); }

bool Exists(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// The path cut back to what exists (or to its first part).
std::string ExistingPart(std::string path)
{
  while (!Exists(path)) {
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos)
      break;
    path.erase(cut);
  }
  return path;
}

std::string SystemMessage(DWORD code)
{
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, LANG_USER_DEFAULT, text, sizeof text, nullptr);
  return text;
}

std::u16string MainModulePath(DWORD pid)
{
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  if (!process)
    return {};
  char16_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameExW(process, nullptr, path, MAX_PATH);
  CloseHandle(process);
  return std::u16string(path, n);
}

// The first process of the snapshot that runs that program, 0 for none.
DWORD FindProcess(const std::u16string& program)
{
  if (program.empty())
    return 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && found == 0; more = Process32NextW(snapshot, &entry))
    if (lstrcmpiW(MainModulePath(entry.th32ProcessID).c_str(), program.c_str()) == 0)
      found = entry.th32ProcessID;
  CloseHandle(snapshot);
  return found;
}

}  // namespace

NSIS_EXPORT(Load)
{
  nsis::StoreFrame(hwndParent, string_size, variables, stacktop);
  (void)extra;
  nsis::PushText("loaded");
}

NSIS_EXPORT(Check)
{
  nsis::StoreFrame(hwndParent, string_size, variables, stacktop);
  (void)extra;
  const std::string path = ExistingPart(nsis::PopString());
  // A file is no place for a folder: neither the chosen folder nor one
  // below it can be made there, however writable the file is.
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  const bool file = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  HANDLE h = file ? INVALID_HANDLE_VALUE
                  : CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD result = 0;
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
  } else {
    result = file ? ERROR_PATH_NOT_FOUND : GetLastError();
    const std::string text = "'" + path + "': " + SystemMessage(result);
    MessageBoxA(nsis::ParentWindow(), text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
  }
  nsis::PushNumber(static_cast<int>(result));
}

NSIS_EXPORT(TerminateProcessWithoutPrompt)
{
  nsis::StoreFrame(hwndParent, string_size, variables, stacktop);
  (void)extra;
  const std::string program = nsis::PopString();
  const DWORD pid = FindProcess(Wide(program));
  if (pid == 0) {
    nsis::PushNumber(0);
    return;
  }
  DWORD error = 0;
  int result = 0;
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  if (!process) {
    error = GetLastError();
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    result = TerminateProcess(process, code) ? 1 : 0;
    if (!result)
      error = GetLastError();
    WaitForSingleObject(process, kWaitForEndMs);
    Sleep(kSettleMs);
  }
  if (error != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Error.\nCode: %d", static_cast<int>(error));
    MessageBoxA(nullptr, text, "Tarvex", MB_OK | MB_ICONWARNING);
  }
  if (process)
    CloseHandle(process);
  nsis::PushNumber(result);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
  OutputDebugStringA("Load/Unload\n");
  return TRUE;
}
